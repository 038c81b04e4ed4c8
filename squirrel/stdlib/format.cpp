// format() conversions: parsed and validated here; integers and strings are laid out here with
// C's rules, floats go to snprintf with the validated conversion text and a double.
#include "format.h"

#include "stdutil.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sqstd {
namespace {

// Each message is returned by formatText for the caller to raise; text appended before the failing
// conversion stays in the output.
const char *const kNotEnough = "not enough parameters for the given format string";
const char *const kWidthTooLong = "width format too long";
const char *const kPrecisionTooLong = "precision format too long";
const char *const kFormatTooLong = "format too long";
const char *const kInvalidFormat = "invalid format";
const char *const kIntegerExpected = "integer expected for the specified format";
const char *const kFloatExpected = "float expected for the specified format";
const char *const kStringExpected = "string expected for the specified format";

// Caps one conversion's length, so appendFloat's buffer of kMaxSpec + 2 always holds the copied
// text, its letter and a terminating zero.
constexpr size_t kMaxSpec = 22;  // '%' through the conversion letter

// Width 0 asks for no padding; precision -1 means no '.' was given.
struct Spec {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    int precision = -1;  // none
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at fmt[j...] into value; returns how many there were.
size_t readDigits(const char *fmt, size_t len, size_t &j, int &value) {
    size_t start = j;
    value = 0;
    // Only the first three digits are accumulated, so value cannot overflow however many follow.
    // Callers reject a count above two, so an accepted value is at most 99. For "%123d" this
    // returns 3.
    for (; j < len && isDigit(fmt[j]); ++j)
        if (j - start < 3) value = value * 10 + (fmt[j] - '0');
    return j - start;
}

// Integer conversions with C's rules for flags, width and precision, without snprintf's cost.
void appendInteger(FormatOut &out, const Spec &spec, char conv, SQInteger value) {
    // Only 'd' and 'i' take a sign, so 'u', 'o', 'x' and 'X' ignore '+' and ' ' and print a
    // negative value's bits as an unsigned long long.
    bool isSigned = conv == 'd' || conv == 'i';
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    const char *sign = "";
    if (isSigned) {
        if (value < 0) {
            // Negating in unsigned arithmetic gives the magnitude even for the lowest SQInteger,
            // whose signed negation would overflow.
            magnitude = 0 - magnitude;
            sign = "-";
        } else if (spec.plus) {
            sign = "+";
        } else if (spec.space) {
            sign = " ";
        }
    }
    unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
    const char *digitChars = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    size_t n = 0;
    // Digits come out least significant first. Zero yields none, so the default minimum of one
    // digit prints "0", while an explicit precision of 0 prints nothing, as in C.
    for (unsigned long long m = magnitude; m; m /= base) digits[n++] = digitChars[m % base];
    size_t minDigits = spec.precision < 0 ? 1 : static_cast<size_t>(spec.precision);
    // '#' makes the first octal digit 0: 8 has digits "10", minDigits becomes 3, and the output is
    // "010".
    if (conv == 'o' && spec.alternate && minDigits <= n) minDigits = n + 1;  // a leading 0
    const char *prefix = "";
    // The prefix needs a nonzero value, so "%#x" of 0 prints "0".
    if (spec.alternate && magnitude != 0 && base == 16) prefix = conv == 'X' ? "0X" : "0x";
    size_t zeros = minDigits > n ? minDigits - n : 0;
    size_t body = strlen(sign) + strlen(prefix) + zeros + n;
    size_t fill = static_cast<size_t>(spec.width) > body ? static_cast<size_t>(spec.width) - body : 0;
    // The '0' flag turns padding into zeros after the sign and prefix, but only without '-' or a
    // precision: "%+06d" of 42 has body "+42", fill 3, and prints "+00042".
    if (spec.zero && !spec.left && spec.precision < 0) {
        zeros += fill;
        fill = 0;
    }
    if (!spec.left) out.fill(fill, ' ');
    out.append(sign, strlen(sign));
    out.append(prefix, strlen(prefix));
    out.fill(zeros, '0');
    char *at = out.reserve(n);
    for (size_t k = 0; k < n; ++k) at[k] = digits[n - 1 - k];
    out.commit(n);
    if (spec.left) out.fill(fill, ' ');
}

// %s and %c: only '-', width and (for %s) precision matter.
void appendText(FormatOut &out, const Spec &spec, const char *text, size_t size) {
    // Precision cuts the text before the width is measured: "%-5.2s" of "hello" gives "he" and
    // three spaces.
    if (spec.precision >= 0 && size > static_cast<size_t>(spec.precision)) size = static_cast<size_t>(spec.precision);
    size_t fill = static_cast<size_t>(spec.width) > size ? static_cast<size_t>(spec.width) - size : 0;
    if (!spec.left) out.fill(fill, ' ');
    out.append(text, size);
    if (spec.left) out.fill(fill, ' ');
}

// head runs from '%' up to, but not including, the letter, as already validated by formatText.
void appendFloat(FormatOut &out, const char *head, size_t headLen, char conv, double value) {
    char spec[kMaxSpec + 2];
    memcpy(spec, head, headLen);
    spec[headLen] = conv;
    spec[headLen + 1] = 0;
    // Width and precision have at most two digits each: 512 holds any double.
    char *at = out.reserve(512);
    // snprintf returns the full length the result would have had, so the count is capped at the
    // 511 characters written; a negative return commits nothing.
    int n = snprintf(at, 512, spec, value);
    if (n > 0) out.commit(static_cast<size_t>(n) < 512 ? static_cast<size_t>(n) : 511);
}

// Bools count as 0 or 1, and floats go through truncateToInteger; other kinds fail the conversion.
bool asInteger(const FormatArg &a, SQInteger &out) {
    switch (a.kind) {
    case FormatArg::Kind::Integer:
    case FormatArg::Kind::Bool: out = a.integer; return true;
    case FormatArg::Kind::Float: out = truncateToInteger(a.real); return true;
    default: return false;
    }
}

// Unlike asInteger, this rejects bools.
bool asFloat(const FormatArg &a, double &out) {
    switch (a.kind) {
    // an integer becomes a script float first, as every conversion to float does
    case FormatArg::Kind::Integer: out = static_cast<SQFloat>(a.integer); return true;
    case FormatArg::Kind::Float: out = a.real; return true;
    default: return false;
    }
}

// Lets the std::string overload share the main routine. at() does not check its index; formatText
// checks it against size() first.
class SpanArgs final : public FormatArgs {
public:
    explicit SpanArgs(std::span<const FormatArg> args) : args_(args) {}
    size_t size() const override { return args_.size(); }
    FormatArg at(size_t i) const override { return args_[i]; }

private:
    std::span<const FormatArg> args_;
};

} // namespace

void FormatOut::grow(size_t n) {
    // The new capacity is double the old one or exactly enough for n more, whichever is larger:
    // 256 with 250 used and n of 600 gives 850.
    size_t cap = cap_ * 2 > size_ + n ? cap_ * 2 : size_ + n;
    auto bigger = std::make_unique<char[]>(cap);
    // The text is copied before heap_ is replaced, because data_ may point into the old block that
    // the move frees.
    memcpy(bigger.get(), data_, size_);
    heap_ = std::move(bigger);
    data_ = heap_.get();
    cap_ = cap;
}

const char *formatText(const char *fmt, size_t len, std::span<const FormatArg> args, std::string &out) {
    FormatOut text;
    // The text is appended even when an error is returned.
    const char *error = formatText(fmt, len, SpanArgs(args), text);
    out.append(text.data(), text.size());
    return error;
}

const char *formatText(const char *fmt, size_t len, const FormatArgs &args, FormatOut &out) {
    // Index of the next argument; any arguments left over at the end are ignored.
    size_t next = 0;
    for (size_t i = 0; i < len;) {
        if (fmt[i] != '%') {
            size_t j = i;
            while (j < len && fmt[j] != '%') ++j;
            out.append(fmt + i, j - i);
            i = j;
            continue;
        }
        // "%%" consumes no argument; a lone '%' at the end falls through and fails below.
        if (i + 1 < len && fmt[i + 1] == '%') {
            out.push('%');
            i += 2;
            continue;
        }
        // This is checked before parsing, so with no arguments left even an invalid conversion
        // reports missing parameters.
        if (next >= args.size()) return kNotEnough;
        Spec spec;
        size_t j = i + 1;
        for (; j < len; ++j) {
            char c = fmt[j];
            if (c == '-') spec.left = true;
            else if (c == '+') spec.plus = true;
            else if (c == ' ') spec.space = true;
            else if (c == '#') spec.alternate = true;
            else if (c == '0') spec.zero = true;
            else break;
        }
        if (readDigits(fmt, len, j, spec.width) > 2) return kWidthTooLong;
        // A '.' with no digits leaves precision 0, so "%.f" prints no fraction.
        if (j < len && fmt[j] == '.') {
            ++j;
            if (readDigits(fmt, len, j, spec.precision) > 2) return kPrecisionTooLong;
        }
        if (j - i + 1 > kMaxSpec) return kFormatTooLong;
        if (j >= len) return kInvalidFormat;
        char conv = fmt[j];
        // The argument is consumed only once the conversion text is valid.
        FormatArg arg = args.at(next++);
        switch (conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            SQInteger value;
            if (!asInteger(arg, value)) return kIntegerExpected;
            appendInteger(out, spec, conv, value);
            break;
        }
        case 'c': {
            SQInteger value;
            if (!asInteger(arg, value)) return kIntegerExpected;
            // Only the low byte is kept: 321 prints 'A' (65). Precision is cleared so that ".0"
            // cannot cut the character away.
            char c = static_cast<char>(static_cast<unsigned char>(value));
            spec.precision = -1;
            appendText(out, spec, &c, 1);
            break;
        }
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            double value;
            if (!asFloat(arg, value)) return kFloatExpected;
            // Only validated text reaches snprintf: '%', flags, width, precision and the letter.
            appendFloat(out, fmt + i, j - i, conv, value);
            break;
        }
        case 's': {
            if (arg.kind != FormatArg::Kind::String) return kStringExpected;
            // A null text prints as nothing.
            const char *text = arg.text ? arg.text : "";
            appendText(out, spec, text, strlen(text));
            break;
        }
        default: return kInvalidFormat;
        }
        i = j + 1;
    }
    return nullptr;
}

} // namespace sqstd
