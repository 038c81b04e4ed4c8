// The string library: format and printf, the strip family, split, escape, startswith/endswith,
// and the regexp class over the engine in regexp.cpp.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "format.h"
#include "regexp.h"
#include "sqstdstring.h"
#include "stdutil.h"

namespace sqstd {
namespace {

// The test accepts space and the ASCII controls 9 to 13 (tab, newline, vertical tab, form feed,
// carriage return), independent of locale.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The values above the format string on the VM's stack, read as the conversions need them.
class StackArgs final : public FormatArgs {
public:
    // The top is captured once. For format("%d %s", 1, "a") the format is at 2, first is 3, top is
    // 4, giving size 2.
    StackArgs(HSQUIRRELVM v, SQInteger first) : v_(v), first_(first), top_(sq_gettop(v)) {}
    size_t size() const override { return top_ >= first_ ? static_cast<size_t>(top_ - first_ + 1) : 0; }
    FormatArg at(size_t i) const override {
        SQInteger idx = first_ + static_cast<SQInteger>(i);
        FormatArg a;
        // A bool becomes 0 or 1 with its own kind. Any other type (null, table and so on) comes
        // back as a default-constructed FormatArg. String text points into the VM's string, which
        // stays alive while it is on the stack.
        switch (sq_gettype(v_, idx)) {
        case OT_INTEGER:
            a.kind = FormatArg::Kind::Integer;
            sq_getinteger(v_, idx, &a.integer);
            break;
        case OT_FLOAT: {
            SQFloat f = 0;
            sq_getfloat(v_, idx, &f);
            a.kind = FormatArg::Kind::Float;
            a.real = f;
            break;
        }
        case OT_BOOL: {
            SQBool b = SQFalse;
            sq_getbool(v_, idx, &b);
            a.kind = FormatArg::Kind::Bool;
            a.integer = b ? 1 : 0;
            break;
        }
        case OT_STRING:
            a.kind = FormatArg::Kind::String;
            sq_getstring(v_, idx, &a.text);
            break;
        default: break;
        }
        return a;
    }

private:
    HSQUIRRELVM v_;
    SQInteger first_, top_;
};

// Formats with the string at fmtidx and the values above it into out.
SQRESULT formatValues(HSQUIRRELVM v, SQInteger fmtidx, FormatOut &out) {
    const SQChar *fmt = nullptr;
    SQInteger len = 0;
    if (SQ_FAILED(sq_getstringandsize(v, fmtidx, &fmt, &len))) return SQ_ERROR;
    // A relative index is made absolute so that fmtidx + 1 names the first value. For example,
    // with top 5 and fmtidx -2 the result is 4, and the values start at 5.
    if (fmtidx < 0) fmtidx += sq_gettop(v) + 1;
    // formatText returns an error message, which is raised to the script, or null on success.
    if (const char *error = formatText(fmt, static_cast<size_t>(len), StackArgs(v, fmtidx + 1), out))
        return sq_throwerror(v, error);
    return SQ_OK;
}

SQInteger strFormat(HSQUIRRELVM v) {
    FormatOut out;
    if (SQ_FAILED(formatValues(v, 2, out))) return SQ_ERROR;
    sq_pushstring(v, out.data(), static_cast<SQInteger>(out.size()));
    return 1;
}

SQInteger strPrintf(HSQUIRRELVM v) {
    FormatOut out;
    if (SQ_FAILED(formatValues(v, 2, out))) return SQ_ERROR;
    // The output is terminated with a zero because the print callback receives it through "%s".
    // Text after an embedded zero byte is therefore not printed.
    out.push(0);
    // Without a print function, the formatted text is silently dropped.
    if (SQPRINTFUNCTION print = sq_getprintfunc(v)) print(v, "%s", out.data());
    return 0;
}

void getString(HSQUIRRELVM v, SQInteger idx, const SQChar *&s, SQInteger &len) {
    // A failed fetch leaves the empty string of length 0 in place of garbage.
    s = "";
    len = 0;
    sq_getstringandsize(v, idx, &s, &len);
}

SQInteger stripWith(HSQUIRRELVM v, bool left, bool right) {
    const SQChar *s;
    SQInteger len;
    getString(v, 2, s, len);
    // For "  ab \n" (length 6), b stops at 2 and e at 4, giving "ab". An all-space string gives ""
    // because e never passes b.
    SQInteger b = 0, e = len;
    while (left && b < e && isSpace(static_cast<unsigned char>(s[b]))) ++b;
    while (right && e > b && isSpace(static_cast<unsigned char>(s[e - 1]))) --e;
    sq_pushstring(v, s + b, e - b);
    return 1;
}

SQInteger strStrip(HSQUIRRELVM v) { return stripWith(v, true, true); }
SQInteger strLstrip(HSQUIRRELVM v) { return stripWith(v, true, false); }
SQInteger strRstrip(HSQUIRRELVM v) { return stripWith(v, false, true); }

SQInteger strSplit(HSQUIRRELVM v) {
    const SQChar *s = nullptr, *seps = nullptr;
    // The subject is read as a C string, so scanning stops at its first zero byte.
    sq_getstring(v, 2, &s);
    sq_getstring(v, 3, &seps);
    // An empty separator set would never split, so it is rejected.
    if (!*seps) return sq_throwerror(v, "empty separators string");
    SQBool skipEmpty = SQFalse;
    if (sq_gettop(v) > 3) sq_getbool(v, 4, &skipEmpty);
    sq_newarray(v, 0);
    const SQChar *piece = s;
    // Each character found in seps ends a piece. For split("a,,b,", ",") the result is "a", "",
    // "b", and with skipEmpty it is "a", "b". An empty subject gives an empty array.
    for (const SQChar *p = s;; ++p) {
        bool atEnd = *p == 0;
        if (!atEnd && !strchr(seps, *p)) continue;
        // Every separator closes a piece; the end adds the last one only when it is not empty.
        if (p > piece || (!atEnd && !skipEmpty)) {
            sq_pushstring(v, piece, p - piece);
            sq_arrayappend(v, -2);
        }
        if (atEnd) break;
        piece = p + 1;
    }
    return 1;
}

SQInteger strEscape(HSQUIRRELVM v) {
    const SQChar *s;
    SQInteger len;
    getString(v, 2, s, len);
    std::string out;
    // The input length is only a lower bound: each escaped byte grows into two or four characters.
    out.reserve(static_cast<size_t>(len));
    static const char kHex[] = "0123456789abcdef";
    for (SQInteger i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case 0: out += "\\0"; break;
        default:
            // Printable ASCII 0x20 to 0x7e is copied as is. Everything else becomes \x with two
            // lowercase hex digits: newline gives \x0a and 0xe9 gives \xe9.
            if (c >= 0x20 && c < 0x7f) {
                out.push_back(static_cast<char>(c));
            } else {
                out += "\\x";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            }
        }
    }
    sq_pushstring(v, out.data(), static_cast<SQInteger>(out.size()));
    return 1;
}

SQInteger affixWith(HSQUIRRELVM v, bool atStart) {
    const SQChar *s, *affix;
    SQInteger len, alen;
    getString(v, 2, s, len);
    getString(v, 3, affix, alen);
    // The length test runs first, so s + len - alen never points before s. An empty affix always
    // matches. endswith("file.txt", ".txt") compares from offset 4.
    bool result = alen <= len && memcmp(atStart ? s : s + len - alen, affix, static_cast<size_t>(alen)) == 0;
    sq_pushbool(v, result);
    return 1;
}

SQInteger strStartswith(HSQUIRRELVM v) { return affixWith(v, true); }
SQInteger strEndswith(HSQUIRRELVM v) { return affixWith(v, false); }

// The "." mask accepts any `this`, so these work as plain functions of the table. split's -3 makes
// the skipEmpty bool optional.
const SQRegFunction kStringFunctions[] = {
    {"format", strFormat, -2, ".s"},
    {"printf", strPrintf, -2, ".s"},
    {"strip", strStrip, 2, ".s"},
    {"lstrip", strLstrip, 2, ".s"},
    {"rstrip", strRstrip, 2, ".s"},
    {"split", strSplit, -3, ".ssb"},
    {"escape", strEscape, 2, ".s"},
    {"startswith", strStartswith, 3, ".ss"},
    {"endswith", strEndswith, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

// The regexp class. Its tag keeps stream methods (and others) from taking a regexp for theirs.
char regexpTypeTag;

SQInteger releaseRegexp(SQUserPointer p, SQInteger) {
    // The compiled expression is freed when the instance is collected or when a constructor
    // replaces it.
    sqstd_rex_free(static_cast<SQRex *>(p));
    return 1;
}

SQRex *selfRegexp(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    // On a tag mismatch the method returns null without its own message. A null pointer means no
    // constructor succeeded, and that raises an error.
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, &regexpTypeTag))) return nullptr;
    if (!p) sq_throwerror(v, "the regexp is invalid");
    return static_cast<SQRex *>(p);
}

