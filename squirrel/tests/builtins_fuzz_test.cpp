// Calls every built-in function, default-delegate method and standard-library class method
// with receivers and arguments of every type: each call may fail, none may crash (run under ASan).
#include <gtest/gtest.h>
#include <squirrel.h>
#include <sqstdblob.h>
#include <sqstdio.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

void quiet(HSQUIRRELVM, const SQChar *, ...) {}

// One value of each type (several for the common ones), rebuilt before every call so that a
// method growing or emptying its receiver cannot snowball across calls.
const char kPool[] = R"(
local K = class { x = 1; constructor(a = 0) { x = a; } function _cmp(o) { return 0; } }
local g = (function() { yield 1; yield 2; })();
local th = newthread(function(a = 0) { suspend(a); return a; });
local t = { a = 1, b = [1] };
local r = regexp("a+");
return [null, 0, -1, 3, 1.5, true, "", "ab,c", t, {}.setdelegate({ x = 2 }), [3, 1, 2], [],
        function(a = 0, b = 0) { return 0; }, function(...) { return vargv.len(); }, type, g, th, K, K(2), blob(4), r, t.weakref(),
        function() { throw "x"; }, @(a) a];
)";

// Functions a test must not run: they touch files, processes or the host's handlers.
const std::set<std::string> kSkip = {"system", "remove", "rename", "writeclosuretofile", "dofile",
                                     "loadfile", "file", "setdebughook", "seterrorhandler"};

struct Target {
    std::string name;
    HSQOBJECT fn;
};

class Builtins : public ::testing::Test {
protected:
    HSQUIRRELVM v = nullptr;
    HSQOBJECT maker{}, root{}, consts{};
    std::vector<Target> targets;

    void SetUp() override {
        v = sq_open(1024);
        sq_resetobject(&pool);
        sq_setprintfunc(v, quiet, quiet);
        sq_pushroottable(v);
        sqstd_register_bloblib(v);
        sqstd_register_iolib(v);
        sqstd_register_systemlib(v);
        sqstd_register_mathlib(v);
        sqstd_register_stringlib(v);
        sq_pop(v, 1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, kPool, (SQInteger)strlen(kPool), "pool", SQTrue)));
        keep(maker);
        sq_pushroottable(v);
        keep(root);
        sq_pushconsttable(v);
        keep(consts);
        collect_functions();
    }
    void TearDown() override {
        for (Target &t : targets) sq_release(v, &t.fn);
        sq_release(v, &pool);
        sq_release(v, &maker);
        sq_release(v, &root);
        sq_release(v, &consts);
        sq_close(v);
    }
    void keep(HSQOBJECT &o) {
        sq_getstackobj(v, -1, &o);
        sq_addref(v, &o);
        sq_pop(v, 1);
    }

    // Every function slot of the table or class at -1, named prefix.key; classes are walked too.
    void walk(const std::string &prefix) {
        sq_pushnull(v);
        while (SQ_SUCCEEDED(sq_next(v, -2))) {
            std::string key = "?";
            const SQChar *s;
            if (sq_gettype(v, -2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, -2, &s))) key = s;
            SQObjectType t = sq_gettype(v, -1);
            if (!kSkip.count(key)) {
                if (t == OT_CLOSURE || t == OT_NATIVECLOSURE) {
                    Target tg{prefix + key, {}};
                    sq_getstackobj(v, -1, &tg.fn);
                    sq_addref(v, &tg.fn);
                    targets.push_back(tg);
                } else if (t == OT_CLASS && prefix.empty()) {
                    Target tg{key, {}};  // the class itself: calling it constructs
                    sq_getstackobj(v, -1, &tg.fn);
                    sq_addref(v, &tg.fn);
                    targets.push_back(tg);
                    walk(key + ".");
                }
            }
            sq_pop(v, 2);
        }
        sq_pop(v, 1);
    }
    void collect_functions() {
        sq_pushroottable(v);
        walk("");
        sq_pop(v, 1);
        const SQObjectType types[] = {OT_TABLE, OT_ARRAY, OT_STRING, OT_INTEGER, OT_FLOAT, OT_GENERATOR,
                                      OT_CLOSURE, OT_THREAD, OT_CLASS, OT_INSTANCE, OT_WEAKREF};
        for (SQObjectType t : types) {
            ASSERT_TRUE(SQ_SUCCEEDED(sq_getdefaultdelegate(v, t)));
            walk("delegate" + std::to_string((int)t) + ".");
            sq_pop(v, 1);
        }
    }

    // The pool array is left on the stack; the C-only types are appended to it.
    SQInteger push_pool() {
        sq_pushobject(v, maker);
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse))) return 0;
        sq_remove(v, -2);
        sq_newuserdata(v, 8);
        sq_arrayappend(v, -2);
        sq_pushuserpointer(v, (SQUserPointer)&targets);
        sq_arrayappend(v, -2);
        return sq_getsize(v, -1);
    }
    // Calls fn with pool items: picks[0] is this, the rest are the arguments.
    void call(const Target &t, const std::vector<SQInteger> &picks) {
        SQInteger top = sq_gettop(v);
        if (!fresh) {
            sq_release(v, &pool);
            if (push_pool() == 0) FAIL() << "the pool script failed";
            keep(pool);
        }
        sq_pushobject(v, pool);
        SQInteger at = sq_gettop(v);
        sq_pushobject(v, t.fn);
        for (SQInteger k : picks) {
            sq_pushinteger(v, k);
            sq_rawget(v, at);
        }
        // a call that fails has mostly changed nothing, so the pool is rebuilt after successes only
        fresh = SQ_FAILED(sq_call(v, (SQInteger)picks.size(), SQFalse, SQFalse));
        sq_settop(v, top);
        // a call may have replaced the root or constant table
        sq_pushobject(v, root);
        sq_setroottable(v);
        sq_pushobject(v, consts);
        sq_setconsttable(v);
    }
    HSQOBJECT pool{};
    bool fresh = false;
};

TEST_F(Builtins, EveryTypeAsReceiverAndArgument) {
    ASSERT_GT(targets.size(), 100u);
    ASSERT_GT(push_pool(), 20);
    const SQInteger n = sq_getsize(v, -1);
    sq_pop(v, 1);
    std::mt19937 rng(21);
    for (const Target &t : targets) {
        SCOPED_TRACE(t.name);
        // every receiver with no argument and with each single argument
        for (SQInteger self = 0; self < n; self++) {
            call(t, {self});
            for (SQInteger a = 0; a < n; a++) call(t, {self, a});
        }
        // then random pairs and triples
        for (int k = 0; k < 150; k++) {
            std::vector<SQInteger> picks(2 + (size_t)(k % 3));
            for (SQInteger &p : picks) p = (SQInteger)(rng() % (unsigned)n);
            call(t, picks);
        }
        ASSERT_FALSE(HasFatalFailure());
    }
    // the VM is still usable
    const char *src = "return 6 * 7";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "after", SQTrue)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 42);
}

}  // namespace
