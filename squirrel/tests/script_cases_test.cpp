// Scripts and what they print, as tables: each case runs in a fresh VM with the standard
// libraries; a runtime error prints "error: <message>", a compile error "compile: <message> @line:col".
#include <gtest/gtest.h>
#include <squirrel.h>
#include <sqstdblob.h>
#include <sqstdmath.h>
#include <sqstdstring.h>

#include <cstring>
#include <string>

#include "capture.h"

namespace {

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
        // the delegate methods and clear check their receiver as the API calls do
        {"print({}.getdelegate.call(7))", "error: wrong type"},
        {"print({}.setdelegate.call(\"x\", {}))", "error: unexpected type string"},
        {"local d = { x = 1 }; print({}.getdelegate.call({}.setdelegate(d)).x)", "1"},
        {"print({}.setdelegate(3))", "error: parameter 1 has an invalid type 'integer' ; expected: 'null|table'"},
        {"local t = {a = 1}; [].clear.call(t); print(t.len())", "0"},
        {"[].clear.call(5)", "error: clear only works on table and array"},
        {"print(\"abc\".len.call(\"xyzw\"))", "4"},
        {"local a = [1]; print({}.clear.call(a).len())", "0"},
        {"print({}.clear.call(\"s\"))", "error: clear only works on table and array"},
        {"print({}.len.call([]))", "error: parameter 0 has an invalid type 'array' ; expected: 'table'"},
    };
    check(cases, std::size(cases));
}

// `function constructor`, classes in a local's namespace, and environments bound where the
// function is made.
TEST(ScriptCases, DeclarationForms) {
    const Case cases[] = {
        {"class A { x = 0; function constructor(a) { x = a; } } print(A(5).x)", "5"},
        {"class A { static function constructor() {} } print(typeof A.constructor)", "function"},
        {"class A { x = 0 } function A::constructor(a) { x = a * 2; } print(A(4).x)", "8"},
        {"local t = { function constructor() { return 3; } }; print(t.constructor())", "3"},
        {"class A { x = 1; constructor() { x = 2; } } print(A().x)", "2"},
        {"local ns = {}; class ns.Name { v = 1 } print(ns.Name().v)", "1"},
        {"local ns = {}; class ns[\"Name\"] { v = 2 } print(ns.Name().v)", "2"},
        {"local ns = { in_ = {} }; class ns.in_.K { v = 3 } print(ns.in_.K().v)", "3"},
        {"local ns = {}; function f() { class ns.K { v = 4 } return ns.K().v } print(f())", "4"},
        {"local ns = {}; class ns {}",
         "compile: cannot create a class in a local with the syntax(class <local>) @1:23"},
        {"local e = { v = 7 }; local f = function[e]() { return v; }; print(f() + \" \" + f.call({ v = 0 }))", "7 7"},
        {"local e = { v = 8 }; function g[e]() { return v; } print(g())", "8"},
        {"local e = { v = 9 }; local function h[e](a = 1) { return v + a; } print(h() + \" \" + h(3))", "10 12"},
        {"t <- { k = 5 }; local e = { v = 1 }; function t::m[e]() { return v; } print(t.m())", "1"},
        {"local f = function[\"x\"]() {}", "error: cannot bind a string as environment object"},
        {"local f = function[[]]() {}", "error: cannot bind a array as environment object"},
        {"local e = { y = 10 }; local f = @[e](x) x + y; print(f(1) + \" \" + f.call({ y = 0 }, 2))", "11 12"},
        {"local e = { y = 5 }; local g = @[e](a = 1) a * y, z = 2; print(g() + \" \" + g(3) + \" \" + z)", "5 15 2"},
        {"local e = {}; print((@[e]() this == e)() + \" \" + [1].map(@[e](v) this == e)[0])", "true true"},
        {"local f = @[\"s\"]() 0", "error: cannot bind a string as environment object"},
        {"print(_version_ + \" \" + _versionnumber_)", "Squirrel 3.2 stable 320"},
    };
    check(cases, std::size(cases));
}

