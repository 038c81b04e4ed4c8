// Code generation for one function: emitting, registers, constants, captures, the final Proto.
#include "codegen.h"

namespace sqi {

// Register numbers are stored in 16-bit operand fields and in the uint16 nregs, so this limit
// keeps them below 65536.
static const SQInteger kMaxRegs = 60000;

// Records a LineMark whenever the source line changes, and returns the index of the instruction it
// emitted.
int32_t FnBuilder::emit(uint8_t op, SQInteger a, SQInteger b, SQInteger c, SQInteger x) {
    if (line != lastline) {
        lastline = line;
        // With debug info on, an OP_Line is inserted before the line's first instruction. Both the
        // OP_Line and the real instruction get a mark. The op check keeps an explicitly emitted
        // OP_Line from being doubled.
        if (sh_->debuginfo && op != OP_Line) {
            // a line event for the debug hook, before the line's first instruction
            Instr l{};
            l.op = OP_Line;
            l.u = (uint32_t)line;
            lines.push_back(LineMark{pc(), line});
            code.push_back(l);
        }
        lines.push_back(LineMark{pc(), line});
    }
    Instr i;
    i.op = op;
    // Operands are truncated to their field widths. alloc and constant keep registers and short
    // constants within those widths.
    i.x = (uint8_t)x;
    i.a = (uint16_t)a;
    i.b = (uint16_t)b;
    i.c = (uint16_t)c;
    code.push_back(i);
    return pc() - 1;
}

int32_t FnBuilder::emit_at_line(int32_t at, uint8_t op, SQInteger a, SQInteger b) {
    int32_t i = emit(op, a, b);
    if (at != line) {  // the later mark of a pc wins; what follows is on the current line again
        lines.push_back(LineMark{i, at});
        lines.push_back(LineMark{i + 1, line});
    }
    return i;
}

int32_t FnBuilder::emit_s(uint8_t op, SQInteger a, SQInteger s) {
    int32_t at = emit(op, a);
    // The signed operand is written after emit, which only takes a, b, c and x.
    code[(size_t)at].s = (int32_t)s;
    return at;
}

SQInteger FnBuilder::load_k(SQInteger k) {
    SQInteger t = alloc();
    emit_s(OP_LoadK, t, k);
    return t;
}

int32_t FnBuilder::emit_kb(uint8_t op, uint8_t rop, SQInteger a, SQInteger k, SQInteger c) {
    if (k <= kShortK) return emit(op, a, k, c);
    SQInteger t = load_k(k);
    // Resetting freereg releases the temporary at once, so the register holding K[k] is reused
    // after this one instruction.
    freereg = t;
    return emit(rop, a, t, c);
}

int32_t FnBuilder::emit_kc(uint8_t op, SQInteger a, SQInteger b, SQInteger k) {
    // x = 1 tells the executed instruction, and verify, that c is a constant index. x = 0 makes c
    // a register.
    if (k <= kShortK) return emit(op, a, b, k, 1);
    SQInteger t = load_k(k);
    freereg = t;
    return emit(op, a, b, t, 0);
}

// maxreg keeps the high-water mark of allocated registers and becomes the function's nregs in
// finish.
SQInteger FnBuilder::alloc() {
    SQInteger r = freereg++;
    if (freereg > kMaxRegs) throw CompileError{"too many locals or temporaries"};
    if (freereg > maxreg) maxreg = freereg;
    return r;
}

void FnBuilder::declare(SQInteger reg, const Value &nm) {
    LocalVar v;
    v.name = nm;
    v.reg = (uint16_t)reg;
    v.from_pc = pc();
    active.push_back(v);
    // Makes sure later allocations start above this local.
    if (freereg <= reg) freereg = reg + 1;
}

void FnBuilder::end_scope(SQInteger nactive) {
    while ((SQInteger)active.size() > nactive) {
        LocalVar &v = active.back();
        // Hidden registers, which have null names, leave no debug record. to_pc is the last
        // instruction emitted so far. Popping in order leaves freereg at the lowest register
        // freed.
        if (!v.name.is_null()) finished.push_back(LocalDesc{v.name, v.from_pc, pc() - 1, v.reg});
        freereg = v.reg;
        active.pop_back();
    }
}

SQInteger FnBuilder::find_local(const Value &nm) const {
    // The search runs from the newest local down, so an inner declaration shadows an outer one
    // with the same name.
    for (SQInteger i = (SQInteger)active.size() - 1; i >= 0; i--)
        if (active[(size_t)i].name.same(nm)) return i;
    return -1;
}

// Outwards to the nearest function that has the name as a local or a capture, then inwards adding
// a capture to each function between: a loop, as functions nest as deep as the source does.
SQInteger FnBuilder::find_capture(const Value &nm) {
    SQInteger idx = capture_index(nm);
    bool from_register = false;
    // For example, g inside f inside h, where g uses a local of h: both g and f lack a capture, so
    // lacking is 2.
    int lacking = 0;  // functions from this one outwards that need a new capture
    for (FnBuilder *f = this; idx < 0;) {
        lacking++;
        if (!(f = f->parent_)) return -1;
        SQInteger l = f->find_local(nm);
        if (l >= 0) {
            f->active[(size_t)l].captured = true;
            idx = f->active[(size_t)l].reg;
            from_register = true;
        } else {
            idx = f->capture_index(nm);
        }
    }
    std::vector<FnBuilder *> chain;
    // Walks out again to collect this function and the ancestors that lack the capture. The chain
    // is then visited outermost first, so each inner capture refers to the index added just before
    // it.
    for (FnBuilder *f = this; (int)chain.size() < lacking; f = f->parent_) chain.push_back(f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->captures.push_back(CaptureDesc{nm, (uint16_t)idx, from_register});
        idx = (SQInteger)(*it)->captures.size() - 1;
        // Only the outermost new capture reads a register. Each inner one reads its parent's
        // capture.
        from_register = false;
    }
    return idx;
}

SQInteger FnBuilder::capture_index(const Value &nm) const {
    for (size_t i = 0; i < captures.size(); i++)
        if (captures[i].name.same(nm)) return (SQInteger)i;
    return -1;
}

bool FnBuilder::captured_from(SQInteger nactive) const {
    for (size_t i = (size_t)nactive; i < active.size(); i++)
        if (active[i].captured) return true;
    return false;
}

SQInteger FnBuilder::constant(const Value &v) {
    // Only strings, numbers and booleans are deduplicated through kmap_. Any other value gets a
    // new slot on every call.
    bool keyable = v.is(Tag::Str) || v.is_number() || v.is(Tag::Bool);
    if (keyable) {
        Table::Slot *s = kmap_.table()->find(v);
        if (s) return s->val.i();
    }
    SQInteger n = (SQInteger)consts_.size();
    if (n >= kMaxConsts) throw CompileError{"too many constants"};
    consts_.push_back(v);
    if (keyable) kmap_.table()->insert(v, Value::integer(n));
    return n;
}

Proto *FnBuilder::finish() {
    Proto *p = new Proto();
    p->code = std::move(code);
    p->consts = std::move(consts_);
    p->children = std::move(children);
    p->locals = std::move(finished);
    p->captures = std::move(captures);
    p->lines = std::move(lines);
    p->param_names = std::move(params);
    p->name = name;
    p->source = source;
    p->nparams = (uint16_t)p->param_names.size();
    p->ndefaults = ndefaults;
    // maxreg starts at 1, so every function reserves at least one register.
    p->nregs = (uint16_t)maxreg;
    p->vararg = vararg;
    p->generator = generator;
    return p;
}

}  // namespace sqi
