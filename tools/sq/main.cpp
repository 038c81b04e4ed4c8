// sq: runs a Squirrel script file (or standard input). Arguments after the file reach the script
// as vargv; an integer returned by the script becomes the exit status.
#include <squirrel.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef SQ_WITH_STDLIB
#include <sqstdaux.h>
#include <sqstdblob.h>
#include <sqstdio.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>
#endif

namespace {

// Installed as the VM's normal print function at 132; the VM handle is ignored and the format
// arguments go straight to vfprintf on standard output.
void print_out(HSQUIRRELVM, const SQChar *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stdout, fmt, ap);
    va_end(ap);
}

// Installed as the VM's error function at 132; the handlers below look it up with sq_geterrorfunc,
// so their reports go to standard error.
void print_err(HSQUIRRELVM, const SQChar *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}

#ifndef SQ_WITH_STDLIB
// Stand-ins for the auxiliary library's handlers, used until it is linked in.
void compile_error(HSQUIRRELVM v, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    // Output goes only through the VM's error function, so if none is registered a compile error
    // is silently dropped.
    if (pf) pf(v, "%s line = (%lld) column = (%lld) : error %s\n", source, line, column, desc);
}

void print_callstack(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return;
    SQStackInfos si;
    pf(v, "\nCALLSTACK\n");
    // The callstack starts at level 1, skipping the innermost frame, and stops at the first level
    // sq_stackinfos cannot describe.
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++)
        pf(v, "*FUNCTION [%s()] %s line [%lld]\n", si.funcname ? si.funcname : "unknown", si.source, si.line);
    pf(v, "\nLOCALS\n");
    for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++) {
        const SQChar *name;
        // sq_getlocal pushes the local's value and returns its name, or null after the last local;
        // each pushed value is popped at 74 so the stack stays balanced.
        for (SQUnsignedInteger seq = 0; (name = sq_getlocal(v, (SQUnsignedInteger)level, seq)); seq++) {
            switch (sq_gettype(v, -1)) {
            case OT_NULL: pf(v, "[%s] NULL\n", name); break;
            case OT_INTEGER: { SQInteger i; sq_getinteger(v, -1, &i); pf(v, "[%s] %lld\n", name, i); break; }
            case OT_FLOAT: { SQFloat f; sq_getfloat(v, -1, &f); pf(v, "[%s] %.14g\n", name, (double)f); break; }
            case OT_STRING: { const SQChar *s; sq_getstring(v, -1, &s); pf(v, "[%s] \"%s\"\n", name, s); break; }
            case OT_BOOL: { SQBool b; sq_getbool(v, -1, &b); pf(v, "[%s] %s\n", name, b ? "true" : "false"); break; }
            case OT_TABLE: pf(v, "[%s] TABLE\n", name); break;
            case OT_ARRAY: pf(v, "[%s] ARRAY\n", name); break;
            case OT_CLOSURE: pf(v, "[%s] CLOSURE\n", name); break;
            case OT_NATIVECLOSURE: pf(v, "[%s] NATIVECLOSURE\n", name); break;
            case OT_GENERATOR: pf(v, "[%s] GENERATOR\n", name); break;
            case OT_USERDATA: pf(v, "[%s] USERDATA\n", name); break;
            case OT_USERPOINTER: pf(v, "[%s] USERPOINTER\n", name); break;
            case OT_THREAD: pf(v, "[%s] THREAD\n", name); break;
            case OT_CLASS: pf(v, "[%s] CLASS\n", name); break;
            case OT_INSTANCE: pf(v, "[%s] INSTANCE\n", name); break;
            case OT_WEAKREF: pf(v, "[%s] WEAKREF\n", name); break;
            default: break;
            }
            sq_pop(v, 1);
        }
    }
}

