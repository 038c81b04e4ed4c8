// The standard error handlers and the call-stack dump, plus the registration helpers every
// library uses.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "sqstdaux.h"
#include "stdutil.h"

namespace sqstd {

// Walks the array until an entry with a null name, so the array must end with such an entry. The
// table that receives the functions must already be on top of the stack.
void registerFunctions(HSQUIRRELVM v, const SQRegFunction *functions) {
    for (const SQRegFunction *f = functions; f->name; ++f) {
        sq_pushstring(v, f->name, -1);
        sq_newclosure(v, f->f, 0);
        sq_setparamscheck(v, f->nparamscheck, f->typemask);
        sq_setnativeclosurename(v, -1, f->name);
        // The table sits at -3, below the name (-2) and the closure (-1). sq_newslot pops the pair
        // and leaves the table on top for the next entry.
        sq_newslot(v, -3, SQFalse);
    }
}

// On success the net effect is one value pushed: the registry table under it is removed. On
// failure false comes back and the registry table is popped here.
bool pushFromRegistry(HSQUIRRELVM v, const char *key) {
    sq_pushregistrytable(v);
    sq_pushstring(v, key, -1);
    if (SQ_FAILED(sq_rawget(v, -2))) {
        sq_pop(v, 1);
        return false;
    }
    sq_remove(v, -2);
    return true;
}

// Formats in two passes. The first pass runs on a copy, because a va_list can be used only once,
// and measures the text. The second pass writes into a string of that length. The size + 1 leaves
// room for the terminator that vsnprintf always writes. A negative count from the first pass gives
// an empty string.
std::string vformat(const char *fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

// A float is truncated to an integer. Any other type that sq_getinteger rejects leaves i at 0.
SQInteger getIntegerArg(HSQUIRRELVM v, SQInteger idx) {
    if (sq_gettype(v, idx) == OT_FLOAT) {
        SQFloat f = 0;
        sq_getfloat(v, idx, &f);
        return truncateToInteger(f);
    }
    SQInteger i = 0;
    sq_getinteger(v, idx, &i);
    return i;
}

// An integer argument is converted to a float. A value that sq_getfloat rejects comes back as 0.
SQFloat getFloatArg(HSQUIRRELVM v, SQInteger idx) {
    if (sq_gettype(v, idx) == OT_INTEGER) {
        SQInteger i = 0;
        sq_getinteger(v, idx, &i);
        return static_cast<SQFloat>(i);
    }
    SQFloat f = 0;
    sq_getfloat(v, idx, &f);
    return f;
}

} // namespace sqstd

namespace {

struct TypeLabel {
    SQObjectType type;
    const char *format;
};
// These are the types printed only by name, since they have no short value to show.
const TypeLabel kTypeLabels[] = {
    {OT_TABLE, "[%s] TABLE\n"},
    {OT_ARRAY, "[%s] ARRAY\n"},
    {OT_CLOSURE, "[%s] CLOSURE\n"},
    {OT_NATIVECLOSURE, "[%s] NATIVECLOSURE\n"},
    {OT_GENERATOR, "[%s] GENERATOR\n"},
    {OT_USERDATA, "[%s] USERDATA\n"},
    {OT_USERPOINTER, "[%s] USERPOINTER\n"},
    {OT_THREAD, "[%s] THREAD\n"},
    {OT_CLASS, "[%s] CLASS\n"},
    {OT_INSTANCE, "[%s] INSTANCE\n"},
    {OT_WEAKREF, "[%s] WEAKREF\n"},
};

// One line for the local on top of the stack.
void printLocal(HSQUIRRELVM v, SQPRINTFUNCTION err, const char *name) {
    switch (sq_gettype(v, -1)) {
    case OT_NULL: err(v, "[%s] NULL\n", name); return;
    case OT_INTEGER: {
        SQInteger i = 0;
        sq_getinteger(v, -1, &i);
        err(v, "[%s] %lld\n", name, static_cast<long long>(i));
        return;
    }
    case OT_FLOAT: {
        SQFloat f = 0;
        sq_getfloat(v, -1, &f);
        err(v, "[%s] %.14g\n", name, static_cast<double>(f));
        return;
    }
    case OT_STRING: {
        const SQChar *s = "";
        sq_getstring(v, -1, &s);
        err(v, "[%s] \"%s\"\n", name, s);
        return;
    }
    case OT_BOOL: {
        SQBool b = SQFalse;
        sq_getbool(v, -1, &b);
        err(v, "[%s] %s\n", name, b ? "true" : "false");
        return;
    }
    default:
        // A type not found in kTypeLabels prints no line at all.
        for (const TypeLabel &t : kTypeLabels)
            if (t.type == sq_gettype(v, -1)) err(v, t.format, name);
        return;
    }
}

// Argument 2 holds the thrown object. Anything that is not a string is reported as "unknown".
SQInteger runtimeErrorHandler(HSQUIRRELVM v) {
    SQPRINTFUNCTION err = sq_geterrorfunc(v);
    if (!err) return 0;
    const SQChar *message = "unknown";
    if (sq_gettop(v) >= 2 && sq_gettype(v, 2) == OT_STRING) sq_getstring(v, 2, &message);
    err(v, "\nAN ERROR HAS OCCURRED [%s]\n", message);
    sqstd_printcallstack(v);
    return 0;
}

// Line and column are narrowed to int to match the %d conversions.
void compilerErrorHandler(HSQUIRRELVM v, const SQChar *desc, const SQChar *source, SQInteger line,
                          SQInteger column) {
    SQPRINTFUNCTION err = sq_geterrorfunc(v);
    if (err) err(v, "%s line = (%d) column = (%d) : error %s\n", source, static_cast<int>(line),
                 static_cast<int>(column), desc);
}

} // namespace

extern "C" {

void sqstd_printcallstack(HSQUIRRELVM v) {
    SQPRINTFUNCTION err = sq_geterrorfunc(v);
    if (!err) return;
    // Level 0 is the native doing the printing; levels 1 to depth are the script's frames.
    SQStackInfos si;
    SQInteger depth = 0;
    while (SQ_SUCCEEDED(sq_stackinfos(v, depth + 1, &si))) ++depth;
    // A runaway recursion leaves hundreds of thousands of frames: the innermost ones say where
    // it broke and the outermost where it started, so only those are shown.
    const SQInteger kInner = 20, kOuter = 10;
    // Example: with 100 frames, 70 are omitted, and frames 1–20 and 91–100 are shown. With 30
    // frames or fewer, omitted is 0 and every frame is printed.
    const SQInteger omitted = depth > kInner + kOuter ? depth - kInner - kOuter : 0;
    // After frame kInner the loop jumps over the omitted frames. From 20 with 70 omitted, the next
    // level is 91.
    auto next = [&](SQInteger level) { return omitted && level == kInner ? level + omitted + 1 : level + 1; };

    err(v, "\nCALLSTACK\n");
    for (SQInteger level = 1; level <= depth; level = next(level)) {
        sq_stackinfos(v, level, &si);
        err(v, "*FUNCTION [%s()] %s line [%d]\n", si.funcname ? si.funcname : "unknown",
            si.source ? si.source : "unknown", static_cast<int>(si.line));
        if (omitted && level == kInner) err(v, "*... %d frames left out ...\n", static_cast<int>(omitted));
    }
    err(v, "\nLOCALS\n");
    for (SQInteger level = 1; level <= depth; level = next(level)) {
        // sq_getlocal pushes the value of local number seq and returns its name, or null once the
        // frame has no more locals. Each value is popped after printing so the stack stays level.
        for (SQUnsignedInteger seq = 0;; ++seq) {
            const SQChar *name = sq_getlocal(v, static_cast<SQUnsignedInteger>(level), seq);
            if (!name) break;
            printLocal(v, err, name);
            sq_pop(v, 1);
        }
        if (omitted && level == kInner) err(v, "... locals of %d frames left out ...\n", static_cast<int>(omitted));
    }
}

void sqstd_seterrorhandlers(HSQUIRRELVM v) {
    sq_setcompilererrorhandler(v, compilerErrorHandler);
    // sq_seterrorhandler takes the closure just pushed as the runtime handler.
    sq_newclosure(v, runtimeErrorHandler, 0);
    sq_seterrorhandler(v);
}

// Returns whatever sq_throwerror returns, so a native can end with return sqstd_throwerrorf(...).
SQRESULT sqstd_throwerrorf(HSQUIRRELVM v, const SQChar *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = sqstd::vformat(fmt, args);
    va_end(args);
    return sq_throwerror(v, text.c_str());
}

} // extern "C"
