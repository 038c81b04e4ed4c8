// The C API as hosts and native modules use it: the stack window, calls and errors, parameter
// checks, instances with type tags and release hooks, bytecode, threads, several VMs, collection,
// and misuse by scripts and hosts.
#include <gtest/gtest.h>
#include <squirrel.h>
#include <sqstdblob.h>
#include <sqstdio.h>
#include <sqstdstring.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"

namespace {

// Fixture giving each test a fresh VM with an initial stack of 1024 slots, whose print and error
// output both go to capture, so tests compare what scripts print against g_out; TearDown closes
// the VM after every test, pass or fail.
class Api : public ::testing::Test {
protected:
    HSQUIRRELVM v = nullptr;
    void SetUp() override {
        // g_out is global and shared by every test, so it is emptied here to hold only this test's
        // output.
        g_out.clear();
        v = sq_open(1024);
        sq_setprintfunc(v, capture, capture);
    }
    void TearDown() override { sq_close(v); }

    // Compiles and runs src with the root table as this; the result stays on the stack.
    bool run(const char *src) {
        // The compiled closure is pushed and the root table is its only parameter, as this; a
        // failed compile pushes nothing, so there is nothing to clean up.
        if (SQ_FAILED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "test", SQFalse))) return false;
        sq_pushroottable(v);
        bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse));
        // On success the stack holds the closure and then the result, so index -2 drops the
        // closure and leaves the result on top; on failure only the closure is left, at -1.
        sq_remove(v, ok ? -2 : -1);
        return ok;
    }
    std::string last_error() { return last_error_of(v); }
    // Registers a native as a root-table global. nparams counts this as well, so 3 with mask ".nn"
    // means this of any type plus two numbers; sq_newslot at -3 pops the name and closure, and the
    // final pop drops the root table.
    void global_fn(const char *name, SQFUNCTION f, SQInteger nparams, const char *mask) {
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        sq_newclosure(v, f, 0);
        sq_setparamscheck(v, nparams, mask);
        sq_setnativeclosurename(v, -1, name);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    }
};

// Positive indexes count from the bottom (1 is the first push), negative ones from the top, and an
// index past the top reads as null.
TEST_F(Api, StackIndexesAndWindow) {
    sq_pushbool(v, SQTrue);
    sq_pushstring(v, "key", -1);
    sq_pushinteger(v, 42);
    sq_pushfloat(v, 3.5f);
    EXPECT_EQ(sq_gettop(v), 4);
    struct { SQInteger idx; SQObjectType type; } cases[] = {
        {1, OT_BOOL}, {2, OT_STRING}, {3, OT_INTEGER}, {4, OT_FLOAT},
        {-1, OT_FLOAT}, {-2, OT_INTEGER}, {-3, OT_STRING}, {-4, OT_BOOL}, {9, OT_NULL}};
    for (auto &c : cases) EXPECT_EQ(sq_gettype(v, c.idx), c.type) << c.idx;
    // Removing index 2 shifts everything above it down, so the integer moves from 3 to 2.
    sq_remove(v, 2);
    EXPECT_EQ(sq_gettype(v, 2), OT_INTEGER);
    // Raising the top from 3 to 5 fills the new slots with null.
    sq_settop(v, 5);
    EXPECT_EQ(sq_gettop(v), 5);
    EXPECT_EQ(sq_gettype(v, 5), OT_NULL);
    sq_settop(v, 0);
    EXPECT_EQ(sq_gettop(v), 0);
    // pushes far beyond the initial size grow the stack
    for (int i = 0; i < 100000; i++) sq_pushinteger(v, i);
    SQInteger last;
    sq_getinteger(v, -1, &last);
    EXPECT_EQ(last, 99999);
    sq_settop(v, 0);
}