SQInteger rexConstructor(HSQUIRRELVM v) {
    const SQChar *pattern = nullptr;
    sq_getstring(v, 2, &pattern);
    const SQChar *error = nullptr;
    // The pattern is compiled before the instance is touched, so a bad pattern raises the
    // compiler's message and leaves any earlier regexp in place.
    SQRex *rex = sqstd_rex_compile(pattern, &error);
    if (!rex) return sq_throwerror(v, error);
    SQUserPointer old = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &old, &regexpTypeTag))) {  // a foreign `this`
        sqstd_rex_free(rex);
        return SQ_ERROR;
    }
    // As in stream binding, the new expression and its hook are set before the previous one is
    // freed.
    sq_setinstanceup(v, 1, rex);
    sq_setreleasehook(v, 1, releaseRegexp);
    sqstd_rex_free(static_cast<SQRex *>(old));
    return 0;
}

SQInteger rexMatchMethod(HSQUIRRELVM v) {
    SQRex *rex = selfRegexp(v);
    if (!rex) return SQ_ERROR;
    const SQChar *s;
    SQInteger len;
    getString(v, 2, s, len);
    // The explicit length lets embedded zero bytes take part in the whole-subject match.
    RexResult r = rexMatch(rex, s, s + len);
    // Exhausting the engine's bound raises an error instead of returning false, so scripts can
    // tell it apart from a plain mismatch.
    if (r == RexResult::TooComplex) return sq_throwerror(v, kRexTooComplex);
    sq_pushbool(v, r == RexResult::Match);
    return 1;
}

