/* Squirrel system library: environment, shell, clocks, dates and file removal. */
#ifndef SQSTDSYSTEM_H
#define SQSTDSYSTEM_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Adds clock, date, getenv, remove, rename, system and time to the table on top (left there). */
SQUIRREL_API SQInteger sqstd_register_systemlib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SQSTDSYSTEM_H */