// The getters convert between numbers and bools: -2.75 truncates to -2 and true reads as 1, but an
// integer is not accepted as a bool or a string. The string holds a zero byte, and its size counts
// all 3 bytes.
TEST_F(Api, GettersAndCoercions) {
    sq_pushinteger(v, 7);
    sq_pushfloat(v, -2.75f);
    sq_pushbool(v, SQTrue);
    sq_pushstring(v, "a\0b", 3);
    SQInteger i = 0;
    SQFloat f = 0;
    SQBool b = 0;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 2, &i)));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 3, &i)));
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, 1, &f)));
    EXPECT_FLOAT_EQ(f, 7.0f);
    EXPECT_TRUE(SQ_FAILED(sq_getbool(v, 1, &b)));
    const SQChar *s;
    SQInteger len;
    EXPECT_TRUE(SQ_FAILED(sq_getstring(v, 1, &s)));
    EXPECT_EQ(last_error(), "wrong argument type, expected 'string' got '7'");
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstringandsize(v, 4, &s, &len)));
    EXPECT_EQ(len, 3);
    EXPECT_EQ(sq_getsize(v, 4), 3);
    // sq_tostring pushes the text form without changing the float at index 2.
    sq_tostring(v, 2);
    sq_getstring(v, -1, &s);
    EXPECT_STREQ(s, "-2.75");
}

// What scripts see of host values: typeof names and the text form of a user pointer.
TEST_F(Api, HostValuesAsScriptsSeeThem) {
    int dummy = 0;
    sq_pushroottable(v);
    sq_pushstring(v, "p", -1);
    sq_pushuserpointer(v, &dummy);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "u", -1);
    sq_newuserdata(v, 8);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    ASSERT_TRUE(run("print(typeof p + \" \" + typeof u + \"\\n\"); print(\"\" + p + \"\\n\");"));
    char expected[128];
    // The expected text holds the address of dummy, which changes from run to run, so it is
    // formatted here with the same %p form.
    snprintf(expected, sizeof expected, "userpointer userdata\n(userpointer : %p)\n", (void *)&dummy);
    EXPECT_EQ(g_out, expected);
}

// Index 1 is this, so the two arguments are at 2 and 3; returning 1 makes the pushed sum the
// call's result. No type checks are made here, since the parameter check set by global_fn rejects
// other calls before this runs.
SQInteger add_ints(HSQUIRRELVM v) {
    SQInteger a, b;
    sq_getinteger(v, 2, &a);
    sq_getinteger(v, 3, &b);
    sq_pushinteger(v, a + b);
    return 1;
}

// The value sq_throwerror returns is returned from the native, which is what turns the message
// into a script error.
SQInteger fails(HSQUIRRELVM v) { return sq_throwerror(v, "native failure"); }

TEST_F(Api, ParameterChecksAndNativeErrors) {
    global_fn("add", add_ints, 3, ".nn");
    global_fn("fails", fails, 0, nullptr);
    struct { const char *src, *want; } cases[] = {
        {"return add(1, 2)", nullptr},
        {"return add(1)", "wrong number of parameters"},
        {"return add(1, \"x\")", "parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
        {"return fails()", "native failure"},
    };
    // Only the first case succeeds, and it returns 1 + 2 = 3; it is popped so the stack stays
    // level for the next case.
    for (auto &c : cases) {
        bool ok = run(c.src);
        if (!c.want) {
            ASSERT_TRUE(ok) << c.src;
            SQInteger r;
            sq_getinteger(v, -1, &r);
            EXPECT_EQ(r, 3);
            sq_pop(v, 1);
        } else {
            ASSERT_FALSE(ok) << c.src;
            EXPECT_EQ(last_error(), c.want) << c.src;
        }
    }
    // a script catches a native's error as the bare text
    ASSERT_TRUE(run("try { fails(); } catch (e) { return e; }"));
    const SQChar *s;
    sq_getstring(v, -1, &s);
    EXPECT_STREQ(s, "native failure");
    sq_pop(v, 1);
    // registration errors
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 1, "n")));
    EXPECT_EQ(last_error(), "native closure expected");
    sq_pop(v, 1);
    sq_newclosure(v, fails, 0);
    // 'q' is not a letter of the typemask, so the whole mask is refused.
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 1, ".q")));
    EXPECT_EQ(last_error(), "invalid typemask");
    sq_pop(v, 1);
}

