/* Squirrel string library: format, strip/split helpers, the regexp class, and the regular
   expression engine behind it for C callers. */
#ifndef SQSTDSTRING_H
#define SQSTDSTRING_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SQRex SQRex;

typedef struct {
    const SQChar *begin;
    SQInteger len;
} SQRexMatch;

/* Compiles a pattern (a C string). On failure returns NULL and points *error at a static message. */
SQUIRREL_API SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error);
SQUIRREL_API void sqstd_rex_free(SQRex *exp);
/* True when the whole of text matches. */
SQUIRREL_API SQBool sqstd_rex_match(SQRex *exp, const SQChar *text);
/* First match in text; on success *begin and *end (either may be NULL) bound it. */
SQUIRREL_API SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **begin, const SQChar **end);
/* The same within [textbegin, textend); '^' matches at textbegin. */
SQUIRREL_API SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *textbegin, const SQChar *textend,
                                          const SQChar **begin, const SQChar **end);
/* 1 + the number of capturing groups. */
SQUIRREL_API SQInteger sqstd_rex_getsubexpcount(SQRex *exp);
/* Span of group n (0 = whole match) after a successful match or search; a group that took no part
   reports the start of the text and length 0. False for a bad n. */
SQUIRREL_API SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp);

/* Formats like the script function format() with the string at fmtidx and the values above it.
   The text lives in the VM's scratch pad until its next use. */
SQUIRREL_API SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger fmtidx, SQInteger *outlen, SQChar **output);
/* Formats like C printf and pushes the result. */
SQUIRREL_API void sqstd_pushstringf(HSQUIRRELVM v, const SQChar *fmt, ...);

/* Adds the string library to the table on top of the stack (left there). */
SQUIRREL_API SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SQSTDSTRING_H */
