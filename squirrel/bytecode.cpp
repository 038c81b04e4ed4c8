// Compiled functions as bytes: sq_writeclosure / sq_readclosure in our own format (tag 0xFAFA,
// then "SQI1" and the sizes of char, integer and float). Loaded code is verified before use, so
// a damaged or hostile file is an error, never a wild register or constant index.
#include "opcodes.h"
#include "stack.h"
#include "thread.h"

#include <string>

using namespace sqi;

namespace {

// Each serialized value starts with one of these tag bytes. Writer::value and Reader::value switch
// on the same numbers, so their order is part of the file format.
enum : uint8_t { V_NULL, V_INT, V_FLOAT, V_BOOL, V_STR };

// Functions nest as deep as the compiler allowed on its thread; each level is a frame here too.
struct Writer {
    SQWRITEFUNC fn;
    SQUserPointer up;
    // sq_writeclosure chooses its error from these flags. deep means the nesting ran out of stack,
    // and large means a count above kMaxProtoCount. Otherwise a false ok means a write failed, and
    // a true ok means a value of a kind the format has no tag for.
    bool ok = true, deep = false, large = false;
    StackGuard stack{};
    // After the first short write, ok stays false and every later write is skipped, so proto can
    // keep emitting and check ok once at the end. A zero-length write, such as an empty string or
    // empty code, never calls fn.
    void bytes(const void *p, SQInteger n) {
        if (ok && n > 0 && fn(up, (SQUserPointer)p, n) != n) ok = false;
    }
    // Integers go out in host byte order at fixed widths. The header records the sizes of char,
    // integer and float, but not byte order.
    void u8(uint8_t x) { bytes(&x, 1); }
    void u32(uint32_t x) { bytes(&x, 4); }
    void i64(int64_t x) { bytes(&x, 8); }
    // Returns false only for tags outside the five handled here. A failed write still returns true
    // and is reported through ok.
    bool value(const Value &v) {
        switch (v.tag()) {
        case Tag::Null: u8(V_NULL); return true;
        case Tag::Int: u8(V_INT); i64(v.i()); return true;
        case Tag::Float: { u8(V_FLOAT); float f = v.f(); bytes(&f, 4); return true; }
        case Tag::Bool: u8(V_BOOL); u8(v.b()); return true;
        // A string is its 8-byte length followed by its raw bytes, with no terminator. The reader
        // refuses lengths above 1 << 30.
        case Tag::Str: u8(V_STR); i64(v.str()->len); bytes(v.str()->data, v.str()->len); return true;
        default: return false;
        }
    }
    // Writes one function in the exact field order Reader::proto reads, then recurses into
    // children. The StackGuard turns deep nesting into the deep error instead of a native stack
    // overflow.
    bool proto(const Proto *p) {
        if (stack.exhausted()) {
            deep = true;
            return false;
        }
        // All seven counts are checked before any byte of this function is written. Reader::count
        // rejects anything above kMaxProtoCount, so a file that writes without error can also be
        // read.
        for (size_t n : {p->code.size(), p->consts.size(), p->param_names.size(), p->locals.size(),
                         p->captures.size(), p->lines.size(), p->children.size()})
            if (n > kMaxProtoCount) {
                large = true;
                return false;
            }
        if (!value(p->name) || !value(p->source)) return false;
        u32(p->nparams); u32(p->ndefaults); u32(p->nregs); u8(p->vararg); u8(p->generator);
        u32((uint32_t)p->code.size());
        // Instructions are copied as raw Instr bytes, so the in-memory layout of Instr is part of
        // the format.
        bytes(p->code.data(), (SQInteger)(p->code.size() * sizeof(Instr)));
        u32((uint32_t)p->consts.size());
        for (const Value &k : p->consts)
            if (!value(k)) return false;
        u32((uint32_t)p->param_names.size());
        for (const Value &k : p->param_names)
            if (!value(k)) return false;
        u32((uint32_t)p->locals.size());
        for (const LocalDesc &l : p->locals) {
            if (!value(l.name)) return false;
            u32((uint32_t)l.from_pc); u32((uint32_t)l.to_pc); u32(l.reg);
        }
        u32((uint32_t)p->captures.size());
        for (const CaptureDesc &c : p->captures) {
            if (!value(c.name)) return false;
            u32(c.index); u8(c.from_register);
        }
        u32((uint32_t)p->lines.size());
        for (const LineMark &m : p->lines) { u32((uint32_t)m.pc); u32((uint32_t)m.line); }
        u32((uint32_t)p->children.size());
        // Children come after this function's registers and captures. Reader::proto checks each
        // child's captures against exactly those parent fields, which are already read at that
        // point.
        for (const Value &c : p->children)
            if (!proto(c.proto())) return false;
        // Returns ok so that a write that failed earlier still fails the whole call.
        return ok;
    }
};

// Mirrors Writer field for field. v supplies the shared string table that read strings are
// interned into.
struct Reader {
    SQVM *v;
    SQREADFUNC fn;
    SQUserPointer up;
    bool ok = true, deep = false;
    StackGuard stack{};
    // Returns ok. After the first short read, every later read fails, and u8, u32 and i64 yield 0
    // because x starts at zero.
    bool bytes(void *p, SQInteger n) {
        if (ok && n > 0 && fn(up, p, n) != n) ok = false;
        return ok;
    }
    uint8_t u8() { uint8_t x = 0; bytes(&x, 1); return x; }
    uint32_t u32() { uint32_t x = 0; bytes(&x, 4); return x; }
    int64_t i64() { int64_t x = 0; bytes(&x, 8); return x; }
    // An unknown tag byte fails. Returning ok rather than true makes a truncated payload fail as
    // well.
    bool value(Value &out) {
        switch (u8()) {
        case V_NULL: out.clear(); return ok;
        case V_INT: out = Value::integer(i64()); return ok;
        case V_FLOAT: { float f = 0; bytes(&f, 4); out = Value::real(f); return ok; }
        case V_BOOL: out = Value::boolean(u8() != 0); return ok;
        case V_STR: {
            int64_t n = i64();
            // The length is bounded before anything is allocated. For example, a stored length of
            // 2^31 or −1 fails here without reserving memory.
            if (!ok || n < 0 || n > (1 << 30)) return ok = false;
            std::string s((size_t)n, '\0');
            if (!bytes(s.data(), n)) return false;
            // The string is interned through the VM's shared string table rather than kept as the
            // local buffer.
            out = str(v->sh, s.data(), n);
            return true;
        }
        default: return ok = false;
        }
    }
    // counts are bounded so a corrupt file cannot ask for absurd allocations
    bool count(uint32_t &n) {
        n = u32();
        return ok && n <= kMaxProtoCount;
    }
    // Returns the new function, or a null Value on any failure. keep holds the Proto throughout,
    // so every early return releases the partly built function. parent is null only for the main
    // function.
    Value proto(const Proto *parent) {
        if (stack.exhausted()) {
            deep = true;
            return Value();
        }
        Value keep(new Proto());
        Proto *p = keep.proto();
        uint32_t n;
        if (!value(p->name) || !value(p->source)) return Value();
        // These are stored as u32 but narrowed to their 16-bit fields here.
        p->nparams = (uint16_t)u32(); p->ndefaults = (uint16_t)u32(); p->nregs = (uint16_t)u32();
        p->vararg = u8() != 0; p->generator = u8() != 0;
        if (!count(n)) return Value();
        // n has passed count, so n * sizeof(Instr) stays small and the raw read fills exactly the
        // resized vector.
        p->code.resize(n);
        if (!bytes(p->code.data(), (SQInteger)(n * sizeof(Instr)))) return Value();
        if (!count(n)) return Value();
        p->consts.resize(n);
        for (Value &k : p->consts) if (!value(k)) return Value();
        if (!count(n)) return Value();
        p->param_names.resize(n);
        // Parameter names must be strings, not just any value.
        for (Value &k : p->param_names) if (!value(k) || !k.is(Tag::Str)) return Value();
        if (!count(n)) return Value();
        p->locals.resize(n);
        for (LocalDesc &l : p->locals) {
            if (!value(l.name) || !l.name.is(Tag::Str)) return Value();
            l.from_pc = (int32_t)u32(); l.to_pc = (int32_t)u32(); l.reg = (uint16_t)u32();
            // nregs is read before the locals, so every local's register is checked against it
            // here.
            if (l.reg >= p->nregs) return Value();
        }
        if (!count(n)) return Value();
        p->captures.resize(n);
        for (CaptureDesc &c : p->captures) {
            if (!value(c.name) || !c.name.is(Tag::Str)) return Value();
            c.index = (uint16_t)u32(); c.from_register = u8() != 0;
            if (!parent) return Value();  // the main function captures nothing
            // A capture taken from a register indexes the parent's registers; otherwise it indexes
            // the parent's own captures. This is the shape FnBuilder::find_capture builds. For
            // example, with parent nregs 4, a register capture with index 4 is rejected.
            if (c.from_register ? c.index >= parent->nregs : c.index >= parent->captures.size()) return Value();
        }
        if (!count(n)) return Value();
        p->lines.resize(n);
        for (LineMark &m : p->lines) { m.pc = (int32_t)u32(); m.line = (int32_t)u32(); }
        if (!count(n)) return Value();
        // Each child is read with this function as its parent. A successful read never returns
        // null, so null here always means failure.
        for (uint32_t k = 0; k < n; k++) {
            Value c = proto(p);
            if (c.is_null()) return Value();
            p->children.push_back(c);
        }
        // Verification runs after the children are attached, because MakeClosure checks operands
        // against a child's ndefaults.
        if (!ok || !verify(p)) return Value();
        return keep;
    }
    // Checks every instruction for three things: register operands lie below nregs, constant
    // indices lie below the constant count, and jump targets fall inside the code. Any opcode not
    // listed fails.
    static bool verify(const Proto *p) {
        SQInteger nr = p->nregs, nk = (SQInteger)p->consts.size(), n = (SQInteger)p->code.size();
        // The last instruction must be Ret, so execution cannot run off the end. For example,
        // nparams 2 with vararg needs 3 registers, so nregs 2 is rejected.
        if (n == 0 || p->code.back().op != OP_Ret || p->nparams < 1 || p->nparams + (p->vararg ? 1 : 0) > nr) return false;
        if (p->ndefaults > p->nparams) return false;
        // reg(r, span) requires registers r through r + span − 1 to exist. For example, with nr =
        // 5, reg(4) passes and reg(4, 2) fails.
        auto reg = [&](SQInteger r, SQInteger span = 1) { return r >= 0 && r + span <= nr; };
        auto kstr = [&](SQInteger k) { return k < nk && p->consts[(size_t)k].is(Tag::Str); };
        // A jump offset counts from the next instruction. For example, at = 3 with s = −4 reaches
        // 0 and passes, while s = −5 reaches −1 and fails.
        auto target = [&](SQInteger at, SQInteger s) { SQInteger t = at + 1 + s; return t >= 0 && t < n; };
        for (SQInteger at = 0; at < n; at++) {
            const Instr &i = p->code[(size_t)at];
            bool good;
            switch (i.op) {
            case OP_LoadK: good = reg(i.a) && i.u < (uint32_t)nk; break;
            case OP_LoadI: case OP_LoadF: case OP_LoadB: case OP_LoadRoot: case OP_Base: case OP_Throw: good = reg(i.a); break;
            case OP_LoadNull: good = reg(i.a, i.b); break;
            case OP_Mov: case OP_BindEnv: good = reg(i.a) && reg(i.b); break;
            case OP_GetCell: good = reg(i.a) && i.b < p->captures.size(); break;
            case OP_SetCell: good = i.a < p->captures.size() && reg(i.b); break;
            case OP_GetField: case OP_Method: good = reg(i.a, i.op == OP_Method ? 2 : 1) && reg(i.b) && kstr(i.c); break;
            case OP_SetField: case OP_SlotK: good = reg(i.a) && kstr(i.b) && reg(i.c); break;
            case OP_GetName: case OP_SetName: good = reg(i.a) && i.u < (uint32_t)nk && p->consts[i.u].is(Tag::Str); break;
            case OP_GetIndex: case OP_SetIndex: case OP_Slot: case OP_Delete: case OP_InstanceOf: case OP_In:
            case OP_BAnd: case OP_BOr: case OP_BXor: case OP_Shl: case OP_Shr: case OP_UShr:
                good = reg(i.a) && reg(i.b) && reg(i.c); break;
            case OP_MethodX: good = reg(i.a, 2) && reg(i.b) && reg(i.c); break;
            // Registers a through a + b must all exist, and b must be at least 1.
            case OP_Call: case OP_TailCall: good = i.b >= 1 && reg(i.a, i.b + 1); break;
            // A nonzero x means the instruction carries a value in register a.
            case OP_Ret: case OP_Yield: good = !i.x || reg(i.a); break;
            case OP_Add: case OP_Sub: case OP_Mul: case OP_Div: case OP_Mod: case OP_Eq: case OP_Ne: case OP_Lt:
            case OP_Le: case OP_Gt: case OP_Ge: case OP_Cmp3:
                // x set to 1 marks c as a constant index, the form FnBuilder::emit_kc produces.
                // Otherwise c is a register.
                good = reg(i.a) && reg(i.b) && (i.x ? i.c < nk : reg(i.c)); break;
            case OP_Neg: case OP_Not: case OP_BNot: case OP_TypeOf: case OP_Clone: case OP_Resume: case OP_PostIncL:
                good = reg(i.a) && reg(i.b); break;
            case OP_IncL: case OP_Close: good = reg(i.a); break;
            case OP_EndTry: good = true; break;
            case OP_Jmp: good = target(at, i.s); break;
            case OP_JmpIfNot: case OP_JmpIf: case OP_Try: good = reg(i.a) && target(at, i.s); break;
            // x must be a comparison kind no greater than CMP_GE, and a Jmp must follow.
            case OP_TestCmp: good = reg(i.a) && reg(i.b) && i.x <= CMP_GE && at + 1 < n && p->code[(size_t)at + 1].op == OP_Jmp; break;
            case OP_MakeClosure:
                good = i.u < p->children.size() &&
                       reg(i.a, std::max<SQInteger>(1, p->children[i.u].proto()->ndefaults));
                break;
            case OP_NewTable: case OP_NewArray: good = reg(i.a); break;
            case OP_Push: good = reg(i.a) && reg(i.b); break;
            case OP_NewClass: good = reg(i.a) && reg(i.b) && reg(i.c); break;
            // Bit 2 of x makes operand c span two registers.
            case OP_AddMember: good = reg(i.a) && reg(i.b) && reg(i.c, (i.x & 2) ? 2 : 1); break;
            case OP_ForEach:
                // Registers b − 1 and b are both used, which is why b must be at least 1. A Jmp
                // must follow.
                good = reg(i.a) && i.b >= 1 && reg(i.b - 1, 2) && reg(i.c) && at + 1 < n && p->code[(size_t)at + 1].op == OP_Jmp;
                break;
            case OP_Line: case OP_Nop: good = true; break;
            default: good = false; break;
            }
            if (!good) return false;
        }
        return true;
    }
};

const char kMagic[4] = {'S', 'Q', 'I', '1'};

}  // namespace

SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up) {
    // The closure must be on top of the stack, above the API base.
    if (v->top <= v->api_base || !v->peek().is(Tag::Closure)) return sq_throwerror(v, "the object is not a closure");
    Closure *c = v->peek().closure();
    // Only the function tree is written. A closure that already holds bound cells has state the
    // format cannot carry.
    if (c->ncells) return sq_throwerror(v, "a closure with free variables bound cannot be serialized");
    Writer w{writef, up};
    uint16_t tag = SQ_BYTECODE_STREAM_TAG;
    w.bytes(&tag, 2);
    w.bytes(kMagic, 4);
    // The type sizes are written so that a reader built with different sizes refuses the stream.
    w.u8(sizeof(SQChar)); w.u8(sizeof(SQInteger)); w.u8(sizeof(SQFloat));
    if (!w.proto(c->proto)) {
        if (w.deep) return sq_throwerror(v, "too many nested functions");
        if (w.large) return sq_throwerror(v, "the function is too large to be serialized");
        return sq_throwerror(v, w.ok ? "the function holds a value that cannot be serialized" : "io error");
    }
    return SQ_OK;
}

SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up) {
    Reader r{v, readf, up};
    uint16_t tag = 0;
    char magic[4] = {};
    // The whole header is read before ok is checked. A short read just leaves zeros, which then
    // fail the comparisons below.
    r.bytes(&tag, 2);
    r.bytes(magic, 4);
    uint8_t sc = r.u8(), si = r.u8(), sf = r.u8();
    if (!r.ok || tag != SQ_BYTECODE_STREAM_TAG || memcmp(magic, kMagic, 4) != 0)
        return sq_throwerror(v, "invalid stream");
    if (sc != sizeof(SQChar) || si != sizeof(SQInteger) || sf != sizeof(SQFloat))
        return sq_throwerror(v, "the bytecode was written with different type sizes");
    // A null parent makes any capture in the main function invalid.
    Value keep = r.proto(nullptr);
    if (keep.is_null()) return sq_throwerror(v, r.deep ? "too many nested functions" : "invalid or damaged bytecode");
    Proto *p = keep.proto();
    // The closure is bound to a weak reference to the globals table when globals is a table, and
    // to nothing otherwise.
    WeakRef *root = v->globals.is(Tag::Table) ? weak_of(v->globals.obj()) : nullptr;
    v->push(Value(new_closure(v->sh, p, root)));
    return SQ_OK;
}
