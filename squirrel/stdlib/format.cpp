// format() specifications: parsed and validated here, then rebuilt with the right length modifier
// and handed to snprintf with a value of the matching C type.
#include "format.h"

#include "stdutil.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sqstd {
namespace {

const char *const kNotEnough = "not enough parameters for the given format string";
const char *const kWidthTooLong = "width format too long";
const char *const kPrecisionTooLong = "precision format too long";
const char *const kFormatTooLong = "format too long";
const char *const kInvalidFormat = "invalid format";
const char *const kIntegerExpected = "integer expected for the specified format";
const char *const kFloatExpected = "float expected for the specified format";
const char *const kStringExpected = "string expected for the specified format";

constexpr size_t kMaxSpec = 22;  // '%' through the conversion letter

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Counts the digits at fmt[j...]; advances j past them.
size_t skipDigits(const char *fmt, size_t len, size_t &j) {
    size_t start = j;
    while (j < len && isDigit(fmt[j])) ++j;
    return j - start;
}

template <typename T>
void appendFormatted(std::string &out, const char *spec, T value) {
    char buf[512];
    int n = snprintf(buf, sizeof buf, spec, value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    snprintf(&out[at], static_cast<size_t>(n) + 1, spec, value);
    out.resize(at + static_cast<size_t>(n));
}

bool asInteger(const FormatArg &a, SQInteger &out) {
    switch (a.kind) {
    case FormatArg::Kind::Integer:
    case FormatArg::Kind::Bool: out = a.integer; return true;
    case FormatArg::Kind::Float: out = truncateToInteger(a.real); return true;
    default: return false;
    }
}

bool asFloat(const FormatArg &a, double &out) {
    switch (a.kind) {
    case FormatArg::Kind::Integer: out = static_cast<double>(a.integer); return true;
    case FormatArg::Kind::Float: out = a.real; return true;
    default: return false;
    }
}

} // namespace

const char *formatText(const char *fmt, size_t len, std::span<const FormatArg> args, std::string &out) {
    size_t next = 0;
    for (size_t i = 0; i < len;) {
        if (fmt[i] != '%') {
            out.push_back(fmt[i++]);
            continue;
        }
        if (i + 1 < len && fmt[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        if (next >= args.size()) return kNotEnough;
        size_t j = i + 1;
        while (j < len && isFlag(fmt[j])) ++j;
        if (skipDigits(fmt, len, j) > 2) return kWidthTooLong;
        if (j < len && fmt[j] == '.') {
            ++j;
            if (skipDigits(fmt, len, j) > 2) return kPrecisionTooLong;
        }
        if (j - i + 1 > kMaxSpec) return kFormatTooLong;
        if (j >= len) return kInvalidFormat;
        char conv = fmt[j];
        // The validated head ('%', flags, width, precision) plus a length modifier and the letter.
        char spec[kMaxSpec + 4];
        size_t head = j - i;
        memcpy(spec, fmt + i, head);
        const FormatArg &arg = args[next++];
        switch (conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            SQInteger value;
            if (!asInteger(arg, value)) return kIntegerExpected;
            memcpy(spec + head, "ll", 2);
            spec[head + 2] = conv;
            spec[head + 3] = 0;
            if (conv == 'd' || conv == 'i')
                appendFormatted(out, spec, static_cast<long long>(value));
            else
                appendFormatted(out, spec, static_cast<unsigned long long>(value));
            break;
        }
        case 'c': {
            SQInteger value;
            if (!asInteger(arg, value)) return kIntegerExpected;
            spec[head] = 'c';
            spec[head + 1] = 0;
            appendFormatted(out, spec, static_cast<int>(static_cast<unsigned char>(value)));
            break;
        }
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            double value;
            if (!asFloat(arg, value)) return kFloatExpected;
            spec[head] = conv;
            spec[head + 1] = 0;
            appendFormatted(out, spec, value);
            break;
        }
        case 's': {
            if (arg.kind != FormatArg::Kind::String) return kStringExpected;
            spec[head] = 's';
            spec[head + 1] = 0;
            appendFormatted(out, spec, arg.text ? arg.text : "");
            break;
        }
        default: return kInvalidFormat;
        }
        i = j + 1;
    }
    return nullptr;
}

} // namespace sqstd