// Runs as the VM's runtime error handler; stack slot 2 holds the error object, and only a string
// error is printed by text, otherwise "unknown" is shown.
SQInteger runtime_error(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_geterrorfunc(v);
    if (!pf) return 0;
    const SQChar *msg = "unknown";
    if (sq_gettop(v) >= 2 && sq_gettype(v, 2) == OT_STRING) sq_getstring(v, 2, &msg);
    pf(v, "\nAN ERROR HAS OCCURRED [%s]\n", msg);
    print_callstack(v);
    // Returning 0 means the handler pushes no return value.
    return 0;
}

void set_error_handlers(HSQUIRRELVM v) {
    sq_setcompilererrorhandler(v, compile_error);
    // The native handler is pushed as a closure with no free variables, and sq_seterrorhandler
    // takes it off the stack.
    sq_newclosure(v, runtime_error, 0);
    sq_seterrorhandler(v);
}
#endif

// Appends to out in 64 KiB chunks until fread returns 0, then uses ferror to tell a read failure
// from end of file.
bool read_all(FILE *f, std::string &out) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return !ferror(f);
}

}  // namespace

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : nullptr;
    // Only the first argument is checked for help, so "sq script.nut -h" passes -h on to the
    // script.
    if (path && (std::strcmp(path, "--help") == 0 || std::strcmp(path, "-h") == 0)) {
        std::printf("usage: sq [script.nut [args...]]\n"
                    "  Runs a Squirrel script (standard input without one); the arguments reach it as vargv,\n"
                    "  and an integer it returns is the exit status.\n");
        return 0;
    }
    std::string src;
    if (path) {
        FILE *f = fopen(path, "rb");
        if (!f) {
            fprintf(stderr, "sq: cannot open %s\n", path);
            return 1;
        }
        bool ok = read_all(f, src);
        fclose(f);
        if (!ok) {
            fprintf(stderr, "sq: cannot read %s\n", path);
            return 1;
        }
    } else if (!read_all(stdin, src)) {
        fprintf(stderr, "sq: cannot read standard input\n");
        return 1;
    }

    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, print_out, print_err);
    // The root table sits on the stack while the libraries or handlers are registered, and it is
    // popped again at 144.
    sq_pushroottable(v);
#ifdef SQ_WITH_STDLIB
    sqstd_register_bloblib(v);
    sqstd_register_iolib(v);
    sqstd_register_systemlib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sqstd_seterrorhandlers(v);
#else
    set_error_handlers(v);
#endif
    sq_pop(v, 1);

    int status = 0;
    const char *name = path ? path : "stdin";
    // If the source is shorter than three bytes the compare is nonzero, so bom stays 0 and the
    // size below cannot wrap.
    size_t bom = src.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // editors may save one; dofile skips it too
    if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data() + bom, (SQInteger)(src.size() - bom), name, SQTrue))) {
        sq_pushroottable(v);
        for (int i = 2; i < argc; i++) sq_pushstring(v, argv[i], -1);
        // The count includes the root table pushed at 150 as this. For "sq a.nut x y", argc is 4,
        // two strings are pushed, and the count is 3. When reading standard input argc is 1, so
        // argc-1 would be 0, which is why 1 is used instead.
        if (SQ_SUCCEEDED(sq_call(v, argc > 2 ? argc - 1 : 1, SQTrue, SQTrue))) {
            // A runtime error or a non-integer return leaves status at 0.
            if (sq_gettype(v, -1) == OT_INTEGER) {
                SQInteger r;
                sq_getinteger(v, -1, &r);
                status = (int)r;
            }
        }
    } else {
        const SQChar *msg = "unknown";
        // sq_getlasterror pushes the error left by the failed compile, and that error is read from
        // the top of the stack.
        sq_getlasterror(v);
        if (sq_gettype(v, -1) == OT_STRING) sq_getstring(v, -1, &msg);
        printf("Error [%s]\n", msg);
        status = 254;
    }
    // Standard output is flushed before the VM is closed and the status is returned.
    fflush(stdout);
    sq_close(v);
    return status;
}
