/* Squirrel io library: the file class, script loading, and thin stdio wrappers for C callers. */
#ifndef SQSTDIO_H
#define SQSTDIO_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQSTD_STREAM_TYPE_TAG 0x80000000

/* Seek origins of sqstd_fseek (not the C values). */
#define SQ_SEEK_CUR 0
#define SQ_SEEK_END 1
#define SQ_SEEK_SET 2

typedef void *SQFILE;

/* Opens like fopen; a path that is not a regular file is refused when the mode reads. */
SQUIRREL_API SQFILE sqstd_fopen(const SQChar *path, const SQChar *mode);
SQUIRREL_API SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin);
SQUIRREL_API SQInteger sqstd_ftell(SQFILE file);
SQUIRREL_API SQInteger sqstd_fflush(SQFILE file);
SQUIRREL_API SQInteger sqstd_fclose(SQFILE file);
SQUIRREL_API SQInteger sqstd_feof(SQFILE file);

/* Wraps an open stream in a file instance [+1]; with own true it is closed with the instance. */
SQUIRREL_API SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own);
/* The stream of the file instance at idx. */
SQUIRREL_API SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file);

/* Compiles (or reads as bytecode) the file and pushes its main function [+1]; on failure pushes
   nothing and sets the last error, after calling the compiler error handler when printerror. */
SQUIRREL_API SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror);
/* Loads and runs the file with the value on top as this (left there); pushes the result when
   retval. Success is non-negative (test with SQ_SUCCEEDED). */
SQUIRREL_API SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror);
/* Writes the closure on top (left there) as bytecode to filename, overwriting it. */
SQUIRREL_API SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename);

/* Adds class file, stdin/stdout/stderr and dofile, loadfile, writeclosuretofile to the table on
   top (left there). */
SQUIRREL_API SQRESULT sqstd_register_iolib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SQSTDIO_H */
