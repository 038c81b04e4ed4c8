/* Squirrel math library. */
#ifndef SQSTDMATH_H
#define SQSTDMATH_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Adds the math functions, PI and RAND_MAX to the table on top (left there). */
SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SQSTDMATH_H */
