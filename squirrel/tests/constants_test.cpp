// Functions with more constants than an instruction's short operand fields can name: array literals
// of many strings, else-if chains that compare with a string each, and every construct that names a
// constant, after enough others that its own index is past the short fields. The sources are
// generated here.
#include <gtest/gtest.h>
#include <squirrel.h>

#include <string>

#include "buffer.h"
#include "capture.h"

namespace {

// Compiles src, optionally writes the closure and reads it back, and runs it: what it printed, or
// "compile: <message>" / "error: <message>".
std::string run(const std::string &src, bool through_bytecode = false) {
    g_out.clear();
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, capture, capture);
    if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "consts", SQFalse))) {
        g_out = "compile: " + last_error(v);
    } else {
        if (through_bytecode) {
            Buffer b;
            if (SQ_FAILED(sq_writeclosure(v, write_buf, &b))) g_out = "write: " + last_error(v);
            sq_settop(v, 0);
            if (SQ_FAILED(sq_readclosure(v, read_buf, &b))) g_out += "read: " + last_error(v);
        }
        sq_pushroottable(v);
        if (sq_gettop(v) == 2 && SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) g_out += "error: " + last_error(v);
    }
    sq_close(v);
    return g_out;
}

// "w<from>", ..., "w<from + n - 1>", comma-separated: n distinct string constants
std::string words(int from, int n) {
    std::string s;
    s.reserve((size_t)n * 9);
    for (int i = from; i < from + n; i++) {
        if (i > from) s += ',';
        s += "\"w" + std::to_string(i) + '"';
    }
    return s;
}

// An array literal of n strings, read at both ends and the middle.
std::string word_list(int n) {
    return "local a = [" + words(0, n) + "];\nprint(a.len() + \" \" + a[0] + \" \" + a[" + std::to_string(n / 2) +
           "] + \" \" + a[" + std::to_string(n - 1) + "]);\n";
}

// An else-if chain of n branches, each comparing with a string of its own.
std::string dispatch(int n) {
    std::string s = "function h(x) {\n if (x == \"s0\") return 0;\n";
    s.reserve((size_t)n * 32);
    for (int i = 1; i < n; i++) s += " else if (x == \"s" + std::to_string(i) + "\") return " + std::to_string(i) + ";\n";
    return s + " return -1;\n}\nprint(h(\"s0\") + \" \" + h(\"s" + std::to_string(n / 2) + "\") + \" \" + h(\"s" +
           std::to_string(n - 1) + "\") + \" \" + h(\"none\"));\n";
}

TEST(Constants, SeventyThousandStringsInOneArrayLiteral) {
    EXPECT_EQ(run(word_list(70000)), "70000 w0 w35000 w69999");
}

TEST(Constants, SeventyThousandBranchesComparingWithStrings) {
    EXPECT_EQ(run(dispatch(70000)), "0 35000 69999 -1");
}

// A million constants in one function, used by an array literal and by an else-if chain in a loop.
TEST(Constants, AMillionConstants) {
    const int n = 1000000;
    std::string src = "local a = [" + words(0, n) + "];\nlocal out = \"\" + a.len();\n";
    src.reserve((size_t)n * 40);
    src += "foreach (x in [\"w0\", \"w500000\", \"w999999\", \"none\"]) {\n local r = -1;\n if (x == \"w0\") r = 0;\n";
    for (int i = 1; i < n; i++) src += "else if(x==\"w" + std::to_string(i) + "\")r=" + std::to_string(i) + "\n";
    src += " out += \" \" + r + a[r < 0 ? 0 : r];\n}\nprint(out);\n";
    EXPECT_EQ(run(src), "1000000 0w0 500000w500000 999999w999999 -1w0");
}