TEST_F(Api, FreeVariablesOfNatives) {
    sq_pushinteger(v, 100);
    sq_pushinteger(v, 200);
    sq_pushinteger(v, 300);
    // With free variables 100, 200, 300 pushed in that order, 2 reads 300, 3 reads 200 and 4 reads
    // 100, so the result is 300*10000 + 200*100 + 100/100 = 3020001.
    sq_newclosure(v, [](HSQUIRRELVM v) -> SQInteger {
        // this, then the free variables: the last pushed comes first
        SQInteger a, b, c;
        sq_getinteger(v, 2, &a);
        sq_getinteger(v, 3, &b);
        sq_getinteger(v, 4, &c);
        sq_pushinteger(v, a * 10000 + b * 100 + c / 100);
        return 1;
    }, 3);
    // Creating the closure consumed the three free variables, leaving only the closure.
    EXPECT_EQ(sq_gettop(v), 1);
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    SQInteger r;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 300 * 10000 + 200 * 100 + 1);
}

// A value pushed from the stack itself (an open captured local) survives the stack growing
// under the push: the native pushes well past the room it was given.
TEST_F(Api, PushFromTheStackWhileItGrows) {
    // Each sq_getfreevariable pushes the closure's captured s, which lives on the running script's
    // stack, so the value being pushed sits inside the stack that 5000 pushes make grow. Every
    // copy is then read back from -1 down to -5000, and the top one is returned.
    global_fn("grab", [](HSQUIRRELVM v) -> SQInteger {
        for (int k = 0; k < 5000; k++)
            if (!sq_getfreevariable(v, 2, 0)) return sq_throwerror(v, "no free variable");
        const SQChar *s = nullptr;
        for (SQInteger k = -1; k >= -5000; k--)
            if (SQ_FAILED(sq_getstring(v, k, &s)) || strcmp(s, "captured 1") != 0) return sq_throwerror(v, "lost");
        return 1;
    }, 2, ".c");
    ASSERT_TRUE(run("local s = \"captured \" + 1; local f = function() { return s; }; return grab(f);"));
    const SQChar *s = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
    EXPECT_STREQ(s, "captured 1");
}

// Counts release-hook calls that receive a non-null user pointer.
int g_released = 0;
SQInteger count_release(SQUserPointer p, SQInteger) {
    if (p) g_released++;
    return 0;
}

// payload is static so the pointer set on the instance stays valid after the instance is gone;
// index 1 is the instance under construction.
SQInteger native_ctor(HSQUIRRELVM v) {
    static int payload;
    sq_setinstanceup(v, 1, &payload);
    sq_setreleasehook(v, 1, count_release);
    return 0;
}

// tag is static so its address is a unique type tag for the whole run. Derived() runs Native's
// native constructor, so ::keep gets a user pointer and the hook, while its clone ::copy gets
// neither.
TEST_F(Api, InstancesTypeTagsAndReleaseHooks) {
    static int tag;
    g_released = 0;
    sq_pushroottable(v);
    sq_pushstring(v, "Native", -1);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, &tag);
    sq_pushstring(v, "constructor", -1);
    sq_newclosure(v, native_ctor, 0);
    sq_newslot(v, -3, SQFalse);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    ASSERT_TRUE(run("class Derived extends Native {} ::keep <- Derived(); ::copy <- clone ::keep; return ::keep"));
    SQUserPointer up = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, &tag)));  // a base class carries the tag
    EXPECT_NE(up, nullptr);
    static int other;
    SQUserPointer untouched = &other;
    // Any address other than the class tag is a wrong tag here; a failed lookup leaves the output
    // pointer as it was.
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &untouched, &g_released)));
    EXPECT_EQ(last_error(), "invalid type tag");
    EXPECT_EQ(untouched, &other);
    SQUserPointer t = nullptr;
    sq_gettypetag(v, -1, &t);
    EXPECT_EQ(t, nullptr);  // the derived class has no tag of its own
    sq_pop(v, 1);
    // the clone has neither the user pointer nor the hook
    ASSERT_TRUE(run("return ::copy"));
    up = &other;
    sq_getinstanceup(v, -1, &up, nullptr);
    EXPECT_EQ(up, nullptr);
    sq_pop(v, 1);
    // Deleting both globals drops the last references; exactly one hook call shows that only
    // ::keep carried the hook, since the clone has none. The pop removes run's result.
    ASSERT_TRUE(run("delete ::copy; delete ::keep;"));
    sq_pop(v, 1);
    EXPECT_EQ(g_released, 1);
}