void pushSpan(HSQUIRRELVM v, SQInteger begin, SQInteger end) {
    // The table {begin, end} is left on top. The offsets count from the subject's start, and end
    // is exclusive.
    sq_newtable(v);
    sq_pushstring(v, "begin", -1);
    sq_pushinteger(v, begin);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "end", -1);
    sq_pushinteger(v, end);
    sq_newslot(v, -3, SQFalse);
}

// Runs the search of search() and capture(); 1 when a match was found, 0 for none, or SQ_ERROR.
SQInteger runSearch(HSQUIRRELVM v, SQRex *rex, const SQChar *&s) {
    SQInteger len;
    getString(v, 2, s, len);
    // A start outside [0, len) gives no match without running the engine. For an empty subject,
    // that covers every start.
    SQInteger start = sq_gettop(v) > 2 ? getIntegerArg(v, 3) : 0;
    if (start < 0 || start >= len) return 0;
    // The real subject start is passed along with start, so the search can look at text before
    // start. Per its declaration, '^' matches at start.
    RexResult r = rexSearch(rex, s, s + start, s + len);
    if (r == RexResult::TooComplex) return sq_throwerror(v, kRexTooComplex);
    return r == RexResult::Match ? 1 : 0;
}

SQInteger rexSearchMethod(HSQUIRRELVM v) {
    SQRex *rex = selfRegexp(v);
    if (!rex) return SQ_ERROR;
    const SQChar *s;
    SQInteger found = runSearch(v, rex, s);
    // Returning 0 pushes nothing, so the script gets null. SQ_ERROR passes the raised error
    // through.
    if (found <= 0) return found;
    SQRexMatch m;
    sqstd_rex_getsubexp(rex, 0, &m);
    // Subexpression 0 is the whole match: "bc" found in "abcd" gives begin 1, end 3.
    pushSpan(v, m.begin - s, m.begin - s + m.len);
    return 1;
}

