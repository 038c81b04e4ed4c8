// The math library: the C library's functions on script numbers, results as floats except abs
// and rand, and the C library's random generator so seeded sequences stay the familiar ones.
#include <cmath>
#include <cstdlib>

#include "sqstdmath.h"
#include "stdutil.h"

namespace sqstd {
namespace {

template <float (*F)(float)>
SQInteger unary(HSQUIRRELVM v) {
    sq_pushfloat(v, F(getFloatArg(v, 2)));
    return 1;
}

template <float (*F)(float, float)>
SQInteger binary(HSQUIRRELVM v) {
    sq_pushfloat(v, F(getFloatArg(v, 2), getFloatArg(v, 3)));
    return 1;
}

SQInteger mathAbs(HSQUIRRELVM v) {
    SQInteger i = getIntegerArg(v, 2);
    // Negated as unsigned: the lowest integer stays itself instead of overflowing.
    sq_pushinteger(v, i < 0 ? static_cast<SQInteger>(0 - static_cast<SQUnsignedInteger>(i)) : i);
    return 1;
}

SQInteger mathRand(HSQUIRRELVM v) {
    sq_pushinteger(v, rand());
    return 1;
}

SQInteger mathSrand(HSQUIRRELVM v) {
    srand(static_cast<unsigned int>(getIntegerArg(v, 2)));
    return 0;
}

const SQRegFunction kMathFunctions[] = {
    {"sqrt", unary<sqrtf>, 2, ".n"},
    {"sin", unary<sinf>, 2, ".n"},
    {"cos", unary<cosf>, 2, ".n"},
    {"asin", unary<asinf>, 2, ".n"},
    {"acos", unary<acosf>, 2, ".n"},
    {"log", unary<logf>, 2, ".n"},
    {"log10", unary<log10f>, 2, ".n"},
    {"tan", unary<tanf>, 2, ".n"},
    {"atan", unary<atanf>, 2, ".n"},
    {"atan2", binary<atan2f>, 3, ".nn"},
    {"pow", binary<powf>, 3, ".nn"},
    {"floor", unary<floorf>, 2, ".n"},
    {"ceil", unary<ceilf>, 2, ".n"},
    {"exp", unary<expf>, 2, ".n"},
    {"fabs", unary<fabsf>, 2, ".n"},
    {"abs", mathAbs, 2, ".n"},
    {"rand", mathRand, 1, nullptr},
    {"srand", mathSrand, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace
} // namespace sqstd

extern "C" SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
    sqstd::registerFunctions(v, sqstd::kMathFunctions);
    sq_pushstring(v, "RAND_MAX", -1);
    sq_pushinteger(v, RAND_MAX);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "PI", -1);
    sq_pushfloat(v, static_cast<SQFloat>(M_PI));
    sq_newslot(v, -3, SQFalse);
    return SQ_OK;
}
