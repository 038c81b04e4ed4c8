// Gathers what a VM prints (its print and error functions) into one string, and reads a VM's
// last error, for the tests.
#pragma once

#include <squirrel.h>

#include <cstdarg>
#include <cstdio>
#include <string>

inline std::string g_out;

inline void capture(HSQUIRRELVM, const SQChar *fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_out += buf;
}

inline std::string last_error_of(HSQUIRRELVM v) {
    sq_getlasterror(v);
    const SQChar *s = "(not a string)";
    sq_getstring(v, -1, &s);
    std::string r = s;
    sq_pop(v, 1);
    return r;
}