// Equal elements leave the heap sort in the order scripts have always seen.
TEST(ScriptCases, SortOrderOfTies) {
    const Case cases[] = {
        {"local a = [[1,\"a\"],[0,\"b\"],[1,\"c\"],[0,\"d\"],[1,\"e\"]]; a.sort(@(x, y) x[0] <=> y[0]);"
         "foreach (e in a) print(e[0] + e[1] + \" \")",
         "0d 0b 1e 1c 1a "},
        {"local s = [[\"ann\",3],[\"bob\",5],[\"cy\",3],[\"di\",5],[\"ed\",1],[\"fo\",3]];"
         "s.sort(@(x, y) y[1] <=> x[1]); foreach (e in s) print(e[0] + \" \")",
         "di bob cy fo ann ed "},
        {"local a = [3, 1.5, 2, 1, 3.0, 0]; a.sort(); foreach (e in a) print(e + \" \")", "0 1 1.5 2 3 3 "},
        {"local a = [2, 1]; a.sort(@(x, y) x < y); print(a[0] + \" \" + a[1])", "1 2"},
        {"[3, 1, 2].sort(@(x, y) \"no\")", "error: numeric value expected as return value of the compare function"},
    };
    check(cases, std::size(cases));
}

// A comparator's float result counts by its sign however large it is; NaN counts as equal.
TEST(ScriptCases, SortByFloatComparators) {
    const Case cases[] = {
        {"local a = [3, 1, 5, 2, 4]; a.sort(@(x, y) (x - y) * 1e30); foreach (e in a) print(e + \" \")", "1 2 3 4 5 "},
        {"local a = [3, 1, 5, 2, 4]; a.sort(@(x, y) (y - x) * 1e30); foreach (e in a) print(e + \" \")", "5 4 3 2 1 "},
        {"local a = [3, 1, 2]; a.sort(@(x, y) x < y ? -1e38 * 10 : 1e38 * 10); foreach (e in a) print(e + \" \")",
         "1 2 3 "},  // infinities
        // NaN, and a fraction (truncated), are ties
        {"local a = [3, 1, 4, 2], b = clone a, c = clone a; a.sort(@(x, y) 0.0 / 0.0); b.sort(@(x, y) (x - y) * 0.25);"
         "c.sort(@(x, y) 0); foreach (k, e in c) print((a[k] == e && b[k] == e) + \" \")",
         "true true true true "},
    };
    check(cases, std::size(cases));
}

// Data members are added only before the class, or any class derived from it, has an instance;
// methods may come at any time.
TEST(ScriptCases, ClassesLockWithTheirSubclasses) {
    const char *const locked = "error: trying to modify a class that has already been instantiated";
    const Case cases[] = {
        {"class A { x = 1 } class B extends A {} local b = B(); A.z <- 5;", locked},
        {"class A { x = 1 } class B extends A {} class C extends B {} local c = C(); A.z <- 5;", locked},
        {"class A { x = 1 } class B extends A {} class C extends B {} local c = C(); B.z <- 5;", locked},
        {"class A {} class B extends A {} local b = B(); A.rawset(\"z\", 5);", locked},
        {"class A {} class B extends A {} local b = B(); A.newmember(\"z\", 5);", locked},
        {"class A {} class B extends A {} local b = B(); A.f <- @() 7; print(A.f())", "7"},
        {"class A {} class B extends A {} A.z <- 5; local b = B(); print(A.z + \" \" + (\"z\" in B))", "5 false"},
        {"class A {} class B extends A {} class C extends A {} local b = B(); C.z <- 5; print(C().z)", "5"},
        {"class A {} local a = A(); class B extends A {} B.z <- 5; print(B().z)", "5"},
    };
    check(cases, std::size(cases));
}