SQInteger rexCaptureMethod(HSQUIRRELVM v) {
    SQRex *rex = selfRegexp(v);
    if (!rex) return SQ_ERROR;
    const SQChar *s;
    SQInteger found = runSearch(v, rex, s);
    if (found <= 0) return found;
    SQInteger n = sqstd_rex_getsubexpcount(rex);
    sq_newarray(v, 0);
    // The array begins with the whole match, followed by each group in order.
    for (SQInteger i = 0; i < n; ++i) {
        SQRexMatch m;
        sqstd_rex_getsubexp(rex, i, &m);
        pushSpan(v, m.begin - s, m.begin - s + m.len);
        sq_arrayappend(v, -2);
    }
    return 1;
}

SQInteger rexSubexpcount(HSQUIRRELVM v) {
    SQRex *rex = selfRegexp(v);
    if (!rex) return SQ_ERROR;
    sq_pushinteger(v, sqstd_rex_getsubexpcount(rex));
    return 1;
}

// An array with static storage can serve as typeName's template argument, where a pointer variable
// could not.
constexpr char kRegexpName[] = "regexp";

// search and capture take an optional start offset, which defaults to 0.
const SQRegFunction kRegexpMethods[] = {
    {"constructor", rexConstructor, 2, ".s"},
    {"match", rexMatchMethod, 2, "xs"},
    {"search", rexSearchMethod, -2, "xsn"},
    {"capture", rexCaptureMethod, -2, "xsn"},
    {"subexpcount", rexSubexpcount, 1, "x"},
    {"_typeof", typeName<kRegexpName>, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace
} // namespace sqstd

extern "C" {

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger fmtidx, SQInteger *outlen, SQChar **output) {
    sqstd::FormatOut out;
    if (SQ_FAILED(sqstd::formatValues(v, fmtidx, out))) return SQ_ERROR;
    // The result is copied into the VM's scratch pad with a trailing zero. Later uses of the pad
    // can overwrite it. outlen and output may each be null.
    SQChar *pad = sq_getscratchpad(v, static_cast<SQInteger>(out.size()) + 1);
    memcpy(pad, out.data(), out.size());
    pad[out.size()] = 0;
    if (outlen) *outlen = static_cast<SQInteger>(out.size());
    if (output) *output = pad;
    return SQ_OK;
}

void sqstd_pushstringf(HSQUIRRELVM v, const SQChar *fmt, ...) {
    va_list args;
    // va_end runs before the push so the argument list is closed even though only the formatted
    // copy is used afterwards.
    va_start(args, fmt);
    std::string text = sqstd::vformat(fmt, args);
    va_end(args);
    sq_pushstring(v, text.data(), static_cast<SQInteger>(text.size()));
}

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
    // The library expects a table on top. newslot(-3) consumes the name and the class, which
    // leaves the table on top for the plain functions.
    sq_pushstring(v, "regexp", -1);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, &sqstd::regexpTypeTag);
    sqstd::registerFunctions(v, sqstd::kRegexpMethods);
    sq_newslot(v, -3, SQFalse);
    sqstd::registerFunctions(v, sqstd::kStringFunctions);
    return SQ_OK;
}

} // extern "C"
