// Code generation for one function being compiled: instructions, constants, register
// allocation (named locals below temporaries), captured variables; produces the Proto.
#pragma once

#include "objects.h"
#include "opcodes.h"

#include <string>

namespace sqi {

struct CompileError {
    std::string msg;
    SQInteger line = 0, col = 0;  // 0: where the lexer stands
};

// The b and c fields of an instruction name constants up to kShortK. LoadK, GetName and SetName
// carry a 32-bit index: a constant past the short fields goes through a register loaded by LoadK,
// and the instruction takes its register form.
constexpr SQInteger kShortK = 0xFFFF;
// As many as a bytecode file holds, so that every compiled function can be saved and loaded.
constexpr SQInteger kMaxConsts = kMaxProtoCount;

struct LocalVar {
    Value name;  // null for hidden registers
    uint16_t reg;
    int32_t from_pc;
    bool captured = false;
};

class FnBuilder {
public:
    FnBuilder(Shared *sh, FnBuilder *parent) : sh_(sh), parent_(parent), kmap_(new_table(sh, 0)) {}

    Shared *sh_;
    FnBuilder *parent_;
    Value name, source;
    std::vector<Instr> code;
    std::vector<LineMark> lines;
    std::vector<Value> params;
    std::vector<LocalVar> active;
    std::vector<LocalDesc> finished;
    std::vector<CaptureDesc> captures;
    std::vector<Value> children;
    uint16_t ndefaults = 0;
    bool vararg = false, generator = false;
    SQInteger freereg = 0, maxreg = 1;
    int32_t line = 1, lastline = -1;
    int trydepth = 0;

    int32_t pc() const { return (int32_t)code.size(); }
    int32_t emit(uint8_t op, SQInteger a = 0, SQInteger b = 0, SQInteger c = 0, SQInteger x = 0);
    // An instruction that reports line `at` (a call spread over lines), without a hook event.
    int32_t emit_at_line(int32_t at, uint8_t op, SQInteger a, SQInteger b);
    int32_t emit_s(uint8_t op, SQInteger a, SQInteger s);
    // op a K[k] c (SlotK, SetField); past the short field, rop a R[t] c with R[t] = K[k]
    int32_t emit_kb(uint8_t op, uint8_t rop, SQInteger a, SQInteger k, SQInteger c);
    // op a b K[k], an arithmetic or comparison with a constant operand (x = 1)
    int32_t emit_kc(uint8_t op, SQInteger a, SQInteger b, SQInteger k);
    // a temporary holding K[k]
    SQInteger load_k(SQInteger k);
    void patch_to(int32_t at, int32_t target) { code[(size_t)at].s = target - at - 1; }
    void patch_here(int32_t at) { patch_to(at, pc()); }

    SQInteger alloc();
    SQInteger local_regs() const { return active.empty() ? 0 : active.back().reg + 1; }
    bool is_temp(SQInteger r) const { return r >= local_regs(); }
    void declare(SQInteger reg, const Value &name);  // makes register reg (the top one) a local
    void end_scope(SQInteger nactive);               // forgets locals above nactive
    SQInteger find_local(const Value &name) const;   // register or -1
    SQInteger find_capture(const Value &name);       // capture index or -1, captured through the enclosing functions
    SQInteger capture_index(const Value &name) const;  // a capture this function has already, or -1
    bool captured_from(SQInteger nactive) const;

    SQInteger constant(const Value &v);
    Proto *finish();

private:
    Value kmap_;  // constant -> index
    std::vector<Value> consts_;
};

}  // namespace sqi
