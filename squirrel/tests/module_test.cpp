// Loads the test module (a shared library) and hands it the 116-slot API table.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqmodule.h>

namespace {

// SQ_MODULE_API calls SQ_FILL once per slot, so each field gets the sq_ function of the same name.
sq_api build_table() {
    sq_api t{};
#define SQ_FILL(slot, ret, name, params) t.name = sq_##name;
    SQ_MODULE_API(SQ_FILL)
#undef SQ_FILL
    return t;
}

TEST(Module, RegistersNativesThroughTheTable) {
    void *lib = dlopen(SQTEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto load = (SQInteger(*)(HSQUIRRELVM, HSQAPI))dlsym(lib, "SQLoad");
    ASSERT_NE(load, nullptr);
    // Static because the module keeps this pointer in its own global and uses it on every later
    // call, so the table must outlive the VM.
    static sq_api table = build_table();
    HSQUIRRELVM v = sq_open(1024);
    EXPECT_EQ(load(v, &table), 0);
    const char *src = "return twice(21) + join(\"ab\", \"cd\")";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "m", SQFalse)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    const SQChar *s;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
    // twice(21) is 42, and adding the string "abcd" to an integer concatenates.
    EXPECT_STREQ(s, "42abcd");
    // the mask registered by the module is enforced
    const char *bad = "twice(\"x\")";
    // Drops the root table and the result left by the first call.
    sq_settop(v, 0);
    sq_compilebuffer(v, bad, (SQInteger)strlen(bad), "m", SQFalse);
    sq_pushroottable(v);
    // The failure comes from the ".n" mask that SQLoad set, not from mod_twice's own integer
    // check.
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
    sq_getlasterror(v);
    sq_getstring(v, -1, &s);
    EXPECT_STREQ(s, "parameter 1 has an invalid type 'string' ; expected: 'integer|float'");
    sq_close(v);
    dlclose(lib);
}

}  // namespace
