// Gathers what a VM prints (its print and error functions) into one string, for the tests.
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
