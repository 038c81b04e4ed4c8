// Scripts and hosts that misuse the library get errors, never memory faults: native
// constructors called on a foreign `this`, a sort whose comparison empties the
// array, huge blobs, and a bad iterator or parameter count through the C API.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "squirrel.h"
#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdstring.h"

namespace {

class Hostile : public ::testing::Test {
protected:
    HSQUIRRELVM v = nullptr;
    void SetUp() override {
        v = sq_open(1024);
        sq_pushroottable(v);
        sqstd_register_bloblib(v);
        sqstd_register_iolib(v);
        sqstd_register_stringlib(v);
        sq_pop(v, 1);
    }
    void TearDown() override { sq_close(v); }

    bool run(const char *src) {
        if (SQ_FAILED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "test", SQFalse))) return false;
        sq_pushroottable(v);
        bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse));
        sq_remove(v, ok ? -2 : -1);
        if (ok) sq_pop(v, 1);
        return ok;
    }
};

TEST_F(Hostile, MisuseIsAnErrorAndTheVmCarriesOn) {
    const char *refused[] = {
        "blob.constructor.call(regexp(\"a\"), 4)",
        "regexp.constructor.call(blob(4), \"a\")",
        "file.constructor.call(blob(1), \"/dev/null\", \"r\")",
        "blob.constructor.call({}, 4)",
        "class K { function _cmp(o) { ::arr.clear(); return -1 } }"
        " ::arr <- [K(), K(), K(), K()]; ::arr.sort()",
        "blob(1 << 33)",
        "blob(1).resize(1 << 33)",
    };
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
    sq_pushinteger(v, -1);
    EXPECT_TRUE(SQ_FAILED(sq_next(v, -2)));
    sq_settop(v, top);

    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, "return 1", 8, "t", SQFalse)));
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 5, SQTrue, SQFalse)));
    EXPECT_EQ(sq_gettop(v), top + 2);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 1);
    sq_settop(v, top);
}

}  // namespace
