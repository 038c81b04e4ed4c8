// The standard libraries as scripts and hosts use them: a VM with all five registered runs small
// scripts, and the C helpers are called directly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"
#include "stdutil.h"

namespace {

// Collects everything a VM prints, with normal output kept apart from error output. It is reached
// through the VM's foreign pointer.
struct Output {
    std::string out, err;
};

void printOut(HSQUIRRELVM v, const SQChar *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The foreign pointer is the Output set in SetUp, so each print call appends to the fixture's
    // current buffers.
    static_cast<Output *>(sq_getforeignptr(v))->out += sqstd::vformat(fmt, args);
    va_end(args);
}

void printErr(HSQUIRRELVM v, const SQChar *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    static_cast<Output *>(sq_getforeignptr(v))->err += sqstd::vformat(fmt, args);
    va_end(args);
}

class Libraries : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps the directory separate from that of other test processes running at
        // the same time. TearDown removes it with everything inside.
        dir_ = std::filesystem::temp_directory_path() / ("sqstd_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        v_ = sq_open(1024);
        // The foreign pointer has to be set before any print can happen, because printOut and
        // printErr dereference it unchecked.
        sq_setforeignptr(v_, &output_);
        sq_setprintfunc(v_, printOut, printErr);
        // Registration writes into the table on top of the stack. Pushing the root table makes the
        // libraries global, and the pop restores the stack.
        sq_pushroottable(v_);
        sqstd_register_bloblib(v_);
        sqstd_register_iolib(v_);
        sqstd_register_mathlib(v_);
        sqstd_register_stringlib(v_);
        sqstd_register_systemlib(v_);
        sq_pop(v_, 1);
        // The handlers route compiler errors and runtime call-stack dumps to printErr.
        // CallStackDump and LoadingScripts read that output.
        sqstd_seterrorhandlers(v_);
    }
    void TearDown() override {
        sq_close(v_);
        std::filesystem::remove_all(dir_);
    }

    // Runs source as a script named name; what it printed, or "error <message>" when it threw.
    std::string run(const std::string &source, const char *name = "test.nut") {
        // Output is reset on every run, so each result holds only this script's prints.
        output_ = Output{};
        SQInteger top = sq_gettop(v_);
        // raiseerror is SQTrue, so the compiler error handler has already written the message to
        // err. That text is returned after the stack is restored.
        if (SQ_FAILED(sq_compilebuffer(v_, source.data(), static_cast<SQInteger>(source.size()), name, SQTrue))) {
            sq_settop(v_, top);
            return "compile error: " + output_.err;
        }
        sq_pushroottable(v_);
        // The root table is the single argument and becomes the script's this. No return value is
        // kept, and raiseerror lets the runtime handler dump the call stack.
        bool ok = SQ_SUCCEEDED(sq_call(v_, 1, SQFalse, SQTrue));
        std::string result = output_.out;
        if (!ok) {
            sq_getlasterror(v_);
            const SQChar *e = "?";
            // A thrown value that is not a string leaves e at "?".
            sq_getstring(v_, -1, &e);
            result = std::string("error ") + e;
        }
        // Restoring the saved top drops the closure, the root table and any error value, so the
        // next run starts from the same stack.
        sq_settop(v_, top);
        return result;
    }

    // Every file a test makes lives in the per-process directory, so TearDown cleans it up.
    std::string path(const char *name) const { return (dir_ / name).string(); }

    HSQUIRRELVM v_ = nullptr;
    Output output_;
    std::filesystem::path dir_;
};

struct Case {
    const char *script, *expected;
};

