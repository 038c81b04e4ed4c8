// sq_interrupt: a host stops the code a VM runs, from a native or another thread. The script
// cannot catch it, whatever it loops in (loops, recursion, a native's callback, a thread, a
// generator, a metamethod); the handler sees it once, where it stopped; the VM goes on after.
#include <gtest/gtest.h>
#include <squirrel.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "capture.h"

namespace {

struct Report {
    int count = 0;
    std::string message, function;
    SQInteger line = 0;
};
Report g_report;

SQInteger record_error(HSQUIRRELVM v) {
    const SQChar *s = "?";
    sq_getstring(v, 2, &s);
    SQStackInfos si;
    g_report.count++;
    g_report.message = s;
    if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si))) {
        g_report.function = si.funcname ? si.funcname : "";
        g_report.line = si.line;
    }
    return 0;
}

// stop(): the script asks its own host to interrupt it, so the tests need no timing.
SQInteger stop(HSQUIRRELVM v) {
    sq_interrupt(v, "stopped by the host");
    return 0;
}

// touch(...): counts its calls; a native as a host function or a metamethod would act.
int g_touched = 0;
SQInteger touch(HSQUIRRELVM) {
    g_touched++;
    return 0;
}

// swallow(f): calls f and ignores how it ended, as a careless native might.
SQInteger swallow(HSQUIRRELVM v) {
    sq_push(v, 2);
    sq_pushroottable(v);
    sq_call(v, 1, SQFalse, SQFalse);
    sq_pop(v, 1);
    return 0;
}

class Interrupt : public ::testing::Test {
protected:
    HSQUIRRELVM v = nullptr;
    void SetUp() override {
        g_report = Report{};
        v = sq_open(1024);
        sq_newclosure(v, record_error, 0);
        sq_seterrorhandler(v);
        fn("stop", stop);
        fn("swallow", swallow);
        fn("touch", touch);
    }
    void TearDown() override { sq_close(v); }

    void fn(const char *name, SQFUNCTION f) {
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        sq_newclosure(v, f, 0);
        sq_setnativeclosurename(v, -1, name);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    }
    // Compiles src as "case.nut" and calls it with the root table as this.
    bool run(const char *src, bool raise = true) {
        if (SQ_FAILED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "case.nut", SQTrue))) return false;
        sq_pushroottable(v);
        bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, raise ? SQTrue : SQFalse));
        sq_pop(v, 1);
        return ok;
    }
    std::string last_error() { return ::last_error(v); }
    SQInteger global(const char *name) {
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        SQInteger r = -1;
        if (SQ_SUCCEEDED(sq_rawget(v, -2))) {
            sq_getinteger(v, -1, &r);
            sq_pop(v, 1);
        }
        sq_pop(v, 1);
        return r;
    }
};

