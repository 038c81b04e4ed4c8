// Helpers shared by the standard libraries: registering native functions and classes, and
// converting script numbers without undefined behaviour.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "squirrel.h"

namespace sqstd {

// Adds each function (named, with its parameter check) as a slot of the table or class at -1.
// The list ends with a null name.
void registerFunctions(HSQUIRRELVM v, const SQRegFunction *functions);

// Pushes the value stored in the registry under key, or pushes nothing and returns false.
bool pushFromRegistry(HSQUIRRELVM v, const char *key);

// Floats outside the 64-bit range (and NaN) become the lowest integer, as the hardware does.
inline SQInteger truncateToInteger(double f) {
    if (!(f > -9223372036854775808.0 && f < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<SQInteger>(f);
}

// The number at idx (integer or float) as an integer, floats truncated toward zero.
SQInteger getIntegerArg(HSQUIRRELVM v, SQInteger idx);
// The number at idx as a float.
SQFloat getFloatArg(HSQUIRRELVM v, SQInteger idx);

// The _typeof metamethod of a native class: returns Name.
template <const char *Name>
SQInteger typeName(HSQUIRRELVM v) {
    sq_pushstring(v, Name, -1);
    return 1;
}

// printf-style formatting into a string.
std::string vformat(const char *fmt, va_list args);

} // namespace sqstd
