// Scripts and what they print, as tables: each case runs in a fresh VM with the standard
// libraries; a runtime error prints "error: <message>", a compile error "compile: <message> @line:col".
#include <gtest/gtest.h>
#include <squirrel.h>
#include <sqstdblob.h>
#include <sqstdmath.h>
#include <sqstdstring.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string g_out;

void capture(HSQUIRRELVM, const SQChar *fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_out += buf;
}

void discard(HSQUIRRELVM, const SQChar *, ...) {}

std::string run(const char *src) {
    g_out.clear();
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, capture, discard);
    sq_setcompilererrorhandler(v, [](HSQUIRRELVM, const SQChar *desc, const SQChar *, SQInteger line, SQInteger col) {
        g_out += "compile: " + std::string(desc) + " @" + std::to_string(line) + ":" + std::to_string(col);
    });
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sq_pop(v, 1);
    if (SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "case", SQTrue))) {
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) {
            sq_getlasterror(v);
            const SQChar *s = "(not a string)";
            sq_getstring(v, -1, &s);
            g_out += std::string("error: ") + s;
        }
    }
    sq_close(v);
    return g_out;
}

struct Case {
    const char *src;
    const char *out;
};

void check(const Case *cases, size_t n) {
    for (size_t k = 0; k < n; k++) EXPECT_EQ(run(cases[k].src), cases[k].out) << cases[k].src;
}

// Empty slots hold a null key: no container may find null in them.
TEST(ScriptCases, NullKeys) {
    const Case cases[] = {
        {"local K = class { a = 1 }; print(K()[null])", "error: the index 'null' does not exist"},
        {"local K = class { a = 1 }; print(K[null])", "error: the index 'null' does not exist"},
        {"local K = class { a = 1 }; print(K.rawget(null))", "error: the index doesn't exist"},
        {"local K = class { a = 1 }; print(K().rawget(null))", "error: the index doesn't exist"},
        {"print({}[null])", "error: the index 'null' does not exist"},
        {"print({a = 1}.rawget(null))", "error: the index doesn't exist"},
        {"print((null in {}) + \" \" + (null in {a = 1}) + \" \" + {}.rawin(null))", "false false false"},
        {"local K = class { a = 1 }; print((null in K) + \" \" + K.rawin(null) + \" \" + K().rawin(null))",
         "false false false"},
        {"local t = {}; t.setdelegate({}); print(t[null])", "error: the index 'null' does not exist"},
        {"print({}.rawdelete(null))", "null"},
        {"local t = {a = 1}; delete t[null]", "error: the index 'null' does not exist"},
        {"local c = class {}; c.rawset(null, 1)", "error: null key"},
        {"local c = class {}; c.newmember(null, 1)", "error: null cannot be used as index"},
        {"local c = class { [null] = 1 }", "error: null cannot be used as index"},
        {"local t = {}; t[null] <- 1", "error: null cannot be used as index"},
        {"local t = {}; t[null] = 1", "error: null cannot be used as index"},
        {"print([1][null])", "error: the index 'null' does not exist"},
        {"print(\"ab\"[null])", "error: the index 'null' does not exist"},
    };
    check(cases, std::size(cases));
}

// Built-in methods check their receiver whatever way they are called.
TEST(ScriptCases, ForeignReceivers) {
    const Case cases[] = {
        {"print({}.getdelegate.call(7))", "error: parameter 0 has an invalid type 'integer' ; expected: 'table'"},
        {"print({}.setdelegate.call(\"x\", {}))", "error: parameter 0 has an invalid type 'string' ; expected: 'table'"},
        {"print({}.setdelegate(3))", "error: parameter 1 has an invalid type 'integer' ; expected: 'null|table'"},
        {"print([].clear.call({a = 1}))", "error: parameter 0 has an invalid type 'table' ; expected: 'array'"},
        {"print(\"abc\".len.call(\"xyzw\"))", "4"},
        {"print({}.clear.call([1]))", "error: parameter 0 has an invalid type 'array' ; expected: 'table'"},
    };
    check(cases, std::size(cases));
}

}  // namespace