// Each runs until stop() and would then run forever; `caught` counts what a try block saw, and
// `after` what ran once a native swallowed the error. The report comes from the innermost loop
// that raises errors: here (no error notification) not one a native runs without raising.
TEST_F(Interrupt, NothingTheScriptRunsOutlivesIt) {
    struct Case {
        const char *name, *src, *function;
        SQInteger line;
    } cases[] = {
        {"while", "::i <- 0;\nfunction spin() {\n  while (true) { i++; if (i == 100) stop(); }\n}\nspin();", "spin", 3},
        {"for", "::i <- 0;\nfunction spin() {\n  for (;;)\n    if (++i == 100) stop();\n}\nspin();", "spin", 4},
        {"do while", "::i <- 0;\nfunction spin() {\n  do { if (++i == 100) stop(); }\n  while (i > 0);\n}\nspin();",
         "spin", 3},
        {"continue", "::i <- 0;\nfunction spin() {\n  while (true) { if (++i == 100) stop(); continue; }\n}\nspin();",
         "spin", 3},
        {"try around the loop",
         "::i <- 0; ::caught <- 0;\nfunction spin() {\n  while (true) try { while (true) { if (++i == 100) stop(); } }"
         " catch (e) { caught++; }\n}\nspin();",
         "spin", 3},
        {"recursion, no loop",
         "::i <- 0; ::caught <- 0;\nfunction fib(n) {\n  if (++i == 100) stop();\n  try { return n < 2 ? n : fib(n - 1) + "
         "fib(n - 2); } catch (e) { caught++; return 0; }\n}\nfib(60);",
         "fib", 4},
        {"a native's callback",
         "::i <- 0; ::caught <- 0;\nfunction spin() {\n  try { [3, 1, 2].sort(function(a, b) { while (true) if (++i == 100) "
         "stop(); }); } catch (e) { caught++; }\n}\nspin();",
         "spin", 3},
        {"a native that swallows errors",
         "::i <- 0; ::after <- 0;\nfunction spin() {\n  while (true) { swallow(function() { while (true) if (++i == 100) "
         "stop(); }); after++; }\n}\nspin();",
         "spin", 3},
        {"a thread",
         "::i <- 0; ::caught <- 0;\nfunction spin() {\n  local t = newthread(function() { while (true) if (++i == 100) "
         "stop(); });\n  try { t.call(); } catch (e) { caught++; }\n}\nspin();",
         "", 3},
        {"a generator",
         "::i <- 0; ::caught <- 0;\nfunction gen() { while (true) yield i++; }\nfunction spin() {\n  try { foreach (x in gen()) "
         "if (x == 100) stop(); } catch (e) { caught++; }\n}\nspin();",
         "spin", 4},
        {"a metamethod",
         "::i <- 0; ::caught <- 0;\nfunction spin() {\n  local t = {}.setdelegate({ _get = function(k) { while (true) if (++::i "
         "== 100) ::stop(); } });\n  try { return t.x; } catch (e) { caught++; }\n}\nspin();",
         "spin", 4},
    };
    for (const Case &c : cases) {
        g_report = Report{};
        EXPECT_FALSE(run(c.src)) << c.name;
        EXPECT_EQ(last_error(), "stopped by the host") << c.name;
        EXPECT_EQ(g_report.count, 1) << c.name;
        EXPECT_EQ(g_report.message, "stopped by the host") << c.name;
        EXPECT_EQ(g_report.function, c.function) << c.name;
        EXPECT_EQ(g_report.line, c.line) << c.name;
        EXPECT_GE(global("i"), 100) << c.name;
        EXPECT_LE(global("caught"), 0) << c.name;  // -1 where the case has none
        EXPECT_LE(global("after"), 1) << c.name;
        sq_pushroottable(v);
        sq_pushstring(v, "after", -1);
        sq_deleteslot(v, -2, SQFalse);
        sq_pop(v, 1);
        // the next call runs as ever, and its try blocks catch again
        EXPECT_TRUE(run("local n = 0; for (local k = 0; k < 1000; k++) try { throw k } catch (e) { n++ }"
                        " if (n != 1000) throw \"caught \" + n"))
            << c.name << ": " << last_error();
    }
}

// What the server does: every exception reported as it is thrown, and calls made without
// raiseerror. The interruption is still reported once, where it stopped, also inside a
// function a native called.
TEST_F(Interrupt, ReportedOnceWhereItStopsWithEveryExceptionNotified) {
    sq_notifyallexceptions(v, SQTrue);
    struct Case {
        const char *src, *function;
        SQInteger line;
        int reports;
    } cases[] = {
        {"::i <- 0;\nfunction spin() {\n  while (true) try { if (++i == 10) stop(); throw i; } catch (e) {}\n}\nspin();",
         "spin", 3, 11},  // ten thrown and caught, then the interruption
        {"::i <- 0;\nfunction spin() {\n  [2, 1].sort(function(a, b) {\n    while (true) if (++i == 10) stop();\n  });\n}\n"
         "spin();",
         "", 4, 1},
    };
    for (const Case &c : cases) {
        g_report = Report{};
        EXPECT_FALSE(run(c.src, false)) << c.src;
        EXPECT_EQ(g_report.count, c.reports) << c.src;
        EXPECT_EQ(g_report.message, "stopped by the host") << c.src;
        EXPECT_EQ(g_report.function, c.function) << c.src;
        EXPECT_EQ(g_report.line, c.line) << c.src;
    }
}

