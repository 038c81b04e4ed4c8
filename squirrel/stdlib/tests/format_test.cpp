// The format engine: every conversion with flags, width and precision, the accepted argument
// kinds, and the order in which bad conversions and missing arguments are reported.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "format.h"

namespace {

using sqstd::FormatArg;
using Kind = FormatArg::Kind;

// The helpers fill FormatArg in the order kind, integer, float, string. B stores a bool as 0 or 1
// in the integer slot, and Other carries no value so that rejection by kind can be tested.
FormatArg I(SQInteger v) { return {Kind::Integer, v, 0, nullptr}; }
FormatArg F(double v) { return {Kind::Float, 0, v, nullptr}; }
FormatArg B(bool v) { return {Kind::Bool, v ? 1 : 0, 0, nullptr}; }
FormatArg S(const char *v) { return {Kind::String, 0, 0, v}; }
FormatArg Other() { return {Kind::Other, 0, 0, nullptr}; }

// The text, or "error <message>".
std::string fmt(const std::string &f, std::vector<FormatArg> args = {}) {
    std::string out;
    // formatText returns null on success and a message otherwise. On error whatever was written to
    // out is dropped, and only the message is compared.
    if (const char *error = sqstd::formatText(f.data(), f.size(), args, out)) return std::string("error ") + error;
    return out;
}

// One row of a table-driven test: the format text, its arguments, and the exact expected output or
// "error <message>".
struct Case {
    const char *format;
    std::vector<FormatArg> args;
    const char *expected;
};

void check(const std::vector<Case> &cases) {
    // The format is streamed into the failure message so that a failing row can be found among the
    // many in one table.
    for (const Case &c : cases) EXPECT_EQ(fmt(c.format, c.args), c.expected) << "format \"" << c.format << "\"";
}

TEST(Format, IntegerConversions) {
    // Negative integers print as unsigned 64-bit values under %x, %o and %u. Floats are truncated
    // toward zero for %d, so -0.9 gives 0. Out-of-range floats and NaN give INT64_MIN. %c keeps
    // only the low byte, so 0x141 prints as 0x41, 'A'.
    check({
        {"%d", {I(-42)}, "-42"},
        {"%i", {I(42)}, "42"},
        {"%05d", {I(42)}, "00042"},
        {"%-5d|", {I(42)}, "42   |"},
        {"%+d", {I(42)}, "+42"},
        {"% d", {I(42)}, " 42"},
        {"%.3d", {I(5)}, "005"},
        {"%.d", {I(0)}, ""},
        {"%#x", {I(255)}, "0xff"},
        {"%#o", {I(8)}, "010"},
        {"%x", {I(-1)}, "ffffffffffffffff"},
        {"%X", {I(3735928559)}, "DEADBEEF"},
        {"%o", {I(-42)}, "1777777777777777777726"},
        {"%u", {I(-1)}, "18446744073709551615"},
        {"%d", {I(INT64_MIN)}, "-9223372036854775808"},
        {"%d", {F(5.7)}, "5"},
        {"%d", {F(-0.9)}, "0"},
        {"%d", {F(1e10)}, "10000000000"},
        {"%d", {F(1e30)}, "-9223372036854775808"},
        {"%d", {F(NAN)}, "-9223372036854775808"},
        {"%d %d", {B(true), B(false)}, "1 0"},
        {"[%5c]", {I(65)}, "[    A]"},
        {"%c", {I(0x141)}, "A"},
        {"%s %d 0x%02X", {S("n:"), I(123), I(10)}, "n: 123 0x0A"},
        {"%d%%%d", {I(1), I(2)}, "1%2"},
        {"%--------------------d", {I(1)}, "1"},  // twenty flags: 22 characters is the limit
    });
    // A %c of 0 emits a real NUL byte. It is compared against a one-character std::string because
    // a C literal would end before the NUL.
    EXPECT_EQ(fmt("%c", {I(0)}), std::string(1, '\0'));
}

TEST(Format, FloatAndStringConversions) {
    // Pi is rounded to float precision first, which is why %.10f prints 3.1415927410 and not the
    // double's digits.
    const double pi = static_cast<float>(M_PI);
    // 0.25 and 2.5 are exact binary halves, so %.1f and %.0f round them to even, giving 0.2 and 2.
    // -9007199254740993 is 2^53 + 1 negated, so it lands on 2^53 once it becomes a double.
    check({
        {"%f", {I(3)}, "3.000000"},
        {"%.1f", {I(16777217)}, "16777216.0"},  // an integer goes through the script float type
        {"%.0f", {I(-9007199254740993)}, "-9007199254740992"},
        {"%f", {F(static_cast<float>(1234.5678))}, "1234.567749"},
        {"%e", {F(12345.678)}, "1.234568e+04"},
        {"%g", {F(12345.678)}, "12345.7"},
        {"%g", {F(0.00001)}, "1e-05"},
        {"%g", {F(1234567)}, "1.23457e+06"},
        {"%G", {F(1e20)}, "1E+20"},
        {"%10.3f|", {F(pi)}, "     3.142|"},
        {"%.10f", {F(pi)}, "3.1415927410"},
        {"%.0f", {F(2.5)}, "2"},
        {"%#.0f", {I(1)}, "1."},
        {"%.f", {F(2.7)}, "3"},
        {"%010.4f", {F(-1.5)}, "-0001.5000"},
        {"%f", {F(INFINITY)}, "inf"},
        {"%f", {F(-INFINITY)}, "-inf"},
        {"%.1f", {F(0.25)}, "0.2"},
        {"%10s|%-10s|", {S("ab"), S("cd")}, "        ab|cd        |"},
        {"%5.1s|", {S("abc")}, "    a|"},
        {"%.3s", {S("abcdef")}, "abc"},
        {"[%s]", {S("")}, "[]"},
    });
    // 5000 characters checks that a %s result is not cut to a fixed buffer size.
    std::string longText(5000, 'x');
    EXPECT_EQ(fmt("<%s>", {S(longText.c_str())}), "<" + longText + ">");
    // 1e300 under %f has 301 integer digits, then the point and six decimals, so the length is 301
    // + 1 + 6 = 308.
    EXPECT_EQ(fmt("%f", {F(1e300)}).size(), 308u);
    // The format size is passed explicitly, so an embedded NUL is copied through rather than
    // ending the format.
    EXPECT_EQ(fmt(std::string("a\0b%d", 5), {I(1)}), std::string("a\0b1", 4));
}

TEST(Format, ErrorsInTheirOrder) {
    // The first rows show that a missing argument is reported before the conversion is checked:
    // "%q" with no argument complains about parameters, and with one argument it reports an
    // invalid format. The last rows show that %c truncates a float, 66.9 giving 'B', and that
    // surplus arguments are ignored.
    check({
        {"%d %d", {I(1)}, "error not enough parameters for the given format string"},
        {"%q", {}, "error not enough parameters for the given format string"},
        {"%200s", {}, "error not enough parameters for the given format string"},
        {"100%", {}, "error not enough parameters for the given format string"},
        {"%q", {I(1)}, "error invalid format"},
        {"100%", {I(1)}, "error invalid format"},
        {"%ld", {I(5)}, "error invalid format"},
        {"%*d", {I(5), I(3)}, "error invalid format"},
        {"%5%", {I(1)}, "error invalid format"},
        {"%.2.3f", {F(1)}, "error invalid format"},
        {"%n", {I(1)}, "error invalid format"},
        {"%p", {I(1)}, "error invalid format"},
        {"%123d", {I(1)}, "error width format too long"},
        {"%99999d", {I(1)}, "error width format too long"},
        {"%.100f", {F(1)}, "error precision format too long"},
        {"%---------------------d", {I(1)}, "error format too long"},
        {"%d", {S("12")}, "error integer expected for the specified format"},
        {"%x", {Other()}, "error integer expected for the specified format"},
        {"%c", {F(66.9)}, "B"},
        {"%f", {B(true)}, "error float expected for the specified format"},
        {"%e", {S("1")}, "error float expected for the specified format"},
        {"%s", {I(5)}, "error string expected for the specified format"},
        {"%s", {B(true)}, "error string expected for the specified format"},
        {"%s", {Other()}, "error string expected for the specified format"},
        {"%d", {I(1), I(2), I(3)}, "1"},
        {"no args", {}, "no args"},
    });
}

} // namespace

