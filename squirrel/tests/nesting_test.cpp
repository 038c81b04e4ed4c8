// Deeply nested source: else-if chains of any length dispatch right, every construct that nests
// compiles at 1,000 levels, and 100,000 levels are a compile error, on the main thread and on
// threads with small stacks alike. The sources are generated here.
#include <gtest/gtest.h>
#include <pthread.h>
#include <squirrel.h>

#include <functional>
#include <string>

#include "buffer.h"
#include "capture.h"

namespace {

std::string repeat(const std::string &s, int n) {
    std::string r;
    r.reserve(s.size() * (size_t)n);
    for (int i = 0; i < n; i++) r += s;
    return r;
}

// What the script prints, or "compile: <message>" (no position: it depends on the stack).
std::string run(const std::string &src) {
    g_out.clear();
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, capture, capture);
    if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "nest", SQFalse))) {
        g_out = "compile: " + last_error(v);
    } else {
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) g_out += "error";
    }
    sq_close(v);
    return g_out;
}

const char *const kTooDeep = "compile: too many nested expressions or statements";

// One construct nested n levels deep: head + open * n + core + close * n + tail.
struct Nest {
    const char *name, *head, *open, *core, *close, *tail, *prints;
    std::string source(int n) const { return head + repeat(open, n) + core + repeat(close, n) + tail; }
};

const Nest kNests[] = {
    {"parentheses", "print(", "(", "7", ")", ")", "7"},
    {"sums", "print(", "(0 + ", "7", ")", ")", "7"},
    {"blocks", "", "{", "print(7)", "}", "", "7"},
    {"arrays", "local a = ", "[", "7", "]", "; while (typeof a == \"array\") a = a[0]; print(a)", "7"},
    {"tables", "local t = ", "{a = ", "7", "}", "; while (typeof t == \"table\") t = t.a; print(t)", "7"},
    {"functions", "local f = ", "function() { return ", "7", "; }", "; while (typeof f == \"function\") f = f(); print(f)", "7"},
    {"lambdas", "local f = ", "@() ", "7", "", "; while (typeof f == \"function\") f = f(); print(f)", "7"},
    {"captures", "local v = 7; local f = ", "function() { return ", "v", "; }",
     "; while (typeof f == \"function\") f = f(); print(f)", "7"},
    {"classes", "local c = ", "class { x = ", "7", " }", "; while (typeof c == \"class\") c = c.x; print(c)", "7"},
    {"bases", "local c = ", "class extends ", "class { x = 7 }", " {}", "; print(c.x)", "7"},
    {"calls", "function f(x) { return x } print(", "f(", "7", ")", ")", "7"},
    {"indexes", "local a = [7]; print(", "a[", "0", " * 0]", ")", "7"},
    {"ternaries", "local x = 1; print(", "x ? ", "7", " : 0", ")", "7"},
    {"else ternaries", "local x = 0; print(", "x ? 0 : ", "7", "", ")", "7"},
    {"assignments", "local a; print(", "a = ", "7", "", ")", "7"},
    {"ifs", "local r = 0; ", "if (1) ", "r = 7", "", "; print(r)", "7"},
    {"loops", "local r = 0; ", "for (local i = 0; i < 1; i++) ", "r += 7", "", "; print(r)", "7"},
    {"trys", "", "try ", "print(7)", " catch (e) {}", "", "7"},
    {"switches", "local r = 0; ", "switch (1) { case 1: ", "r = 7", " }", "; print(r)", "7"},
};

TEST(Nesting, ThousandLevelsOfEachConstruct) {
    for (const Nest &n : kNests) EXPECT_EQ(run(n.source(1000)), n.prints) << n.name;
}

TEST(Nesting, HundredThousandLevelsAreACompileError) {
    for (const Nest &n : kNests) EXPECT_EQ(run(n.source(100000)), kTooDeep) << n.name;
    // prefix operators apply in a loop: any number compiles
    EXPECT_EQ(run("print(" + repeat("- ", 100000) + "7)"), "7");
    EXPECT_EQ(run("print(" + repeat("!", 100001) + "0)"), "true");
}

// A command handler: one branch per value, alternating the statement forms, then code after the
// chain that every branch reaches.
std::string handler(int branches) {
    std::string s = "function h(x) {\n local r;\n if (x == 0) r = \"b0\";\n";
    for (int i = 1; i < branches; i++) {
        std::string k = std::to_string(i);
        if (i % 2) s += " else if (x == " + k + ") { r = \"b" + k + "\" }\n";
        else s += " else if (x == " + k + ") r = \"b" + k + "\";\n";
    }
    return s + " else r = \"none\";\n return r + \"!\";\n}\n";
}

TEST(Nesting, ElseIfChainsOfAnyLength) {
    for (int n : {250, 10000}) {
        std::string calls = "print(h(0) + h(1) + h(2) + h(" + std::to_string(n / 2) + ") + h(" + std::to_string(n - 1) +
                            ") + h(" + std::to_string(n) + ") + h(-1))";
        std::string want = "b0!b1!b2!b" + std::to_string(n / 2) + "!b" + std::to_string(n - 1) + "!none!none!";
        EXPECT_EQ(run(handler(n) + calls), want) << n;
    }
}

void *call_job(void *fn) {
    (*(std::function<void()> *)fn)();
    return nullptr;
}

// Runs fn on a new thread with the given stack size.
void on_stack(size_t stack, std::function<void()> fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, call_job, &fn), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

std::string run_on_stack(const std::string &src, size_t stack) {
    std::string out = "not run";
    on_stack(stack, [&] { out = run(src); });
    return out;
}

// The limit follows the stack of the thread that compiles: a small one refuses sooner, never
// overflows, and still compiles ordinary scripts.
TEST(Nesting, ThreadsWithSmallStacks) {
    for (size_t stack : {64u << 10, 256u << 10, 1u << 20}) {
        for (const Nest &n : kNests) {
            EXPECT_EQ(run_on_stack(n.source(100000), stack), kTooDeep) << n.name << " " << stack;
            EXPECT_EQ(run_on_stack(n.source(5), stack), n.prints) << n.name << " " << stack;
        }
        EXPECT_EQ(run_on_stack(handler(10000) + "print(h(9999))", stack), "b9999!") << stack;
    }
}

// Compiled functions nest as deep as the compiler allowed; writing and reading them back is bounded
// by the stack of the thread that does it, the same way.
TEST(Nesting, BytecodeOfDeepFunctions) {
    std::string src = "local f = " + repeat("function() { return ", 1000) + "7" + repeat("; }", 1000) +
                      "; while (typeof f == \"function\") f = f(); return f";
    HSQUIRRELVM v = sq_open(1024);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "deep", SQFalse)));
    Buffer b;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, write_buf, &b)));
    on_stack(64 << 10, [&] {
        Buffer ignored;
        EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, write_buf, &ignored)));
        EXPECT_EQ(last_error(v), "too many nested functions");
        EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, read_buf, &b)));
        EXPECT_EQ(last_error(v), "too many nested functions");
    });
    sq_settop(v, 0);
    b.pos = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_readclosure(v, read_buf, &b)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(r, 7);
    sq_close(v);
}

}  // namespace