// A stop that comes while a debug hook runs: the hook spins until it is stopped, or a native
// hook asks for it. Nothing of the hooked function runs after a call or line event, nor its
// caller after a return event; the stop is reported once, by the loop that called the hook.
// `ran` counts step's body (1) and what its caller did after it (10).
TEST_F(Interrupt, AStopInADebugHookEndsTheHookedCall) {
    const char *hook = "function hook(type, src, line, name) {\n  if (type == '%c' && name == \"step\") {\n"
                       "    stop(); while (true) {}\n  }\n}\nsetdebughook(hook);\n";  // six lines
    const char *body = "::ran <- 0;\nfunction step(n) {\n  ran++;\n  return;\n}\n";
    struct Case {
        const char *name;
        char event;  // 0: a native hook that asks for the stop at step's call
        const char *call, *function;
        SQInteger ran, line;
    } cases[] = {
        {"a call", 'c', "step(1);\nran += 10;", "step", 0, 9},
        {"a call from a native", 'c', "[1].map(step);\nran += 10;", "main", 0, 12},
        {"a line", 'l', "step(1);\nran += 10;", "step", 0, 9},
        {"a return", 'r', "step(1);\nran += 10;", "step", 1, 10},
        {"a native hook", 0, "step(1);\nran += 10;", "step", 0, 3},
    };
    sq_enabledebuginfo(v, SQTrue);
    for (const Case &c : cases) {
        g_report = Report{};
        std::string src = std::string(body) + c.call;
        if (c.event) {
            char head[256];
            snprintf(head, sizeof(head), hook, c.event);
            src = head + src;
        } else {
            sq_setnativedebughook(v, [](HSQUIRRELVM v, SQInteger type, const SQChar *, SQInteger, const SQChar *name) {
                if (type == 'c' && name && strcmp(name, "step") == 0) sq_interrupt(v, "stopped by the host");
            });
        }
        EXPECT_FALSE(run(src.c_str())) << c.name;
        EXPECT_EQ(last_error(), "stopped by the host") << c.name;
        EXPECT_EQ(global("ran"), c.ran) << c.name;
        EXPECT_EQ(g_report.count, 1) << c.name;
        EXPECT_EQ(g_report.function, c.function) << c.name;
        EXPECT_EQ(g_report.line, c.line) << c.name;
        sq_setnativedebughook(v, nullptr);
    }
}

// Once a stop is asked for, no native runs: neither one called nor one a metamethod calls, so a
// stopped call cannot act after the native that saw the stop returned (a CallFunc, say).
TEST_F(Interrupt, NoNativeRunsOnceAStopIsAsked) {
    const char *const cases[] = {
        "touch();",
        "t.x;",
        "t.x = 1;",
        "t.x += 1;",
    };
    for (const char *c : cases) {
        g_report = Report{};
        g_touched = 0;
        std::string src = std::string("local t = {}.setdelegate({_get = touch, _set = touch});\nstop();\n") + c;
        EXPECT_FALSE(run(src.c_str())) << c;
        EXPECT_EQ(last_error(), "stopped by the host") << c;
        EXPECT_EQ(g_touched, 0) << c;
        EXPECT_EQ(g_report.count, 1) << c;
        EXPECT_EQ(g_report.line, 3) << c;
    }
}

TEST_F(Interrupt, WithoutRaiseErrorNothingIsReported) {
    EXPECT_FALSE(run("while (true) stop();", false));
    EXPECT_EQ(last_error(), "stopped by the host");
    EXPECT_EQ(g_report.count, 0);
}

TEST_F(Interrupt, ARequestWhileIdleStopsNothing) {
    sq_interrupt(v, nullptr);
    EXPECT_TRUE(run("local n = 0; while (n < 100000) n++;")) << last_error();
    EXPECT_EQ(g_report.count, 0);
}

TEST_F(Interrupt, WithoutAReasonTheErrorIsInterrupted) {
    sq_pushroottable(v);
    sq_pushstring(v, "stop", -1);
    sq_newclosure(v, [](HSQUIRRELVM v) -> SQInteger { sq_interrupt(v, nullptr); return 0; }, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    EXPECT_FALSE(run("while (true) stop();"));
    EXPECT_EQ(last_error(), "interrupted");
}

// The way a watchdog uses it: another thread, an endless loop that calls nothing.
TEST_F(Interrupt, AnotherThreadStopsAnEndlessLoop) {
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        while (!done) {
            sq_interrupt(v, "too long");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // The loop may start after a request: each one made while it runs stops it.
    EXPECT_FALSE(run("local i = 0; while (true) i++;"));
    done = true;
    watchdog.join();
    EXPECT_EQ(last_error(), "too long");
    EXPECT_EQ(g_report.count, 1);
}

}  // namespace