namespace {

// Integers and strings are laid out without snprintf: they must agree with it on every
// combination of flags, width and precision.
TEST(Format, AgreesWithTheCLibrary) {
    // Each of the 32 masks selects a subset of the five flags. Every subset is combined with each
    // width and precision, and the engine's output is compared with snprintf's.
    const char flags[] = "-+ #0";
    const char *widths[] = {"", "1", "5", "12", "30"};
    const char *precisions[] = {"", ".", ".0", ".1", ".3", ".25"};
    const SQInteger numbers[] = {0, 1, -1, 7, 42, -42, 255, 1000000, INT64_MIN, INT64_MAX};
    const char *texts[] = {"", "a", "hello world"};
    // 128 bytes covers the widest case: a 30-column width, 25-digit precision, or a 22-digit
    // octal.
    char expected[128];
    for (unsigned mask = 0; mask < 32; ++mask) {
        std::string flagText;
        for (unsigned f = 0; f < 5; ++f)
            if (mask & (1u << f)) flagText.push_back(flags[f]);
        for (const char *w : widths) {
            for (const char *p : precisions) {
                std::string head = "%" + flagText + w + p;
                for (char conv : std::string("diuoxX")) {
                    // snprintf needs "ll" to read a 64-bit long long. The engine is given the same
                    // head without it, because it rejects length modifiers such as %ld.
                    std::string c = head + "ll" + conv;
                    for (SQInteger n : numbers) {
                        snprintf(expected, sizeof expected, c.c_str(), static_cast<long long>(n));
                        EXPECT_EQ(fmt(head + conv, {I(n)}), expected) << head + conv << " of " << n;
                    }
                }
                for (const char *t : texts) {
                    snprintf(expected, sizeof expected, (head + "s").c_str(), t);
                    EXPECT_EQ(fmt(head + "s", {S(t)}), expected) << head + "s of '" << t << "'";
                }
                // %c is compared only without a precision, since C leaves a precision with %c
                // undefined.
                if (*p == 0) {
                    snprintf(expected, sizeof expected, (head + "c").c_str(), 'Z');
                    EXPECT_EQ(fmt(head + "c", {I('Z')}), expected) << head + "c";
                }
            }
        }
    }
}

} // namespace
