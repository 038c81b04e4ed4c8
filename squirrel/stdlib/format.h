// The engine behind format(), printf() and sqstd_format: C-style conversions checked against the
// values given, so a script's text never reaches snprintf as a format and no argument is overread.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "squirrel.h"

namespace sqstd {

struct FormatArg {
    enum class Kind { Integer, Float, Bool, String, Other };
    Kind kind = Kind::Other;
    SQInteger integer = 0;        // Integer, and Bool as 0 or 1
    double real = 0;              // Float
    const char *text = nullptr;   // String, zero-terminated
};

// Appends fmt[0, len) formatted with args to out. Returns null, or the error message to raise.
const char *formatText(const char *fmt, size_t len, std::span<const FormatArg> args, std::string &out);

} // namespace sqstd