// With raiseerror on, the handler gets the source name, line and column; column 11 is the ';'
// where the expression is missing. A failed compile leaves the stack empty, and with raiseerror
// off the handler stays silent while the message is still kept as the last error.
TEST_F(Api, CompilerErrorsReachTheHandler) {
    static std::string seen;
    sq_setcompilererrorhandler(v, [](HSQUIRRELVM, const SQChar *desc, const SQChar *src, SQInteger line, SQInteger col) {
        char buf[256];
        snprintf(buf, sizeof buf, "%s:%lld:%lld %s", src, line, col, desc);
        seen = buf;
    });
    const char *bad = "local a = ;";
    EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, bad, (SQInteger)strlen(bad), "bad.nut", SQTrue)));
    EXPECT_EQ(seen, "bad.nut:1:11 expression expected");
    EXPECT_EQ(sq_gettop(v), 0);
    seen.clear();
    EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, bad, (SQInteger)strlen(bad), "bad.nut", SQFalse)));
    EXPECT_EQ(seen, "");
    EXPECT_EQ(last_error(), "expression expected");
}

TEST_F(Api, ErrorHandlerSeesUncaughtErrors) {
    sq_newclosure(v, [](HSQUIRRELVM v) -> SQInteger {
        const SQChar *s = "?";
        sq_getstring(v, 2, &s);
        SQStackInfos si;
        sq_stackinfos(v, 1, &si);
        capture(v, "handler: %s in %s line %lld\n", s, si.funcname, si.line);
        return 0;
    }, 0);
    // sq_seterrorhandler pops the closure pushed just above and installs it.
    sq_seterrorhandler(v);
    const char *src = "function f() {\n throw \"boom\";\n}\nf();";
    sq_compilebuffer(v, src, (SQInteger)strlen(src), "h", SQFalse);
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    EXPECT_EQ(g_out, "handler: boom in f line 2\n");
    g_out.clear();
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));  // raiseerror off: no handler
    EXPECT_EQ(g_out, "");
}

// Keys 0..4 map to their squares; after key 3 is set to 0, the keys add up to 10 and the values to
// 0+1+4+0+16 = 21.
TEST_F(Api, TablesArraysAndIteration) {
    sq_newtable(v);
    for (int i = 0; i < 5; i++) {
        sq_pushinteger(v, i);
        sq_pushinteger(v, i * i);
        sq_newslot(v, -3, SQFalse);
    }
    EXPECT_EQ(sq_getsize(v, -1), 5);
    sq_pushinteger(v, 9);
    // The failed sq_get still pops the key, which is why the table is at -3 for the sq_set that
    // follows.
    EXPECT_TRUE(SQ_FAILED(sq_get(v, -2)));
    EXPECT_EQ(last_error(), "the index '9' does not exist");
    sq_pushinteger(v, 3);
    sq_pushinteger(v, 0);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_set(v, -3)));
    SQInteger sum = 0, keys = 0;
    // The null pushed here is the iterator. Each sq_next pushes a key and a value, which are
    // popped before the next step, and the iterator is popped once the loop ends.
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        SQInteger k, x;
        sq_getinteger(v, -2, &k);
        sq_getinteger(v, -1, &x);
        keys += k;
        sum += x;
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    EXPECT_EQ(keys, 10);
    EXPECT_EQ(sum, 0 + 1 + 4 + 0 + 16);
    sq_pop(v, 1);
    sq_newarray(v, 0);
    sq_pushinteger(v, 1);
    sq_arrayappend(v, -2);
    sq_pushinteger(v, 2);
    // Position 5 lies past the end of a one-element array, so the insert fails; the stack depth
    // then shows the value was popped anyway.
    EXPECT_TRUE(SQ_FAILED(sq_arrayinsert(v, -2, 5)));
    EXPECT_EQ(sq_gettop(v), 1);  // the value is popped even on failure
    EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, -1, -1)));
    EXPECT_EQ(last_error(), "negative size");
    EXPECT_EQ(sq_getsize(v, -1), 1);
}