// Every form that names a constant, in functions whose own constants start past the short fields
// (@PAD@ is an array literal of 70,000 strings, or an empty one). Each line appends to `out`.
const char *const kForms = R"(@PAD@
local out = [];
local t = {alpha = 1, "with space": 2, [3] = "three"};
out.append(t.alpha); out.append(t["with space"]); out.append(t[3]);
t.alpha = 5; out.append(t.alpha);
t.alpha += 2; out.append(t.alpha);
out.append(t.alpha++); out.append(t.alpha);
++t.alpha; out.append(t.alpha);
t["alpha"] -= 10; out.append(t.alpha);
t.beta <- "b"; out.append(t.beta);
gname <- 3; gname += 4; gname++; out.append(gname); out.append(::gname);
::gname = "root"; out.append(gname);
local s = "x"; s += "tail"; out.append(s);
out.append(s == "xtail"); out.append(s != "xtail"); out.append(s < "y"); out.append(s <=> "xtail");
if (s == "xtail") out.append("then"); else out.append("else");
if (s > "zzz") out.append("gt"); else out.append("le");
out.append(s + "!"); out.append("!" + s);
local f = 1.5; out.append(f * 2.5); out.append(f + 10000000000); out.append(10000000000 - 1);
out.append("alpha" in t); out.append(delete t.beta); out.append("beta" in t);
ns <- {inner = {}};
function ns::fn() { return "nsfn"; }
function ns::inner::fn2() { return "inner"; }
out.append(ns.fn() + ns.inner.fn2());
t.m <- function() { return this.alpha; }; out.append(t.m());
class Foo </ tag = "attr" /> { x = "fx"; function m() { return this.x + "m"; } static st = "static" }
class ns.Bar extends Foo { function m() { @PAD@ return base.m() + "bar" + base.x; } }
class ::Baz { y = "by" }
out.append(Foo().m() + " " + ns.Bar().m() + " " + Foo.st + " " + Baz().y + " " + Foo.getattributes(null).tag);
switch (s) { case "nope": out.append(0); break; case "xtail": out.append("sw"); break; }
local res = "";
foreach (v in out) res += v + ",";
print(res);
)";

const char *const kFormsPrint =
    "1,2,three,5,7,7,8,9,-1,b,8,8,root,xtail,true,false,true,0,then,le,xtail!,!xtail,3.75,1e+10,9999999999,true,b,"
    "false,nsfninner,-1,fxm fxmbarfx static by attr,sw,";

std::string forms(bool padded) {
    std::string src = kForms, pad = padded ? "local pad = [" + words(0, 70000) + "];" : "local pad = [];";
    for (size_t at; (at = src.find("@PAD@")) != std::string::npos;) src.replace(at, 5, pad);
    return src;
}

TEST(Constants, EveryFormThatNamesAConstant) {
    EXPECT_EQ(run(forms(false)), kFormsPrint);
    EXPECT_EQ(run(forms(true)), kFormsPrint);
}

TEST(Constants, BytecodeRoundTripOfWideConstants) {
    EXPECT_EQ(run(forms(true), true), kFormsPrint);
    EXPECT_EQ(run(dispatch(70000), true), "0 35000 69999 -1");
    // as many nested functions in one function as constants
    std::string callbacks = "local a = [";
    for (int i = 0; i < 70000; i++) callbacks += "@() " + std::to_string(i) + ",";
    EXPECT_EQ(run(callbacks + "]; print(a.len() + \" \" + a[0]() + \" \" + a[69999]())", true), "70000 0 69999");
}

// A file written before functions could hold more than 60,000 constants: the format is the same, so
// it loads and runs. Its source: local t = {name = "x", n = 1}; t.count <- 2; t.count += 3;
// local r = t.name + t.count + (t.name == "x" ? "!" : "?"); foreach (k in ["n", "count"]) r += t[k];
// if (r > "a") r += 1.5; print(r); return r;
const char *const kOldBytecode =
    "fafa535149310108040404000000000000006d61696e0403000000000000006f6c640100000000000000090000000100"
    "290000003700020002000000000003000100000010000200000003000100030001000000100002000200030001000300"
    "0200000010000200030003000100030003000000090004000200030017000400040003000b0002000300040009000300"
    "020000000900040002000300170003000300040009000400020000001c01040004000100320004000200000000000400"
    "040000003100000001000000000004000500000017000300030004000400040001000000380007000200000000000800"
    "020000003900070008000000000008000300000039000700080000003f0007000500060031000000030000000a000800"
    "02000600170003000300080031000000fbffffff2001040003000600320004000100000017010300030007000d000400"
    "080000000600050000000000060006000300000014000400020000001601030000000000160000000000000009000000"
    "0404000000000000006e616d65040100000000000000780401000000000000006e040500000000000000636f756e7404"
    "0100000000000000210401000000000000003f04010000000000000061020000c03f0405000000000000007072696e74"
    "0100000004040000000000000074686973050000000401000000000000006b160000001f000000060000000401000000"
    "000000007215000000280000000300000004010000000000000074050000002800000002000000040500000000000000"
    "766172677600000000280000000100000004040000000000000074686973000000002800000000000000000000000100"
    "0000000000000100000000000000";

TEST(Constants, BytecodeWrittenBeforeLoads) {
    Buffer b;
    for (const char *h = kOldBytecode; h[0] && h[1]; h += 2)
        b.bytes.push_back((unsigned char)std::stoi(std::string(h, 2), nullptr, 16));
    g_out.clear();
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, capture, capture);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_readclosure(v, read_buf, &b))) << last_error(v);
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_EQ(g_out, "x5!151.5");
    sq_close(v);
}

}  // namespace