TEST_F(Libraries, ScriptResults) {
    // Some rows carry worked numbers. writen(70000, 's') keeps the low 16 bits, 70000 - 65536 =
    // 4464, and 200 read back as a signed byte is -56. writeblob(b) at position 32 ends at 32 + 64
    // = 96. date(-1, 'u') is one second before the epoch: a Wednesday (wday 3) on day 364 of a
    // 0-based year. system("exit 3") returns the 768 wait status.
    const Case cases[] = {
        // Fixed defects of older libraries: 64-bit abs, sign-extended castf2i, real resize.
        {"print(abs(3000000000) + \" \" + abs(-2147483648));", "3000000000 2147483648"},
        {"print(castf2i(1.0) + \" \" + castf2i(-1.0) + \" \" + casti2f(castf2i(2.5)));",
         "1065353216 -1082130432 2.5"},
        {"local b = blob(2); b.resize(5); print(b.len() + \" \" + b[4]); b.seek(5); b.resize(1); print(\" \" + b.tell());",
         "5 0 1"},
        {"try { blob(2).resize(-1); } catch (e) print(e);", "cannot resize blob to a negative size"},
        {"print(escape(\"\\x80\\xff\\x01\") + \" \" + escape(\"\"));", "\\x80\\xff\\x01 "},
        {"print(swap2(0xff) + \" \" + swap2(-1) + \" \" + swap4(0x80) + \" \" + swapfloat(swapfloat(1.5)));",
         "65280 65535 2147483648 1.5"},
        {"local b = blob(); b.writen(1.0, 'f'); print(b[0] + \",\" + b[1] + \",\" + b[2] + \",\" + b[3]);", "0,0,128,63"},
        {"local b = blob(); b.writen(70000, 's'); b.writen(200, 'c'); b.seek(0); print(b.readn('s') + \" \" + b.readn('c'));",
         "4464 -56"},
        {"local b = blob(3); try { b.seek(0); b.readn('i'); } catch (e) print(e + \" \" + b.tell());", "io error 3"},
        {"local b = blob(); b.writen(1, 'b'); local c = clone b; c[0] = 9; print(b[0] + \" \" + c[0] + \" \" + (b == c));",
         "1 9 false"},
        {"try { blob(1).writeblob(stdout); } catch (e) print(e);", "invalid parameter"},
        // A blob written into itself writes the bytes it held when called, wherever it stands.
        {"foreach (at in [0, 1, 32, 64]) { local b = blob(64); for (local i = 0; i < 64; i++) b[i] = i;"
         "  b.seek(at); local n = b.writeblob(b), same = true;"
         "  for (local i = 0; i < 64; i++) same = same && b[at + i] == i;"
         "  for (local i = 0; i < at; i++) same = same && b[i] == i;"
         "  print(n + \" \" + b.len() + \" \" + b.tell() + \" \" + same + \"; \"); }",
         "64 64 64 true; 64 65 65 true; 64 96 96 true; 64 128 128 true; "},
        {"local b = blob(1); try { b.foo; } catch (e) print(e + \" \" + typeof b[\"len\"]);",
         "the index 'foo' does not exist function"},
        {"local b = blob(1); b[0] = 300; b[0.5] = b[0] - 45; print(b[0]); try { b[0] = \"x\"; } catch (e) print(\" \" + e);",
         "255 parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
        {"try { stream.len.call(regexp(\"a\")); } catch (e) print(e);", "invalid type tag"},
        {"print(typeof blob(1) + \" \" + (blob(1) instanceof stream) + \" \" + typeof regexp(\"a\"));",
         "blob true regexp"},
        // format and printf.
        {"printf(\"%s=%d\", \"x\", 5);", "x=5"},
        {"try { format(\"%d\", {}); } catch (e) print(e);", "integer expected for the specified format"},
        {"print(format(\"a\\x00b%d\", 1).len());", "4"},
        // Strings.
        {"print(split(\",a,\", \",\").len() + \" \" + split(\",,\", \",\", true).len() + \" \" + split(\"a,\", \",\").len());",
         "2 0 1"},
        {"try { split(\"a\", \"\"); } catch (e) print(e);", "empty separators string"},
        {"try { split(\"a,b\", \",\", 1); } catch (e) print(e);",
         "parameter 3 has an invalid type 'integer' ; expected: 'bool'"},
        {"print(\"[\" + strip(\" \\t\\n\\v\\f\\r\") + \"][\" + rstrip(\"\\xa0x\\xa0\") + \"]\");", "[][\xa0x\xa0]"},
        {"print(startswith(\"\", \"\") + \" \" + endswith(\"ab\", \"abc\"));", "true false"},
        // Regular expressions.
        {"try { regexp(\"(a\"); } catch (e) print(e);", "expected paren"},
        {"local r = regexp(\"o\"); local m = r.search(\"foo boo\", 3); print(m.begin + \",\" + m.end);", "5,6"},
        {"local r = regexp(\"a\"); print(r.search(\"a\", -1) + \" \" + r.search(\"a\", 1) + \" \" + r.capture(\"\"));",
         "null null null"},
        {"try { regexp(\"a\").search(\"x\", \"y\"); } catch (e) print(e);",
         "parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
        {"local p = \"\", t = \"\"; for (local i = 0; i < 3000; i++) { p += \"a+\"; t += \"a\"; } "
         "try { regexp(p + \"b\").search(t); } catch (e) print(e);",
         "the regular expression is too complex for the subject"},
        // Math and system.
        {"print(typeof floor(2) + \" \" + ceil(5) + \" \" + fabs(-5) + \" \" + pow(0, 0));", "float 5 5 1"},
        {"try { rand(5); } catch (e) print(e);", "wrong number of parameters"},
        {"try { sin(true); } catch (e) print(e);", "parameter 1 has an invalid type 'bool' ; expected: 'integer|float'"},
        {"srand(42); print(rand() + \" \" + rand());", "71876166 708592740"},
        {"local d = date(-1, 'u'); print(d.year + \"-\" + d.month + \"-\" + d.day + \" \" + d.hour + \" \" + d.wday + \" \" + d.yday);",
         "1969-11-31 23 3 364"},
        {"try { date(0, \"u\"); } catch (e) print(e);",
         "parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
        {"print(date(0, 'u', 99).year + \" \" + typeof clock(1));", "1970 float"},
        {"print(system(\"exit 3\") + \" \" + getenv(\"\"));", "768 null"},
    };
    // All rows share one VM in order, so state such as the random seed carries from one row to the
    // next.
    for (const Case &c : cases) EXPECT_EQ(run(c.script), c.expected) << c.script;
}

TEST_F(Libraries, FilesAndErrors) {
    std::string file = path("data.bin");
    std::string dirPath = dir_.string();
    // Each script is prefixed with locals holding the data file and directory paths, and the
    // quoting assumes those paths contain no quote characters.
    const std::string setup = "local name = \"" + file + "\"; local dir = \"" + dirPath + "\";\n";
    // The rows depend on their order. The first writes the 4-byte data.bin that the later rows
    // read, which is why len() is 4, seek(10) past the end still succeeds with tell() at 10, and
    // readblob(1000) returns only 4 bytes.
    const Case cases[] = {
        {"local f = file(name, \"wb\"); f.writen(7, 'i'); f.close(); f.close(); "
         "try { f.len(); } catch (e) print(e);",
         "the stream is invalid"},
        {"local f = file(name, \"rb\"); print(f.len() + \" \" + f.seek(10) + \" \" + f.tell() + \" \" + f.eos() + \" \" + f.seek(-1));",
         "4 0 10 null -1"},
        {"local f = file(name, \"rb\"); try { f.writen(1, 'i'); } catch (e) print(e);", "io error"},
        {"local f = file(name, \"rb\"); local b = f.readblob(1000); print(b.len()); try { f.readblob(1); } catch (e) print(\" \" + e);",
         "4 no data left to read"},
        {"try { file(dir, \"r\"); } catch (e) print(e);", "cannot open file"},
        {"try { file(dir, \"w\"); } catch (e) print(e);", "cannot open file"},
        {"try { file(name, \"\"); } catch (e) print(e);", "cannot open file"},
        {"try { file(5, \"r\"); } catch (e) print(e);", "wrong parameter"},
        {"try { file(name); } catch (e) print(e);", "wrong number of parameters"},
        {"try { file(name, \"rb\").resize(1); } catch (e) print(e);", "the index 'resize' does not exist"},
        {"try { dofile(dir); } catch (e) print(e);", "cannot open the file"},
        {"try { loadfile(name + \".missing\"); } catch (e) print(e);", "cannot open the file"},
        {"try { remove(dir); } catch (e) print(e);", "remove() failed"},
        {"try { rename(name + \".missing\", name + \".x\"); } catch (e) print(e);", "rename() failed"},
    };
    for (const Case &c : cases) EXPECT_EQ(run(setup + c.script), c.expected) << c.script;

    // A FIFO is not a regular file: refused at once rather than waiting for a writer.
    std::string fifo = path("fifo");
    // 0600 limits the FIFO to its owner; it only needs to exist so that opening it can be refused.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(run("try { file(\"" + fifo + "\", \"r\"); } catch (e) print(e);"), "cannot open file");
    EXPECT_EQ(run("try { dofile(\"" + fifo + "\"); } catch (e) print(e);"), "cannot open the file");
}

TEST_F(Libraries, LoadingScripts) {
    std::string script = path("s.nut");
    // The script starts with a UTF-8 byte order mark and a #! line, which the loader must skip.
    // Its value packs vargv.len() * 10 plus 1 when this is the root table, so dofile gives 1 and a
    // call with three arguments gives 31.
    std::ofstream(script) << "\xEF\xBB\xBF#!/usr/bin/sq\nreturn vargv.len() * 10 + (this == getroottable() ? 1 : 0);\n";
    std::string bad = path("bad.nut");
    std::ofstream(bad) << "local = 1;";
    std::string empty = path("empty.nut");
    // An empty file still loads, and running it returns null.
    std::ofstream(empty) << "";
    const std::string setup =
        "local s = \"" + script + "\", bad = \"" + bad + "\", empty = \"" + empty + "\", code = \"" + path("c.cnut") + "\";\n";
    const Case cases[] = {
        {"print(dofile(s));", "1"},
        {"print(loadfile(s)(1, 2, 3));", "31"},
        {"print(dofile(empty));", "null"},
        {"try { dofile(bad); } catch (e) print(e);", "expected 'IDENTIFIER'"},
        {"try { dofile(bad, 1); } catch (e) print(e);", "parameter 2 has an invalid type 'integer' ; expected: 'bool'"},
        {"try { writeclosuretofile(code, print); } catch (e) print(e);",
         "wrong argument type, expected 'function' got 'function'"},
    };
    for (const Case &c : cases) EXPECT_EQ(run(setup + c.script), c.expected) << c.script;

    // With raiseerror the compiler handler reports the error first.
    run(setup + "try { dofile(bad, true); } catch (e) {}");
    // rfind with position 0 checks that err starts with the file name and line, meaning the
    // compiler handler printed before the exception reached the script.
    EXPECT_EQ(output_.err.rfind(bad + " line = (1) column = (", 0), 0u) << output_.err;
    EXPECT_NE(output_.err.find(") : error expected 'IDENTIFIER'\n"), std::string::npos) << output_.err;
}

TEST_F(Libraries, BytecodeFiles) {
    std::string code = path("code.cnut");
    const std::string setup = "local code = \"" + code + "\";\n";
    // The function returns 40 + 2 * vargv.len(). Loaded back from bytecode it gives 40 with no
    // arguments and 46 with three, which shows vargv survives serialization.
    const Case cases[] = {
        {"writeclosuretofile(code, function(...) { return 40 + vargv.len() * 2; }); "
         "print(dofile(code) + \" \" + loadfile(code)(1, 2, 3));",
         "40 46"},
        {"local x = 1; try { writeclosuretofile(code, function() { return x; }); } catch (e) print(e);",
         "a closure with free variables bound cannot be serialized"},
    };
    for (const Case &c : cases) EXPECT_EQ(run(setup + c.script), c.expected) << c.script;
}

TEST_F(Libraries, CallStackDump) {
    const char *script =
        "local tbl = {a=1};\n"
        "function inner(x, y) {\n"
        "  local z = [1,2];\n"
        "  local s = \"str\";\n"
        "  local f = 1.5;\n"
        "  local n = null;\n"
        "  local b = true;\n"
        "  local t = tbl;\n"
        "  local inst = blob(1);\n"
        "  local big = 1 << 40;\n"
        "  throw \"boom\";\n"
        "}\n"
        "function outer() { local q = 5; inner(1, \"two\"); }\n"
        "outer();\n";
    EXPECT_EQ(run(script, "err.nut"), "error boom");
    // Frames are listed innermost first, followed by locals frame by frame from inner to main,
    // with parameters and this after each frame's declared locals. 1 << 40 prints in full as
    // 1099511627776, which shows 64-bit integers are kept.
    EXPECT_EQ(output_.err,
              "\nAN ERROR HAS OCCURRED [boom]\n"
              "\nCALLSTACK\n"
              "*FUNCTION [inner()] err.nut line [11]\n"
              "*FUNCTION [outer()] err.nut line [13]\n"
              "*FUNCTION [main()] err.nut line [14]\n"
              "\nLOCALS\n"
              "[tbl] TABLE\n"
              "[big] 1099511627776\n"
              "[inst] INSTANCE\n"
              "[t] TABLE\n"
              "[b] true\n"
              "[n] NULL\n"
              "[f] 1.5\n"
              "[s] \"str\"\n"
              "[z] ARRAY\n"
              "[y] \"two\"\n"
              "[x] 1\n"
              "[this] TABLE\n"
              "[q] 5\n"
              "[this] TABLE\n"
              "[tbl] TABLE\n"
              "[vargv] ARRAY\n"
              "[this] TABLE\n");

    // A thrown value that is not a string is reported as [unknown].
    run("throw 42;");
    EXPECT_EQ(output_.err.rfind("\nAN ERROR HAS OCCURRED [unknown]\n", 0), 0u);

    output_ = Output{};
    // With no script frame active, only the two headings are printed.
    sqstd_printcallstack(v_);  // from the host, outside any call
    EXPECT_EQ(output_.err, "\nCALLSTACK\n\nLOCALS\n");
}

// A runaway recursion: the dump keeps the 20 innermost and the 10 outermost frames.
TEST_F(Libraries, CallStackDumpOfADeepStackIsShort) {
    const char *script =
        "function down(n) { local k = n; if (n == 0) throw \"deep\"; down(n - 1); }\n"
        "down(500);\n";
    // down(500) down to down(0) makes 501 frames, plus main for 502. Keeping the 20 innermost and
    // 10 outermost shows 30, so 29 down frames and main appear, and 502 - 30 = 472 are left out.
    EXPECT_EQ(run(script, "deep.nut"), "error deep");
    const std::string &out = output_.err;
    auto count = [&](const std::string &text) {
        size_t n = 0;
        // The search resumes one character past each hit, so overlapping occurrences would also be
        // counted.
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    };
    // 501 frames of down() and main(): 20 + 10 shown.
    EXPECT_EQ(count("*FUNCTION [down()] deep.nut line [1]\n"), 29u) << out;
    EXPECT_EQ(count("*FUNCTION [main()] deep.nut line [2]\n"), 1u) << out;
    EXPECT_NE(out.find("*FUNCTION [down()] deep.nut line [1]\n*... 472 frames left out ...\n"), std::string::npos)
        << out;
    // Only down frames have a local named k, so its 29 copies match the 29 down frames shown.
    EXPECT_EQ(count("[k] "), 29u) << out;
    EXPECT_EQ(count("... locals of 472 frames left out ...\n"), 1u) << out;
}

TEST_F(Libraries, CHelpers) {
    SQInteger top = sq_gettop(v_);

    // Blobs made from C are ordinary script blobs.
    auto *bytes = static_cast<unsigned char *>(sqstd_createblob(v_, 3));
    // sqstd_createblob pushes the blob and returns its byte buffer. getblob must return that same
    // pointer, and a non-blob gives a size of -1 and a failed getblob.
    ASSERT_NE(bytes, nullptr);
    bytes[0] = 7;
    EXPECT_EQ(sqstd_getblobsize(v_, -1), 3);
    SQUserPointer p = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_getblob(v_, -1, &p)));
    EXPECT_EQ(p, bytes);
    sq_pushinteger(v_, 1);
    EXPECT_EQ(sqstd_getblobsize(v_, -1), -1);
    EXPECT_TRUE(SQ_FAILED(sqstd_getblob(v_, -1, &p)));
    sq_settop(v_, top);

    // sqstd_format reads exactly the values above the format string.
    sq_pushstring(v_, "%s-%d", -1);
    sq_pushstring(v_, "n", -1);
    sq_pushinteger(v_, 4);
    SQChar *text = nullptr;
    SQInteger len = 0;
    // The format string sits at top + 1 and only the two values pushed above it are consumed. In
    // the next case "%d %d" has just one value above it, so formatting fails.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(v_, top + 1, &len, &text)));
    EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "n-4");
    sq_settop(v_, top);
    sq_pushstring(v_, "%d %d", -1);
    sq_pushinteger(v_, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_format(v_, -2, &len, &text)));
    sq_settop(v_, top);

    // sqstd_dofile keeps this on the stack and succeeds with a non-negative value.
    std::string script = path("r.nut");
    std::ofstream(script) << "return 5;";
    sq_pushroottable(v_);
    // The root table pushed before the call stays as this, and retval SQTrue pushes the result
    // above it, so the top grows by exactly two.
    SQRESULT r = sqstd_dofile(v_, script.c_str(), SQTrue, SQFalse);
    EXPECT_TRUE(SQ_SUCCEEDED(r));
    SQInteger value = 0;
    sq_getinteger(v_, -1, &value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(sq_gettype(v_, -2), OT_TABLE);
    EXPECT_EQ(sq_gettop(v_), top + 2);
    sq_settop(v_, top);
    // A failed load leaves the stack exactly as it was.
    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v_, path("none.nut").c_str(), SQFalse)));
    EXPECT_EQ(sq_gettop(v_), top);

    // Files made from C streams.
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    // SQTrue hands f to the new file instance. Popping the instance at the end closes it, so the
    // test never calls fclose.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_createfile(v_, f, SQTrue)));
    SQFILE got = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_getfile(v_, -1, &got)));
    EXPECT_EQ(got, f);
    // sqstd_fwrite takes a non-const buffer, hence the cast on the literal; it only reads it.
    EXPECT_EQ(sqstd_fwrite(const_cast<char *>("abc"), 1, 3, got), 3);
    EXPECT_EQ(sqstd_fseek(got, 1, SQ_SEEK_SET), 0);
    EXPECT_EQ(sqstd_ftell(got), 1);
    EXPECT_EQ(sqstd_fseek(got, 0, SQ_SEEK_END), 0);
    EXPECT_EQ(sqstd_ftell(got), 3);
    sq_settop(v_, top);  // the instance owns f and closes it
}

} // namespace