TEST_F(Api, RegistryIsNotTheRootTable) {
    sq_pushregistrytable(v);
    sq_pushstring(v, "hidden", -1);
    sq_pushinteger(v, 5);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    EXPECT_FALSE(run("return hidden"));
    EXPECT_EQ(last_error(), "the index 'hidden' does not exist");
}

// An in-memory byte stream: writes append at the end, reads consume from pos onwards.
struct Buffer {
    std::vector<unsigned char> bytes;
    size_t pos = 0;
};

SQInteger write_buf(SQUserPointer up, SQUserPointer data, SQInteger n) {
    auto *b = (Buffer *)up;
    b->bytes.insert(b->bytes.end(), (unsigned char *)data, (unsigned char *)data + n);
    return n;
}
SQInteger read_buf(SQUserPointer up, SQUserPointer data, SQInteger n) {
    auto *b = (Buffer *)up;
    // A read asking for more bytes than remain returns -1, so a truncated stream fails the load
    // instead of reading past the end.
    if (b->pos + (size_t)n > b->bytes.size()) return -1;
    memcpy(data, b->bytes.data() + b->pos, (size_t)n);
    b->pos += (size_t)n;
    return n;
}

// The script computes t = 0*1 + 1*2 + 2*3 = 8 and f(5) = 5*2 = 10, so the loaded closure must
// return 18. The write leaves pos at 0, so the read starts at the first byte.
TEST_F(Api, BytecodeRoundTripAndDamagedInput) {
    const char *src = "local t = 0; foreach (i, x in [1, 2, 3]) t += i * x; function f(a, b = 2) { return a * b; } return t + f(5);";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "bc", SQFalse)));
    Buffer buf;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, write_buf, &buf)));
    sq_pop(v, 1);
    ASSERT_GT(buf.bytes.size(), 8u);
    EXPECT_EQ(buf.bytes[0], 0xFA);
    EXPECT_EQ(buf.bytes[1], 0xFA);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_readclosure(v, read_buf, &buf)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    SQInteger r;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 8 + 10);
    sq_settop(v, 0);
    // every truncation and many single-byte corruptions are refused or run safely
    for (size_t cut = 0; cut < buf.bytes.size(); cut += 7) {
        Buffer t;
        t.bytes.assign(buf.bytes.begin(), buf.bytes.begin() + (long)cut);
        EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, read_buf, &t))) << cut;
    }
    // Copies of buf with one byte flipped from index 9 on, every 3 bytes; whatever loads is also
    // run. settop(0) clears the stack whether or not the load worked.
    for (size_t at = 9; at < buf.bytes.size(); at += 3) {
        Buffer t = buf;
        // The earlier read left buf.pos at the end, and the copy inherits it, so it is reset to 0.
        t.pos = 0;
        t.bytes[at] ^= 0x5A;
        if (SQ_SUCCEEDED(sq_readclosure(v, read_buf, &t))) {
            sq_pushroottable(v);
            sq_call(v, 1, SQFalse, SQFalse);
        }
        sq_settop(v, 0);
    }
    // captured variables cannot be written
    ASSERT_TRUE(run("local x = 1; return function() { return x; }"));
    EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, write_buf, &buf)));
    EXPECT_EQ(last_error(), "a closure with free variables bound cannot be serialized");
}