// Conversions and the lines and columns errors report.
TEST(ScriptCases, ConversionsAndPositions) {
    const Case cases[] = {
        {"print(format(\"%.1f\", 16777217))", "16777216.0"},
        {"print(format(\"%.2f %e\", 3, 1))", "3.00 1.000000e+00"},
        {"print(\"1f.5\".tointeger(16))", "error: cannot convert the string"},
        {"print(\"ff.8\".tointeger(16))", "error: cannot convert the string"},
        {"print(\"1.5\".tointeger(16) + \" \" + \"1F\".tointeger(16) + \" \" + \"1e3\".tointeger(16))", "1 31 483"},
        {"print(\"12abc\".tointeger() + \" \" + \"1.5x\".tofloat())", "12 1.5"},
        // a call spread over lines reports the line it starts on
        {"function f(a, b) { return getstackinfos(2).line; }\nprint(f(1,\n  2))", "2"},
        {"function f() { return getstackinfos(2).line; }\nlocal x = 0\nprint(f(\n))", "3"},
        // compile errors: message, line and column
        {"local a = 1 +", "compile: expression expected @1:13"},
        {"x = $", "compile: expression expected @1:5"},
        {"local x = 1\nx = $", "compile: expression expected @2:6"},
        {"local s = \"abc", "compile: unfinished string @1:14"},
        {"local s = @\"ab\ncd", "compile: unfinished string @2:17"},
        {"print(1) /* open\ncomment\n", "compile: missing \"*/\" in comment @3:25"},  // the column runs on through a comment
        {"if (1) { print(1) }; else print(2)", "compile: expression expected @1:25"},
        {"if (1) print(1); else print(2)", "1"},
        {"function f() { return class {} } class X extends f() {}", "compile: expected '{' @1:51"},
        {"function f() { return class { v = 5 } } class X extends (f()) {} print(X().v)", "5"},
        {"class A {} class B extends A { function m() { base = 1; } }", "compile: 'base' cannot be modified @1:52"},
        {"class A {} class B extends A { function m() { base++; } }", "compile: 'base' cannot be modified @1:53"},
    };
    check(cases, std::size(cases));
}

// A thread dropped while a generator runs in it frees the generator (the sanitizer build checks
// for leaks); a generator still referenced elsewhere is dead from then on.
TEST(ScriptCases, ThreadsDroppedInsideGenerators) {
    const Case cases[] = {
        {"function gen() { suspend(1); yield 2; }\nlocal seen = {};\n"
         "local t = newthread(function() { local g = gen(); seen.g <- g.weakref(); resume g; });\n"
         "t.call(); t = null; print(seen.g == null)",
         "true"},
        // suspended in the inner of two generators, each resuming the next
        {"function inner() { suspend(\"deep\"); yield 1; }\nfunction outer() { local g = inner(); yield resume g; }\n"
         "local seen = {};\n"
         "local t = newthread(function() { local g = outer(); seen.g <- g.weakref(); return resume g; });\n"
         "print(t.call()); t = null; print(\" \" + (seen.g == null))",
         "deep true"},
        {"function gen() { for (local i = 0; i < 3; i++) { suspend(i); yield i; } }\n"
         "local t = newthread(function() { foreach (x in gen()) {} });\n"
         "t.call(); t.wakeup(); print(t.getstatus()); t = null",
         "suspended"},
        {"function gen() { suspend(1); yield 2; }\nlocal keep = {};\n"
         "local t = newthread(function() { keep.g <- gen(); resume keep.g; });\n"
         "t.call(); t = null; print(keep.g.getstatus()); resume keep.g",
         "deaderror: resuming dead generator"},
        // the only way back to the thread runs through the suspended generator: a cycle
        {"function make() {\n  local box = {};\n"
         "  box.t <- newthread(function() { local g = (function() { local k = box; suspend(1); yield k; })(); resume g; });\n"
         "  box.t.call();\n  return box.t.weakref();\n}\n"
         "local w = make(); collectgarbage(); print(w.ref() == null)",
         "true"},
    };
    check(cases, std::size(cases));
}

