/* Squirrel auxiliary library: the standard compiler and runtime error handlers and the call-stack
   dump they print through the VM's error function. */
#ifndef SQSTDAUX_H
#define SQSTDAUX_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Installs both handlers on v (its threads share them). */
SQUIRREL_API void sqstd_seterrorhandlers(HSQUIRRELVM v);
/* Writes the frames and their locals, innermost first, one error-function call per line. */
SQUIRREL_API void sqstd_printcallstack(HSQUIRRELVM v);
/* Formats like printf, makes the text the last error and returns SQ_ERROR. */
SQUIRREL_API SQRESULT sqstd_throwerrorf(HSQUIRRELVM v, const SQChar *fmt, ...);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SQSTDAUX_H */