TEST_F(Api, ClosureNames) {
    // A named function, an anonymous lambda and a native: the lambda's name reads as null.
    ASSERT_TRUE(run("function named() {} return [named, @() 1, print]"));
    const char *want[] = {"named", nullptr, "print"};
    for (int i = 0; i < 3; i++) {
        sq_pushinteger(v, i);
        sq_get(v, -2);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosurename(v, -1)));
        if (want[i]) {
            const SQChar *s;
            ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
            EXPECT_STREQ(s, want[i]);
        } else {
            EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
        }
        // Pops the pushed name and the element fetched by sq_get, leaving the array for the next
        // index.
        sq_pop(v, 2);
    }
}

// A native only receives its own VM, so the second VM is reached through this global.
HSQUIRRELVM g_other;
SQInteger ask_other(HSQUIRRELVM v) {
    const SQChar *code;
    sq_getstring(v, 2, &code);
    // The code runs in g_other against g_other's own root table; afterwards its result and closure
    // are popped there, and the integer is pushed as this native's result.
    if (SQ_FAILED(sq_compilebuffer(g_other, code, (SQInteger)strlen(code), "other", SQFalse))) return SQ_ERROR;
    sq_pushroottable(g_other);
    if (SQ_FAILED(sq_call(g_other, 1, SQTrue, SQFalse))) return sq_throwerror(v, "other vm failed");
    SQInteger r;
    sq_getinteger(g_other, -1, &r);
    sq_pop(g_other, 2);
    sq_pushinteger(v, r);
    return 1;
}

TEST_F(Api, OneVmCallsAnotherFromANative) {
    g_other = sq_open(256);
    const char *setup = "::secret <- 7;";
    sq_compilebuffer(g_other, setup, (SQInteger)strlen(setup), "o", SQFalse);
    sq_pushroottable(g_other);
    sq_call(g_other, 1, SQFalse, SQFalse);
    sq_pop(g_other, 1);
    global_fn("ask", ask_other, 2, ".s");
    // Each VM has its own ::secret: the other VM gives 7*6 = 42, plus this VM's 1, which makes 43.
    ASSERT_TRUE(run("::secret <- 1; return ask(\"return ::secret * 6\") + ::secret"));
    SQInteger r;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 43);
    sq_close(g_other);
}

// Returning sq_suspendvm's value from the native suspends the thread running it.
SQInteger susp(HSQUIRRELVM v) { return sq_suspendvm(v); }

TEST_F(Api, SuspendAndWakeUpAThread) {
    global_fn("susp", susp, 0, nullptr);
    // The closure is kept in a handle with an extra reference so it outlives its pop from v's
    // stack.
    ASSERT_TRUE(run("return function() { local a = susp(); local b = susp(); return a + b; }"));
    HSQOBJECT co;
    sq_getstackobj(v, -1, &co);
    sq_addref(v, &co);
    sq_pop(v, 1);
    // sq_newthread also pushes the thread object onto v, which is popped at the end of the test.
    HSQUIRRELVM t = sq_newthread(v, 64);
    sq_pushobject(t, co);
    sq_pushroottable(t);
    // The call stops at the first susp, so the thread reports suspended instead of returning.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t, 1, SQTrue, SQTrue)));
    EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_SUSPENDED);
    sq_pushinteger(t, 10);
    // With the first flag set, the value on top (10) becomes the result of the suspended susp(),
    // so a = 10; the thread then suspends again at the second susp.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(t, SQTrue, SQTrue, SQTrue, SQFalse)));
    EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_SUSPENDED);
    sq_pop(t, 1);
    sq_pushinteger(t, 20);
    // 20 becomes b, the function returns 10 + 20 = 30, and the thread goes idle.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(t, SQTrue, SQTrue, SQTrue, SQFalse)));
    EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_IDLE);
    SQInteger r;
    sq_getinteger(t, -1, &r);
    EXPECT_EQ(r, 30);
    // Waking an idle thread fails, and sq_getlasterror pushes the message read below.
    EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(t, SQFalse, SQFalse, SQFalse, SQFalse)));
    sq_getlasterror(t);
    const SQChar *s;
    sq_getstring(t, -1, &s);
    EXPECT_STREQ(s, "cannot resume a vm that is not running any code");
    sq_release(v, &co);
    sq_pop(v, 1);  // the thread object
}