// What the compiler says where the source goes wrong: a stray byte is a token no rule accepts, so
// the message is what was due there; the end of the source inside a block is a missing statement.
TEST(ScriptCases, CompileErrorTexts) {
    const Case cases[] = {
        {"local a = ;", "compile: expression expected @1:11"},
        {"local a = 1 $ 2;", "compile: end of statement expected (; or lf) @1:13"},
        {"local \xC3\xA9 = 1;", "compile: expected 'IDENTIFIER' @1:7"},
        {"local a\xC3\xA9 = 1;", "compile: end of statement expected (; or lf) @1:8"},
        {"print(a\xC3\xA9);", "compile: expression expected @1:8"},
        {"local f = function(`) {}", "compile: expected 'IDENTIFIER' @1:20"},
        {"local a = 1 \x01 2", "compile: unexpected character @1:12"},  // a control byte cannot be seen
        {"print(\"\xC3\xA9\" + '\\x41') // \xC3\xA9", "\xC3\xA9" "65"},
        {"class A { a = 1, b = 2 }", "compile: expected 'IDENTIFIER' @1:16"},
        {"class A { function f() {}, function g() {} }", "compile: expected 'IDENTIFIER' @1:26"},
        {"class A { a = 1;; b = 2 }", "compile: expected 'IDENTIFIER' @1:17"},
        {"local t = { a = 1; b = 2 }", "compile: expected 'IDENTIFIER' @1:18"},
        {"class A { a = 1; b = 2\n c = 3 function f() {}; static function g() {}; } print(A().c)", "3"},
        {"function f() { local x = 1;", "compile: expression expected @1:27"},
        {"if (1) {\n print(1)\n", "compile: expression expected @3:1"},
        {"class A { function f() {", "compile: expression expected @1:24"},
        {"switch (1) { case 1: print(1)", "compile: expression expected @1:29"},
        {"switch (1) {", "compile: expected '}' @1:12"},
        {"local t = {", "compile: expected 'IDENTIFIER' @1:11"},
    };
    check(cases, std::size(cases));
}

// Runtime errors whose text is the language's own, odd or not.
TEST(ScriptCases, RuntimeErrorTexts) {
    const Case cases[] = {
        {"[1].map(@() 0)", "error: attempt to call 'array'"},
        {"[1].apply(@() 0)", "error: attempt to call 'array'"},
        {"print([].map(@() 0).len())", "0"},
        {"[1].map(@(a, b, c, d) 0)", "error: wrong number of parameters (4 passed, 5 required)"},
        {"print([5].map(@(...) vargv.len())[0])", "3"},
        {"regexp(\"[+-]\")", "error: letter expected"},
        {"regexp(\"[a-]\")", "error: invalid range"},
        {"regexp(\"[a-\")", "error: invalid range"},
        {"print(regexp(\"[+-]]\").match(\",\"))", "true"},
        {"print(regexp(\"[-+]\").match(\"+\") + \" \" + regexp(\"[a-c-]\").match(\"-\"))", "true true"},
    };
    check(cases, std::size(cases));
}

// A thread's call refused for its arguments reaches the error handler, as an error inside the
// thread does; a refused call inside running script code is left to whoever catches it.
TEST(ScriptCases, ErrorHandlerOfAThreadCall) {
    const Case cases[] = {
        {"local seen = []; seterrorhandler(@(e) seen.push(e));\n"
         "local t = newthread(@(a, b) a + b);\ntry { t.call(1); } catch (e) {}\n"
         "print(seen.len() + \" \" + seen[0] + \" \" + t.getstatus() + \" \" + t.call(1, 2))",
         "1 wrong number of parameters (2 passed, 3 required) idle 3"},
        {"local seen = []; seterrorhandler(@(e) seen.push(e));\n"
         "local t = newthread(function() { (@(a) a)(1, 2); });\ntry { t.call(); } catch (e) {}\n"
         "try { (@(a) a)(1, 2); } catch (e) {}\nprint(seen.len() + \" \" + seen[0])",
         "1 wrong number of parameters (3 passed, 2 required)"},
    };
    check(cases, std::size(cases));
}

}  // namespace
