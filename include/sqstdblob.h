/* Squirrel blob library: growable byte buffers usable as streams, and their C helpers. */
#ifndef SQSTDBLOB_H
#define SQSTDBLOB_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pushes a new blob of size zero bytes [+1] and returns its bytes (valid until resized or freed);
   NULL with nothing pushed when the blob library is not registered or memory runs out. */
SQUIRREL_API SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);
/* The bytes of the blob at idx; fails for anything else. */
SQUIRREL_API SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr);
/* The length of the blob at idx, or -1. */
SQUIRREL_API SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);

/* Adds class blob and castf2i, casti2f, swap2, swap4, swapfloat to the table on top (left there). */
SQUIRREL_API SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SQSTDBLOB_H */