// A host finds what a VM belongs to from any thread made in it, by the script's newthread or
// by sq_newthread: the shared pointer is the VM's, the plain one each thread's own.
int g_shared_marker;
SQInteger shared_is_marker(HSQUIRRELVM v) {
    sq_pushbool(v, sq_getsharedforeignptr(v) == &g_shared_marker ? SQTrue : SQFalse);
    return 1;
}

TEST_F(Api, ThreadsShareTheSharedForeignPointer) {
    // The shared pointer set on the VM is seen by threads created by a script and by the host
    // alike, while each thread's own foreign pointer starts out null and a separate VM has no
    // shared pointer.
    sq_setsharedforeignptr(v, &g_shared_marker);
    global_fn("sharedIsMarker", shared_is_marker, 1, nullptr);
    ASSERT_TRUE(run("return newthread(@() sharedIsMarker()).call() && sharedIsMarker()"));
    SQBool b = SQFalse;
    sq_getbool(v, -1, &b);
    EXPECT_TRUE(b);
    sq_pop(v, 1);
    HSQUIRRELVM t = sq_newthread(v, 64);
    EXPECT_EQ(sq_getsharedforeignptr(t), &g_shared_marker);
    EXPECT_EQ(sq_getforeignptr(t), nullptr);
    sq_pop(v, 1);  // the thread object
    HSQUIRRELVM other = sq_open(64);
    EXPECT_EQ(sq_getsharedforeignptr(other), nullptr);
    sq_close(other);
}

TEST_F(Api, CollectorFreesCyclesAndRunsHooks) {
    g_released = 0;
    static int marker;
    sq_pushroottable(v);
    sq_pushstring(v, "mk", -1);
    // mk makes a 16-byte userdata holding marker's address; the hook counts a release only when
    // both the size and the marker match, so other releases are ignored.
    sq_newclosure(v, [](HSQUIRRELVM v) -> SQInteger {
        SQUserPointer p = sq_newuserdata(v, 16);
        memset(p, 0, 16);
        *(int **)p = &marker;
        sq_setreleasehook(v, -1, [](SQUserPointer p, SQInteger size) -> SQInteger {
            if (size == 16 && *(int **)p == &marker) g_released++;
            return 0;
        });
        return 1;
    }, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    // Each iteration makes a pair of tables that point at each other, and b holds a userdata; the
    // cycle keeps every pair alive after the loop, so no hook runs until the collector frees them.
    // That is at least 20 tables and 10 hook calls.
    ASSERT_TRUE(run("for (local i = 0; i < 10; i++) { local a = {}, b = { other = a, u = mk() }; a.other <- b; } return 0"));
    sq_pop(v, 1);
    EXPECT_EQ(g_released, 0);
    EXPECT_GE(sq_collectgarbage(v), 20);
    EXPECT_EQ(g_released, 10);
    // objects still referenced survive a collection
    ASSERT_TRUE(run("::t <- { self = null }; ::t.self = ::t; collectgarbage(); return ::t.self == ::t"));
    SQBool b;
    sq_getbool(v, -1, &b);
    EXPECT_TRUE(b);
}

TEST_F(Api, ReferencesKeepObjectsAlive) {
    // Two addrefs give a count of 2; the first release leaves one reference and returns false, the
    // second frees the handle and nulls it, and a third release on the nulled handle still reports
    // success.
    ASSERT_TRUE(run("return {}"));
    HSQOBJECT h;
    sq_getstackobj(v, -1, &h);
    sq_addref(v, &h);
    sq_addref(v, &h);
    EXPECT_EQ(sq_getrefcount(v, &h), 2u);
    sq_pop(v, 1);
    sq_pushobject(v, h);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    EXPECT_FALSE(sq_release(v, &h));
    EXPECT_TRUE(sq_release(v, &h));
    EXPECT_EQ(sq_type(h), OT_NULL);
    EXPECT_TRUE(sq_release(v, &h));  // releasing too often is harmless
}

TEST_F(Api, DeepRecursionIsAnError) {
    EXPECT_FALSE(run("function f(n) { return 1 + f(n + 1); } return f(0)"));
    EXPECT_EQ(last_error(), "stack overflow");
    // Inside _get, looking up missing leads to _get again, so the recursion runs through native
    // calls and ends with the native-stack error instead of the script one.
    EXPECT_FALSE(run("local t = {}; t.setdelegate({ _get = function(k) { return missing; } }); return t.x"));
    EXPECT_EQ(last_error(), "Native stack overflow");
}

// Scripts and hosts that misuse the library get errors, never memory faults: native
// constructors called on a foreign `this`, a sort whose comparison empties the
// array, huge blobs, and a bad iterator or parameter count through the C API.
class Hostile : public Api {
protected:
    // The blob, io and string libraries are registered into the root table for every Hostile test.
    void SetUp() override {
        Api::SetUp();
        sq_pushroottable(v);
        sqstd_register_bloblib(v);
        sqstd_register_iolib(v);
        sqstd_register_stringlib(v);
        sq_pop(v, 1);
    }
};

TEST_F(Hostile, MisuseIsAnErrorAndTheVmCarriesOn) {
    const char *refused[] = {
        "blob.constructor.call(regexp(\"a\"), 4)",
        "regexp.constructor.call(blob(4), \"a\")",
        "file.constructor.call(blob(1), \"/dev/null\", \"r\")",
        "blob.constructor.call({}, 4)",
        ("class K { function _cmp(o) { ::arr.clear(); return -1 } }"
         " ::arr <- [K(), K(), K(), K()]; ::arr.sort()"),
        "blob(1 << 33)",
        "blob(1).resize(1 << 33)",
    };
    // After each refused script, a plain use of blob and regexp must still succeed in the same VM.
    for (const char *src : refused) {
        EXPECT_FALSE(run(src)) << src;
        EXPECT_TRUE(run("local b = blob(4); b[0] = 1; return regexp(\"a\").match(\"a\")")) << "after " << src;
    }
    // Classes derived from the native ones still construct.
    EXPECT_TRUE(run("class B extends blob {} local b = B(4); if (b.len() != 4) throw \"len\""));
}

TEST_F(Hostile, AGeneratorConstructorAtAnyDepth) {
    // Each depth puts the constructor's frame at another place in the register stack,
    // one of them where entering it must grow the stack.
    EXPECT_TRUE(run("class C { constructor() { yield 0 } }"
                    " function f(n) { if (n > 0) return f(n - 1); return C() }"
                    " for (local i = 0; i < 400; i++) f(i)"));
}

TEST_F(Hostile, CApiRefusesABadIteratorAndTooManyParameters) {
    SQInteger top = sq_gettop(v);
    sq_newarray(v, 0);
    sq_pushinteger(v, 1);
    sq_arrayappend(v, -2);
    // -1 is not a valid iterator position for the array, so sq_next fails; settop then drops the
    // array and the iterator.
    sq_pushinteger(v, -1);
    EXPECT_TRUE(SQ_FAILED(sq_next(v, -2)));
    sq_settop(v, top);

    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, "return 1", 8, "t", SQFalse)));
    sq_pushroottable(v);
    // Claiming 5 parameters when only the root table was pushed fails and leaves the stack as it
    // was, closure and root table included; the call with 1 parameter then runs and returns 1.
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 5, SQTrue, SQFalse)));
    EXPECT_EQ(sq_gettop(v), top + 2);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 1);
    sq_settop(v, top);
}

}  // namespace
