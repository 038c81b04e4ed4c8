// The parser: one pass from tokens to register code. An expression is described by an Expr
// until it is placed in a register or stored into, which lets operands stay where they are
// (locals, constants) and lets an instruction write its result straight into its destination.
#include "codegen.h"
#include "lex.h"
#include "stack.h"
#include "thread.h"

#include <algorithm>
#include <memory>

namespace sqi {
namespace {

// How an expression is held while it is parsed. Only X_REG, X_LOCAL and X_PENDING name a value
// that already exists. The other kinds emit their load when materialized, and stores go straight
// to X_LOCAL, X_CELL, X_MEMBER and X_NAME targets.
enum Kind {
    X_VOID,
    X_REG,      // value in register r
    X_LOCAL,    // local variable in register r
    X_PENDING,  // instruction at pc computes the value, destination not set yet
    X_CELL,     // captured variable r
    X_MEMBER,   // R[r][key]; key is a register, or a constant when kconst
    X_NAME,     // non-local name, constant key
    X_CONST,    // constant key
    X_INT, X_FLOAT, X_NULL, X_BOOL,
};

struct Expr {
    Kind k = X_VOID;
    SQInteger r = 0;
    // Constant index for X_NAME and X_CONST. For X_MEMBER it is a constant index when kconst and a
    // key register otherwise.
    SQInteger key = 0;
    bool kconst = false;
    bool viabase = false;  // base.x: a call keeps the current this
    // Value of X_INT, or 0 or 1 for X_BOOL.
    SQInteger ival = 0;
    SQFloat fval = 0;
    // Index of the emitted instruction whose destination field is still open, for X_PENDING.
    int32_t pc = -1;
};

// Kept out of line: nested source recurses through the parser, and what is inlined into a function
// on that path adds its locals to every level's frame (several times over in the sanitizer build).
#define OUT_OF_LINE __attribute__((noinline))

// One open loop or switch. breaks and continues collect jumps to patch when it closes. nactive and
// trydepth record the scope at entry, so a jump out can close captured variables and leave try
// blocks.
struct Breakable {
    std::vector<int32_t> breaks, continues;
    SQInteger nactive;
    int trydepth;
    bool is_switch;
};

class Parser {
public:
    // The lexer reads len bytes of src. source names the script in errors and in each function
    // built.
    Parser(SQVM *vm, const char *src, SQInteger len, const char *source)
        : sh_(vm->sh), source_(source), lex_(src, len) {}

    // Compiles the whole script as one function taking this in register 0, followed by a vararg
    // vargv. Statements run until the end of input. A CompileError unwinds to here and is reported
    // as a message with a position.
    bool run(Value &proto, std::string &msg, SQInteger &line, SQInteger &col) {
        try {
            FnBuilder top(sh_, nullptr);
            fb_ = &top;
            loops_ = &toploops_;
            top.name = sh_->s_main;
            top.source = str(sh_, source_);
            top.params.push_back(sh_->s_this);
            top.declare(top.alloc(), sh_->s_this);
            top.vararg = true;
            top.declare(top.alloc(), sh_->s_vargv);
            next();
            while (tok_ != T_EOF) {
                statement();
                if (prev_ != '}' && prev_ != ';') end_of_statement();
            }
            top.emit(OP_Ret);
            top.end_scope(0);
            proto = Value(top.finish());
            return true;
        } catch (CompileError &e) {
            msg = e.msg;
            // An error thrown by error() carries no position, so the lexer's current position is
            // reported instead.
            line = e.line ? e.line : lex_.line();
            col = e.line ? e.col : lex_.column();
            return false;
        }
    }

private:
    Shared *sh_;
    const char *source_;
    Lexer lex_;
    FnBuilder *fb_ = nullptr;
    int tok_ = 0, prev_ = 0;
    StackGuard stack_;  // nesting is limited by the stack left, as each level recurses
    // pc of the last Call emitted, so that `return f(...)` can become a tail call.
    int32_t lastcall_ = -1;
    bool heritage_ = false;  // the next postfix() reads the base after `extends`
    std::vector<Breakable> toploops_;
    // The loop stack of the function being compiled. Each function body gets its own stack, so
    // break and continue never reach across a function boundary.
    std::vector<Breakable> *loops_ = nullptr;

    [[noreturn]] void error(const std::string &m) { throw CompileError{m}; }

    // prev_ keeps the last token, which tells a statement closed by '}' or ';' apart from one that
    // needs a terminator. A negative token is a lexer error. Each instruction emitted after this
    // carries the new token's line.
    void next() {
        prev_ = tok_;
        tok_ = lex_.next();
        if (tok_ < 0) error(lex_.error());
        fb_->line = (int32_t)lex_.token_line();
    }

    // Codes below 256 are single-character tokens and print as themselves.
    static std::string describe(int t) {
        if (t < 256) return std::string("'") + (char)t + "'";
        switch (t) {
        case T_NAME: return "IDENTIFIER";
        case T_STRING: return "STRING_LITERAL";
        case T_INT: return "INTEGER";
        case T_FLOAT: return "FLOAT";
        case T_SCOPE: return "'::'";
        case T_ATTR_CLOSE: return "'/>'";
        default: {
            const char *k = Lexer::keyword_text(t);
            return k ? std::string("'") + k + "'" : "token";
        }
        }
    }

    void expect(int t) {
        if (tok_ != t) error("expected " + describe(t));
        next();
    }
    Value name() {
        if (tok_ != T_NAME) error("expected 'IDENTIFIER'");
        Value s = str(sh_, lex_.text().data(), (SQInteger)lex_.text().size());
        next();
        return s;
    }
    // A member's name after `function`: `constructor` too, the usual way to declare one.
    Value member_name() {
        if (tok_ != K_CONSTRUCTOR) return name();
        next();
        return sh_->s_constructor;
    }
    // An optional `[env]` after `function`, its name or `@`: the register holding env, or -1.
    OUT_OF_LINE SQInteger env_binding() {
        // The environment value goes into a fresh register, which function_body later passes to
        // BindEnv.
        if (tok_ != '[') return -1;
        next();
        Expr e = comma_expr();
        SQInteger r = into_next(e);
        expect(']');
        return r;
    }
    Value text_value() { return str(sh_, lex_.text().data(), (SQInteger)lex_.text().size()); }

    // A newline before the current token ends a statement, as do '}' and the end of input, which
    // are left unconsumed.
    bool at_end_of_statement() const { return lex_.newline_before() || tok_ == T_EOF || tok_ == '}' || tok_ == ';'; }
    void end_of_statement() {
        if (tok_ == ';') { next(); return; }
        if (!at_end_of_statement()) error("end of statement expected (; or lf)");
    }
    void deeper() {
        if (stack_.exhausted()) error("too many nested expressions or statements");
    }

    // --- placing expressions ------------------------------------------------------------------
    void free_reg(SQInteger r) {
        if (fb_->is_temp(r) && r == fb_->freereg - 1) fb_->freereg--;
    }
    void free_expr(const Expr &e) {
        if (e.k == X_REG) free_reg(e.r);
        else if (e.k == X_MEMBER) {
            if (!e.kconst) free_reg(e.key);
            free_reg(e.r);
        }
    }
    // Emits the load for a lazy kind with destination 0, leaving it pending until into() patches
    // the a field. A member frees its registers first, so the result may land in one of them. An
    // integer outside 32 bits goes through a constant: 5000000000 becomes LoadK.
    void materialize(Expr &e) {
        switch (e.k) {
        case X_CELL: e.pc = fb_->emit(OP_GetCell, 0, e.r); break;
        case X_MEMBER:
            free_expr(e);
            e.pc = fb_->emit(e.kconst ? OP_GetField : OP_GetIndex, 0, e.r, e.key);
            break;
        case X_NAME: e.pc = fb_->emit_s(OP_GetName, 0, e.key); break;
        case X_CONST: e.pc = fb_->emit_s(OP_LoadK, 0, e.key); break;
        case X_INT:
            if (e.ival >= INT32_MIN && e.ival <= INT32_MAX) e.pc = fb_->emit_s(OP_LoadI, 0, e.ival);
            else e.pc = fb_->emit_s(OP_LoadK, 0, fb_->constant(Value::integer(e.ival)));
            break;
        case X_FLOAT: e.pc = fb_->emit(OP_LoadF); fb_->code[(size_t)e.pc].fl = e.fval; break;
        case X_NULL: e.pc = fb_->emit(OP_LoadNull, 0, 1); break;
        case X_BOOL: e.pc = fb_->emit(OP_LoadB, 0, 0, 0, e.ival); break;
        default: return;
        }
        e.k = X_PENDING;
    }
    // Places e into register r: a pending instruction gets r as its destination, and a value held
    // elsewhere is moved. A void expression yields null.
    void into(Expr &e, SQInteger r) {
        materialize(e);
        if (e.k == X_PENDING) {
            fb_->code[(size_t)e.pc].a = (uint16_t)r;
        } else if (e.k == X_REG || e.k == X_LOCAL) {
            if (e.r != r) {
                fb_->emit(OP_Mov, r, e.r);
                if (e.k == X_REG) free_reg(e.r);
            }
        } else if (e.k == X_VOID) {
            fb_->emit(OP_LoadNull, r, 1);
        }
        e.k = X_REG;
        e.r = r;
    }
    // The expression's registers are freed before allocating, so `a.b` with a in temporary R5
    // becomes GetField into R5 itself.
    SQInteger into_next(Expr &e) {
        materialize(e);
        free_expr(e);
        SQInteger r = fb_->alloc();
        into(e, r);
        return r;
    }
    // Locals and registers are used where they are, with no copy.
    SQInteger into_any(Expr &e) {
        materialize(e);
        if (e.k == X_REG || e.k == X_LOCAL) return e.r;
        return into_next(e);
    }
    // short_circuit overwrites this register with the right operand. So it must be a temporary on
    // top, never a local, which a copy protects.
    SQInteger into_top_temp(Expr &e) {
        materialize(e);
        if (e.k == X_REG && fb_->is_temp(e.r) && e.r == fb_->freereg - 1) return e.r;
        return into_next(e);
    }
    // A literal right operand is used as a constant in place, when its index fits the field.
    bool operand(Expr &e, SQInteger &out) {
        SQInteger k = -1;
        if (e.k == X_INT) k = fb_->constant(Value::integer(e.ival));
        else if (e.k == X_FLOAT) k = fb_->constant(Value::real(e.fval));
        else if (e.k == X_CONST) k = e.key;
        if (k >= 0 && k <= kShortK) {
            out = k;
            return true;
        }
        out = into_any(e);
        return false;
    }
    // e becomes R[r].K[k], or R[r][R[t]] with R[t] = K[k] when k is past the short field.
    void member_of(Expr &e, SQInteger r, SQInteger k) {
        e.k = X_MEMBER;
        e.r = r;
        e.kconst = k <= kShortK;
        e.key = e.kconst ? k : fb_->load_k(k);
    }
    Expr reg_expr(SQInteger r) {
        Expr e;
        e.k = X_REG;
        e.r = r;
        return e;
    }

    // --- statements ---------------------------------------------------------------------------
    void statement() {
        deeper();
        fb_->line = (int32_t)lex_.token_line();
        switch (tok_) {
        case ';': next(); break;
        case K_IF: if_statement(); break;
        case K_WHILE: while_statement(); break;
        case K_DO: do_statement(); break;
        case K_FOR: for_statement(); break;
        case K_FOREACH: foreach_statement(); break;
        case K_SWITCH: switch_statement(); break;
        case K_LOCAL: local_statement(); break;
        case K_RETURN: case K_YIELD: return_statement(); break;
        case K_BREAK: case K_CONTINUE: jump_statement(); break;
        case K_FUNCTION: function_statement(); break;
        case K_CLASS: class_statement(); break;
        case K_ENUM: enum_statement(); break;
        case K_CONST: const_statement(); break;
        case K_TRY: try_statement(); break;
        case '{': {
            // The count of active locals marks the block's scope, and close_scope drops the
            // block's locals and closes any that were captured.
            SQInteger n = (SQInteger)fb_->active.size();
            next();
            statements();
            expect('}');
            close_scope(n);
            break;
        }
        case K_THROW: {
            next();
            Expr e = comma_expr();
            fb_->emit(OP_Throw, into_any(e));
            break;
        }
        default: {
            // discarded tells stores into members to skip copying their value into a result
            // register.
            Expr e = comma_expr(true);
            materialize(e);
            discard(e);
            break;
        }
        }
        fb_->freereg = fb_->local_regs();
    }

    // A discarded `local++` becomes an in-place increment.
    void discard(Expr &e) {
        materialize(e);
        // A pending instruction must write somewhere, so it is given a register even though its
        // result is unused.
        if (e.k == X_PENDING) into_next(e);  // its result needs some register
        // Only when the PostIncL is the last instruction and its copy lands in the top temporary.
        // `i++;` becomes IncL i, 1, with no copy of the old value.
        if (e.k == X_REG && fb_->is_temp(e.r) && e.r == fb_->freereg - 1 && fb_->pc() > 0) {
            Instr &last = fb_->code.back();
            if (last.op == OP_PostIncL && last.a == e.r) {
                uint16_t local = last.b;
                int32_t d = last.x ? -1 : 1;
                last.op = OP_IncL;
                last.a = local;
                last.s = d;
            }
        }
        free_expr(e);
    }

    // The end of the source inside a block is where a statement was due: `expression expected`.
    void statements() {
        while (tok_ != '}' && tok_ != K_CASE && tok_ != K_DEFAULT) {
            statement();
            if (prev_ != '}' && prev_ != ';') end_of_statement();
        }
    }

    // Close is emitted only when a variable from the scope's first local upward was captured. It
    // starts at that local's register.
    void close_scope(SQInteger nactive) {
        if (fb_->captured_from(nactive)) fb_->emit(OP_Close, fb_->active[(size_t)nactive].reg);
        fb_->end_scope(nactive);
    }

    // The body of a control statement is a scope of its own.
    void body_statement() {
        SQInteger n = (SQInteger)fb_->active.size();
        statement();
        close_scope(n);
    }

    // Emits the test and returns the jump taken when e is false, for the caller to patch. A
    // comparison with two register operands that was just emitted becomes TestCmp plus Jmp: `a <
    // b` becomes TestCmp a, b, LT; Jmp. This relies on OP_Eq..OP_Ge and CMP_EQ..CMP_GE being in
    // the same order. A comparison against a constant (x = 1) keeps JmpIfNot.
    int32_t jump_if_false(Expr &e) {
        materialize(e);
        if (e.k == X_PENDING && e.pc == fb_->pc() - 1) {
            Instr &i = fb_->code.back();
            if (i.op >= OP_Eq && i.op <= OP_Ge && i.x == 0) {
                uint8_t cmp = (uint8_t)(CMP_EQ + (i.op - OP_Eq));
                uint16_t a = i.b, b = i.c;
                i.op = OP_TestCmp;
                i.a = a;
                i.b = b;
                i.c = 0;
                i.x = cmp;
                return fb_->emit_s(OP_Jmp, 0, 0);
            }
        }
        SQInteger r = into_any(e);
        free_expr(e);
        return fb_->emit_s(OP_JmpIfNot, r, 0);
    }
    int32_t condition() {
        expect('(');
        Expr e = comma_expr();
        int32_t j = jump_if_false(e);
        expect(')');
        return j;
    }

    // An else-if chain is a loop, not nested statements: a handler of hundreds of commands is one.
    OUT_OF_LINE void if_statement() {
        std::vector<int32_t> ends;  // from the end of each branch to the end of the chain
        for (;;) {
            next();
            int32_t jf = condition();
            bool block = tok_ == '{';
            body_statement();
            if (tok_ == ';' && !block) {  // `if (c) s; else` but not `if (c) { }; else`
                next();
                if (tok_ != K_ELSE) {
                    fb_->patch_here(jf);
                    break;
                }
            }
            if (tok_ != K_ELSE) {
                fb_->patch_here(jf);
                break;
            }
            // The end of a taken branch jumps past the rest of the chain. Each such jump is
            // patched once the chain ends.
            ends.push_back(fb_->emit_s(OP_Jmp, 0, 0));
            fb_->patch_here(jf);
            next();
            if (tok_ != K_IF) {
                body_statement();
                break;
            }
        }
        for (int32_t j : ends) fb_->patch_here(j);
    }

    // Records the local count and try depth at loop entry, so break and continue can tell what
    // they leave behind.
    void open_loop(bool is_switch = false) {
        loops_->push_back(Breakable{{}, {}, (SQInteger)fb_->active.size(), fb_->trydepth, is_switch});
    }
    // Breaks go to brk. Continues go to cont, or with cont -1 (a switch) they are handed to the
    // enclosing entry, which patches them when it closes.
    void close_loop(int32_t cont, int32_t brk) {
        Breakable l = std::move(loops_->back());
        loops_->pop_back();
        for (int32_t j : l.breaks) fb_->patch_to(j, brk);
        for (int32_t j : l.continues) {
            if (cont >= 0) fb_->patch_to(j, cont);
            else loops_->back().continues.push_back(j);  // a switch passes them outwards
        }
    }

    // The condition is tested at the top, and both the body's end and continue jump back to it.
    OUT_OF_LINE void while_statement() {
        next();
        int32_t start = fb_->pc();
        int32_t jf = condition();
        open_loop();
        body_statement();
        fb_->patch_to(fb_->emit_s(OP_Jmp, 0, 0), start);
        fb_->patch_here(jf);
        close_loop(start, fb_->pc());
    }

    // continue goes to the condition at the bottom, not to the top of the body.
    OUT_OF_LINE void do_statement() {
        next();
        int32_t start = fb_->pc();
        open_loop();
        body_statement();
        expect(K_WHILE);
        int32_t cont = fb_->pc();
        int32_t jf = condition();
        fb_->patch_to(fb_->emit_s(OP_Jmp, 0, 0), start);
        fb_->patch_here(jf);
        close_loop(cont, fb_->pc());
    }

    // Compiles init; cond; step. The step must run after the body but is read before it, so its
    // code and line marks are cut out and appended after the body. A mark at pc stepstart + 2
    // moves to cont + 2. lastline is reset so that the next instruction records its line anew.
    // continue jumps to the step.
    OUT_OF_LINE void for_statement() {
        next();
        SQInteger n = (SQInteger)fb_->active.size();
        expect('(');
        if (tok_ == K_LOCAL) local_statement();
        else if (tok_ != ';') {
            Expr e = comma_expr(true);
            materialize(e);
            discard(e);
            fb_->freereg = fb_->local_regs();
        }
        expect(';');
        int32_t start = fb_->pc();
        int32_t jf = -1;
        if (tok_ != ';') {
            Expr e = comma_expr();
            jf = jump_if_false(e);
        }
        expect(';');
        // the step is compiled here, then moved after the body
        int32_t stepstart = fb_->pc();
        size_t linestart = fb_->lines.size();
        if (tok_ != ')') {
            Expr e = comma_expr(true);
            materialize(e);
            discard(e);
            fb_->freereg = fb_->local_regs();
        }
        expect(')');
        std::vector<Instr> step(fb_->code.begin() + stepstart, fb_->code.end());
        std::vector<LineMark> steplines(fb_->lines.begin() + (long)linestart, fb_->lines.end());
        fb_->code.resize((size_t)stepstart);
        fb_->lines.resize(linestart);
        fb_->lastline = -1;
        open_loop();
        body_statement();
        int32_t cont = fb_->pc();
        for (auto &lm : steplines) fb_->lines.push_back(LineMark{lm.pc - stepstart + cont, lm.line});
        fb_->lastline = -1;
        for (auto &i : step) fb_->code.push_back(i);
        fb_->patch_to(fb_->emit_s(OP_Jmp, 0, 0), start);
        if (jf >= 0) fb_->patch_here(jf);
        close_loop(cont, fb_->pc());
        close_scope(n);
    }

    // Four registers in a row: iteration state (starting at null), key, value, then the container.
    // The names are attached only after the container expression is parsed, so that expression
    // cannot see the loop variables. ForEach is followed by the exit jump; the body's end and
    // continue return to ForEach.
    OUT_OF_LINE void foreach_statement() {
        next();
        expect('(');
        Value keyname, valname = name();
        if (tok_ == ',') {
            next();
            keyname = valname;
            valname = name();
        }
        expect(K_IN);
        SQInteger n = (SQInteger)fb_->active.size();
        // iteration state, key and value come first; the container is evaluated above them
        SQInteger state = fb_->alloc();
        fb_->declare(state, Value());
        fb_->emit(OP_LoadNull, state, 1);
        SQInteger kreg = fb_->alloc();
        fb_->declare(kreg, Value());
        SQInteger vreg = fb_->alloc();
        fb_->declare(vreg, Value());
        Expr e = expression();
        expect(')');
        SQInteger cont = into_next(e);
        fb_->declare(cont, Value());
        fb_->active[(size_t)n + 1].name = keyname;
        fb_->active[(size_t)n + 2].name = valname;
        int32_t top = fb_->emit(OP_ForEach, cont, kreg, vreg);
        int32_t jexit = fb_->emit_s(OP_Jmp, 0, 0);
        open_loop();
        body_statement();
        fb_->patch_to(fb_->emit_s(OP_Jmp, 0, 0), top);
        fb_->patch_here(jexit);
        close_loop(top, fb_->pc());
        close_scope(n);
    }

    // Each case compares the subject with Eq into a temporary, and JmpIfNot goes to the next test.
    // The end of a body jumps past the next test into the next body, which gives fall-through:
    // case 1: A case 2: B runs B after A. default runs when the last test fails or the last body
    // ends. break leaves the switch, and continue passes to the enclosing loop.
    OUT_OF_LINE void switch_statement() {
        next();
        expect('(');
        Expr e = comma_expr();
        expect(')');
        expect('{');
        SQInteger n = (SQInteger)fb_->active.size();
        SQInteger val = into_next(e);
        fb_->declare(val, Value());
        open_loop(true);
        int32_t jtest = -1, jbody = -1;
        while (tok_ == K_CASE) {
            next();
            if (jtest >= 0) fb_->patch_here(jtest);
            Expr c = expression();
            expect(':');
            SQInteger cr = into_any(c);
            free_expr(c);
            SQInteger t = fb_->alloc();
            fb_->emit(OP_Eq, t, val, cr);
            // The comparison's temporary is released at once, since only the following jump reads
            // it.
            fb_->freereg = t;
            jtest = fb_->emit_s(OP_JmpIfNot, t, 0);
            if (jbody >= 0) fb_->patch_here(jbody);
            SQInteger bn = (SQInteger)fb_->active.size();
            statements();
            close_scope(bn);
            jbody = fb_->emit_s(OP_Jmp, 0, 0);
        }
        if (jtest >= 0) fb_->patch_here(jtest);
        if (jbody >= 0) fb_->patch_here(jbody);
        if (tok_ == K_DEFAULT) {
            next();
            expect(':');
            SQInteger bn = (SQInteger)fb_->active.size();
            statements();
            close_scope(bn);
        }
        expect('}');
        close_loop(-1, fb_->pc());
        close_scope(n);
    }

    // break targets the innermost loop or switch, and continue the innermost loop. EndTry leaves
    // the try blocks opened since that entry, and Close releases captured locals declared inside
    // it. A continue is filed on the innermost entry, which hands it outward if that entry is a
    // switch.
    OUT_OF_LINE void jump_statement() {
        bool isbreak = tok_ == K_BREAK;
        Breakable *target = nullptr;
        for (auto it = loops_->rbegin(); it != loops_->rend(); ++it)
            if (isbreak || !it->is_switch) { target = &*it; break; }
        if (!target) error(isbreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
        if (fb_->trydepth > target->trydepth) fb_->emit(OP_EndTry, fb_->trydepth - target->trydepth);
        if ((SQInteger)fb_->active.size() > target->nactive) fb_->emit(OP_Close, fb_->active[(size_t)target->nactive].reg);
        int32_t j = fb_->emit_s(OP_Jmp, 0, 0);
        if (isbreak) target->breaks.push_back(j);
        else loops_->back().continues.push_back(j);
        next();
    }

    // A bare return or yield gives null. `return f(x)` becomes a tail call only outside try
    // blocks, and only when the value returned is the result register of the Call just emitted.
    // Any yield marks the function as a generator.
    OUT_OF_LINE void return_statement() {
        bool isyield = tok_ == K_YIELD;
        next();
        if (isyield) fb_->generator = true;
        if (at_end_of_statement()) {
            fb_->emit(isyield ? OP_Yield : OP_Ret);
            return;
        }
        Expr e = comma_expr();
        if (!isyield && fb_->trydepth == 0 && e.k == X_REG && lastcall_ == fb_->pc() - 1 &&
            fb_->code.back().op == OP_Call && fb_->code.back().a == e.r) {
            fb_->code.back().op = OP_TailCall;
        }
        fb_->emit(isyield ? OP_Yield : OP_Ret, into_any(e), 0, 0, 1);
    }

    // Each initializer is compiled before its name is declared, so `local x = x` reads the outer
    // x. A local function is likewise declared only after its body is compiled.
    OUT_OF_LINE void local_statement() {
        next();
        if (tok_ == K_FUNCTION) {
            next();
            Value nm = name();
            SQInteger env = env_binding();
            expect('(');
            Expr f = function_body(nm, false, env);
            SQInteger r = into_next(f);
            fb_->declare(r, nm);
            return;
        }
        for (;;) {
            Value nm = name();
            SQInteger r;
            if (tok_ == '=') {
                next();
                Expr e = expression();
                r = into_next(e);
            } else {
                r = fb_->alloc();
                fb_->emit(OP_LoadNull, r, 1);
            }
            fb_->declare(r, nm);
            if (tok_ != ',') break;
            next();
        }
    }

    // For `function a::b::c()`, a is loaded by name and each :: step is a member read. The closure
    // is then slotted under the last name into the object reached, or into this (register 0) when
    // there is no path. emit_kb picks the constant or register form of the slot.
    OUT_OF_LINE void function_statement() {
        next();
        Value nm = name();
        SQInteger obj = 0;
        bool first = true;
        while (tok_ == T_SCOPE) {
            next();
            // the path resolves through this/root at run time, never through locals
            Expr step;
            if (first) {
                step.k = X_NAME;
                step.key = fb_->constant(nm);
                first = false;
            } else {
                member_of(step, obj, fb_->constant(nm));
            }
            obj = into_next(step);
            nm = member_name();
        }
        SQInteger env = env_binding();
        expect('(');
        Expr f = function_body(nm, false, env);
        SQInteger fr = into_any(f);
        fb_->emit_kb(OP_SlotK, OP_Slot, obj, fb_->constant(nm), fr);
    }

    // `class ::X` slots into the root table, and `class X` slots into this. In `class a.b.C` the
    // first name resolves as a local, a captured variable or a name, and each later step is a
    // member read. A bare local cannot receive a class.
    OUT_OF_LINE void class_statement() {
        next();
        Expr target;
        target.k = X_MEMBER;
        target.kconst = true;
        if (tok_ == T_SCOPE) {
            next();
            SQInteger root = fb_->alloc();
            fb_->emit(OP_LoadRoot, root);
            target.r = root;
            target.key = fb_->constant(name());
        } else {
            if (tok_ != T_NAME) error("expected 'IDENTIFIER'");
            Value first = text_value();
            SQInteger local = fb_->find_local(first), cell = local < 0 ? fb_->find_capture(first) : -1;
            SQInteger at_line = lex_.line(), at_col = lex_.column();
            next();
            // a local may start a path (class ns.Name), but cannot be the class's slot itself
            if (local >= 0 && tok_ != '.' && tok_ != '[')
                throw CompileError{"cannot create a class in a local with the syntax(class <local>)", at_line, at_col};
            target.r = 0;
            target.key = fb_->constant(first);
            bool isfirst = true;
            while (tok_ == '.' || tok_ == '[') {
                bool dot = tok_ == '.';
                next();
                SQInteger obj;
                if (isfirst) {
                    Expr v;
                    if (local >= 0) {
                        v.k = X_LOCAL;
                        v.r = fb_->active[(size_t)local].reg;
                    } else if (cell >= 0) {
                        v.k = X_CELL;
                        v.r = cell;
                    } else {
                        v.k = X_NAME;
                        v.key = target.key;
                    }
                    obj = into_next(v);
                    isfirst = false;
                } else {
                    obj = into_next(target);
                }
                target = Expr();
                if (dot) {
                    member_of(target, obj, fb_->constant(name()));
                } else {
                    target.k = X_MEMBER;
                    target.r = obj;
                    Expr k = expression();
                    target.key = into_next(k);
                    expect(']');
                }
            }
        }
        Expr c = class_body();
        SQInteger cr = into_any(c);
        if (target.kconst) fb_->emit_kb(OP_SlotK, OP_Slot, target.r, target.key, cr);
        else fb_->emit(OP_Slot, target.r, target.key, cr);
    }

    // Literal values for const and enum. A minus sign is accepted only directly before a number,
    // and integers negate with wrapping.
    Value scalar() {
        Value v;
        switch (tok_) {
        case T_INT: v = Value::integer(lex_.int_value()); break;
        case T_FLOAT: v = Value::real(lex_.float_value()); break;
        case T_STRING: v = text_value(); break;
        case K_TRUE: v = Value::boolean(true); break;
        case K_FALSE: v = Value::boolean(false); break;
        case '-':
            next();
            if (tok_ == T_INT) v = Value::integer((SQInteger)(0 - (uint64_t)lex_.int_value()));
            else if (tok_ == T_FLOAT) v = Value::real(-lex_.float_value());
            else error("scalar expected : integer, float");
            break;
        default: error("scalar expected : integer, float, or string");
        }
        next();
        return v;
    }

    // Emits no code. The value goes into the shared consts table, and name_expr substitutes it
    // wherever the name is used later.
    OUT_OF_LINE void const_statement() {
        next();
        Value nm = name();
        expect('=');
        Value v = scalar();
        sh_->consts.table()->insert(nm, v);
    }

    // Members without a value take a counter that explicit values do not advance: enum {A, B = 10,
    // C} gives A = 0, B = 10, C = 1. Commas are optional, and one may trail.
    OUT_OF_LINE void enum_statement() {
        next();
        Value nm = name();
        expect('{');
        Table *t = new_table(sh_, 0);
        Value tv(t);
        SQInteger counter = 0;
        while (tok_ != '}') {
            Value k = name();
            Value v;
            if (tok_ == '=') {
                next();
                v = scalar();
            } else {
                v = Value::integer(counter++);
            }
            t->insert(k, v);
            if (tok_ == ',') next();
        }
        next();
        sh_->consts.table()->insert(nm, tv);
    }

    // Try's register and jump are patched once the catch variable exists, so an exception lands in
    // that variable at the handler. On normal exit EndTry 1 pops the handler and a jump skips the
    // catch block. trydepth lets break, continue and return see the open try.
    OUT_OF_LINE void try_statement() {
        next();
        int32_t at = fb_->emit_s(OP_Try, 0, 0);
        fb_->trydepth++;
        body_statement();
        fb_->trydepth--;
        fb_->emit(OP_EndTry, 1);
        int32_t jend = fb_->emit_s(OP_Jmp, 0, 0);
        if (tok_ != K_CATCH) error("expected 'catch'");
        next();
        expect('(');
        Value nm = name();
        expect(')');
        SQInteger n = (SQInteger)fb_->active.size();
        SQInteger r = fb_->alloc();
        fb_->declare(r, nm);
        fb_->code[(size_t)at].a = (uint16_t)r;
        fb_->patch_here(at);
        body_statement();
        close_scope(n);
        fb_->patch_here(jend);
    }

    // --- expressions --------------------------------------------------------------------------
    Expr comma_expr(bool discarded = false) {
        Expr e = expression(discarded);
        while (tok_ == ',') {
            next();
            discard(e);
            e = expression(discarded);
        }
        return e;
    }

    static bool assignable(const Expr &e) {
        return (e.k == X_LOCAL || e.k == X_CELL || e.k == X_MEMBER || e.k == X_NAME) && !e.viabase;
    }

    // Assignment is right-associative: the value side calls expression() again, so a = b = c
    // stores c into b and then into a.
    Expr expression(bool discarded = false) {
        deeper();
        Expr e = ternary();
        switch (tok_) {
        case '=': case T_NEWSLOT: case T_ADDEQ: case T_SUBEQ: case T_MULEQ: case T_DIVEQ: case T_MODEQ:
            return assignment(e, discarded);
        default: return e;
        }
    }

    OUT_OF_LINE Expr assignment(Expr &target, bool discarded) {
        int op = tok_;
        if (target.viabase && target.k != X_MEMBER) error("'base' cannot be modified");
        if (!assignable(target)) error("can't assign expression");
        if (op == T_NEWSLOT && (target.k == X_LOCAL || target.k == X_CELL)) error("can't 'create' a local slot");
        next();
        Expr v = expression();
        return assign(target, v, op, discarded);
    }

    // Maps both compound assignment tokens and binary operators. '+' and += take the default.
    static uint8_t arith_of(int tok) {
        switch (tok) {
        case T_SUBEQ: case '-': return OP_Sub;
        case T_MULEQ: case '*': return OP_Mul;
        case T_DIVEQ: case '/': return OP_Div;
        case T_MODEQ: case '%': return OP_Mod;
        default: return OP_Add;
        }
    }

    // The value of a store into a member sits in the lowest temporary involved.
    Expr member_result(const Expr &t, SQInteger valreg, bool discarded) {
        // When every register involved is a local, the result is the stored value in place.
        // Otherwise the value is moved into the lowest temporary and freereg is set just above it.
        // With obj in R4, key in R5 and value in R6, this emits Mov R4, R6 and leaves freereg at
        // 5. A discarded store skips the Mov.
        SQInteger low = INT32_MAX;
        if (fb_->is_temp(t.r)) low = std::min(low, t.r);
        if (!t.kconst && fb_->is_temp(t.key)) low = std::min(low, t.key);
        if (fb_->is_temp(valreg)) low = std::min(low, valreg);
        Expr e;
        if (low == INT32_MAX) {
            e.k = X_LOCAL;
            e.r = valreg;
            return e;
        }
        if (!discarded && valreg != low) fb_->emit(OP_Mov, low, valreg);
        fb_->freereg = low + 1;
        return reg_expr(low);
    }

    // A plain store into a local writes the value straight into it, so `x = a + b` becomes Add x,
    // a, b. Compound assignment on a local works in place and may use a short constant operand.
    // Cells and names are read into a temporary, changed and written back. Members are read,
    // changed and written back with a register operand.
    OUT_OF_LINE Expr assign(Expr t, Expr &v, int op, bool discarded) {
        if (op == '=' || op == T_NEWSLOT) {
            switch (t.k) {
            case X_LOCAL: into(v, t.r); return t;
            case X_CELL: { SQInteger r = into_any(v); fb_->emit(OP_SetCell, t.r, r); return v; }
            case X_NAME: {
                SQInteger r = into_any(v);
                // `name <- v` creates the slot in this (register 0), while `name = v` uses
                // SetName's lookup.
                if (op == T_NEWSLOT) fb_->emit_kb(OP_SlotK, OP_Slot, 0, t.key, r);
                else fb_->emit_s(OP_SetName, r, t.key);
                return v;
            }
            default: {
                SQInteger r = into_any(v);
                if (op == T_NEWSLOT) fb_->emit(t.kconst ? OP_SlotK : OP_Slot, t.r, t.key, r);
                else fb_->emit(t.kconst ? OP_SetField : OP_SetIndex, t.r, t.key, r);
                return member_result(t, r, discarded);
            }
            }
        }
        uint8_t aop = arith_of(op);
        switch (t.k) {
        case X_LOCAL: {
            SQInteger k;
            bool isk = operand(v, k);
            fb_->emit(aop, t.r, t.r, k, isk);
            if (!isk) free_expr(v);
            return t;
        }
        case X_CELL: case X_NAME: {
            SQInteger k;
            bool isk = operand(v, k);
            Expr cur = t;
            SQInteger cr = into_next(cur);
            fb_->emit(aop, cr, cr, k, isk);
            if (t.k == X_CELL) fb_->emit(OP_SetCell, t.r, cr);
            else fb_->emit_s(OP_SetName, cr, t.key);
            return reg_expr(cr);
        }
        default: {
            SQInteger vr = into_any(v);
            SQInteger cr = fb_->alloc();
            fb_->emit(t.kconst ? OP_GetField : OP_GetIndex, cr, t.r, t.key);
            fb_->emit(aop, cr, cr, vr);
            fb_->emit(t.kconst ? OP_SetField : OP_SetIndex, t.r, t.key, cr);
            return member_result(t, cr, discarded);
        }
        }
    }

    Expr ternary() {
        Expr e = binary(1);
        return tok_ == '?' ? conditional(e) : e;
    }

    // Both branches are placed into the same register r. freereg is reset after each branch, so
    // the temporaries of one branch do not remain allocated while the other is compiled.
    OUT_OF_LINE Expr conditional(Expr &cond) {
        next();
        int32_t jf = jump_if_false(cond);
        SQInteger r = fb_->alloc();
        Expr a = expression();
        into(a, r);
        fb_->freereg = r + 1;
        int32_t jend = fb_->emit_s(OP_Jmp, 0, 0);
        expect(':');
        fb_->patch_here(jf);
        Expr b = expression();
        into(b, r);
        fb_->freereg = r + 1;
        fb_->patch_here(jend);
        return reg_expr(r);
    }

    // Levels from loosest: || && | ^ & (== != <=>) (< <= > >= in instanceof) (<< >> >>>) (+ -) (* / %)
    static int level(int t) {
        switch (t) {
        case T_OR: return 1;
        case T_AND: return 2;
        case '|': return 3;
        case '^': return 4;
        case '&': return 5;
        case T_EQ: case T_NE: case T_CMP3: return 6;
        case '<': case T_LE: case '>': case T_GE: case K_IN: case K_INSTANCEOF: return 7;
        case T_SHL: case T_SHR: case T_USHR: return 8;
        case '+': case '-': return 9;
        case '*': case '/': case '%': return 10;
        default: return 0;
        }
    }
    static uint8_t binop(int t) {
        switch (t) {
        case '|': return OP_BOr;
        case '^': return OP_BXor;
        case '&': return OP_BAnd;
        case T_EQ: return OP_Eq;
        case T_NE: return OP_Ne;
        case T_CMP3: return OP_Cmp3;
        case '<': return OP_Lt;
        case T_LE: return OP_Le;
        case '>': return OP_Gt;
        case T_GE: return OP_Ge;
        case K_IN: return OP_In;
        case K_INSTANCEOF: return OP_InstanceOf;
        case T_SHL: return OP_Shl;
        case T_SHR: return OP_Shr;
        case T_USHR: return OP_UShr;
        default: return arith_of(t);
        }
    }

    // The operators of level lvl and tighter, by precedence climbing: a level costs a C frame only
    // where a tighter operator follows a looser one, not one frame per level for every operand.
    Expr binary(int lvl) {
        // The left operand is placed before the right is parsed, so its register sits below the
        // right's temporaries. The result stays pending for the consumer to place, and the loop
        // continues with it, which makes a - b - c left-associative. Only arithmetic and Eq..Ge
        // accept a constant operand: `i < 10` becomes Lt with c naming the constant and x = 1.
        Expr e = unary();
        for (;;) {
            int l = level(tok_);
            if (l < lvl) return e;  // lvl >= 1, and a token that is no operator is level 0
            int t = tok_;
            next();
            if (t == T_OR || t == T_AND) {
                short_circuit(e, t == T_OR, l);
                continue;
            }
            SQInteger lr = into_any(e);
            Expr rhs = binary(l + 1);
            uint8_t op = binop(t);
            bool kok = (op >= OP_Add && op <= OP_Mod) || (op >= OP_Eq && op <= OP_Ge);
            SQInteger rr;
            bool isk = kok ? operand(rhs, rr) : false;
            if (!kok) rr = into_any(rhs);
            if (!isk) free_expr(rhs);
            free_expr(e);
            e = Expr();
            e.k = X_PENDING;
            e.pc = fb_->emit(op, 0, lr, rr, isk);
        }
    }

    // The right operand of || or && runs only when the left does not decide; the result is in place.
    OUT_OF_LINE void short_circuit(Expr &e, bool is_or, int lvl) {
        // `a || b` keeps a in r and JmpIf r skips b; otherwise b overwrites r. The value is the
        // operand that decided, not a bool.
        SQInteger r = into_top_temp(e);
        int32_t j = fb_->emit_s(is_or ? OP_JmpIf : OP_JmpIfNot, r, 0);
        Expr rhs = binary(lvl + 1);
        into(rhs, r);
        fb_->freereg = r + 1;
        fb_->patch_here(j);
        e = reg_expr(r);
    }

    Expr unary_op(uint8_t op, Expr &o) {
        SQInteger r = into_any(o);
        free_expr(o);
        Expr e;
        e.k = X_PENDING;
        e.pc = fb_->emit(op, 0, r);
        return e;
    }

    static bool is_prefix(int t) {
        switch (t) {
        case '-': case '!': case '~': case K_TYPEOF: case K_RESUME: case K_CLONE: case K_DELETE: case T_INC: case T_DEC:
            return true;
        default: return false;
        }
    }

    // Prefix operators are read in a loop and applied innermost first once the operand is read.
    Expr unary() {
        deeper();
        return is_prefix(tok_) ? prefixed() : postfix();
    }

    OUT_OF_LINE Expr prefixed() {
        // The operators are collected and then applied from the last one read, so -!x applies Not
        // and then Neg.
        std::vector<int> ops;
        while (is_prefix(tok_)) {
            ops.push_back(tok_);
            next();
        }
        Expr e = postfix();
        for (size_t i = ops.size(); i-- > 0;) e = prefix(ops[i], e);
        return e;
    }

    OUT_OF_LINE Expr prefix(int t, Expr &o) {
        Expr e;
        switch (t) {
        case '-':
            // A minus directly on a number literal is folded into it, and integers wrap.
            if (o.k == X_INT) { o.ival = (SQInteger)(0 - (uint64_t)o.ival); e = o; }
            else if (o.k == X_FLOAT) { o.fval = -o.fval; e = o; }
            else e = unary_op(OP_Neg, o);
            break;
        case '!': e = unary_op(OP_Not, o); break;
        case '~': e = unary_op(OP_BNot, o); break;
        case K_TYPEOF: e = unary_op(OP_TypeOf, o); break;
        case K_RESUME: e = unary_op(OP_Resume, o); break;
        case K_CLONE: e = unary_op(OP_Clone, o); break;
        case K_DELETE: {
            if (o.k == X_LOCAL || o.k == X_CELL) error("cannot delete an (outer) local");
            if (o.k != X_MEMBER && o.k != X_NAME) error("can't delete an expression");
            // A name is deleted from this (register 0). Delete takes its key in a register, so a
            // constant key is loaded first.
            SQInteger obj = o.k == X_NAME ? 0 : o.r;
            SQInteger key;
            if (o.k == X_NAME || o.kconst) {
                key = fb_->alloc();
                fb_->emit_s(OP_LoadK, key, o.key);
                fb_->freereg = key;
            } else {
                key = o.key;
                free_reg(o.key);
            }
            if (o.k == X_MEMBER) free_reg(o.r);
            e.k = X_PENDING;
            e.pc = fb_->emit(OP_Delete, 0, obj, key);
            break;
        }
        default: e = increment(o, t == T_DEC, true); break;  // ++ --
        }
        return e;
    }

    // A local prefix step is IncL in place and yields the local itself. A local postfix step uses
    // PostIncL, which copies the old value to a temporary first. Other prefix steps are `+= 1`.
    // Other postfix steps read the old value, add the constant 1 into the next register, store the
    // sum and yield the old value. `t.n++` with t in R1 gives GetField R2, Add R3 = R2 + 1,
    // SetField R1.n = R3, with R2 as the result.
    OUT_OF_LINE Expr increment(Expr &o, bool dec, bool prefix) {
        if (o.viabase && o.k != X_MEMBER) error("'base' cannot be modified");
        if (!assignable(o)) error("can't '++' or '--' an expression");
        if (o.k == X_LOCAL) {
            if (prefix) {
                fb_->emit_s(OP_IncL, o.r, dec ? -1 : 1);
                return o;
            }
            SQInteger t = fb_->alloc();
            fb_->emit(OP_PostIncL, t, o.r, 0, dec);
            return reg_expr(t);
        }
        if (prefix) {
            Expr one;
            one.k = X_INT;
            one.ival = 1;
            return assign(o, one, dec ? T_SUBEQ : T_ADDEQ, false);
        }
        SQInteger k1 = fb_->constant(Value::integer(1));
        uint8_t op = dec ? OP_Sub : OP_Add;
        if (o.k == X_MEMBER) {
            SQInteger old = fb_->alloc();
            fb_->emit(o.kconst ? OP_GetField : OP_GetIndex, old, o.r, o.key);
            SQInteger nv = fb_->alloc();
            fb_->emit_kc(op, nv, old, k1);
            fb_->emit(o.kconst ? OP_SetField : OP_SetIndex, o.r, o.key, nv);
            fb_->freereg = old + 1;
            return member_result(o, old, false);
        }
        Expr cur = o;
        SQInteger old = into_next(cur);
        SQInteger nv = fb_->alloc();
        fb_->emit_kc(op, nv, old, k1);
        if (o.k == X_CELL) fb_->emit(OP_SetCell, o.r, nv);
        else fb_->emit_s(OP_SetName, nv, o.key);
        fb_->freereg = old + 1;
        return reg_expr(old);
    }

    Expr postfix() {
        deeper();  // `class extends class extends ...` recurses here alone
        // The line where the expression starts, which a call reports its errors against.
        int32_t start = (int32_t)lex_.token_line();
        bool path = heritage_;  // only this level: a call inside (f()) or [f()] is fine
        heritage_ = false;
        Expr e = primary();
        for (;;) {
            switch (tok_) {
            case '.': member(e); break;
            case '[':
                if (lex_.newline_before()) error("cannot break deref/or comma needed after [exp]=exp slot declaration");
                index(e);
                break;
            case '(':
                if (path) return e;  // a class's base is a path: a call needs parentheses
                call(e, start);
                break;
            case T_INC: case T_DEC: {
                // A newline before ++ or -- ends the expression, so the operator applies as a
                // prefix to what follows on the next line.
                if (lex_.newline_before()) return e;
                bool dec = tok_ == T_DEC;
                next();
                return increment(e, dec, false);
            }
            default: return e;
            }
        }
    }

    // The postfix operations change the expression in place: a temporary for each would sit in
    // postfix()'s frame, which every level of nesting pays.
    OUT_OF_LINE void member(Expr &e) {
        next();
        Value key;
        if (tok_ == K_CONSTRUCTOR) { key = sh_->s_constructor; next(); }
        else key = name();
        // The base flag is carried over, so base.f() still calls f with the current this.
        bool vb = e.viabase;
        SQInteger r = into_any(e);
        e = Expr();
        member_of(e, r, fb_->constant(key));
        e.viabase = vb;
    }

    OUT_OF_LINE void index(Expr &e) {
        next();
        bool vb = e.viabase;
        SQInteger r = into_any(e);
        Expr k = comma_expr();
        expect(']');
        e = Expr();
        e.k = X_MEMBER;
        e.r = r;
        e.viabase = vb;
        // Only a constant key within the short field is used in place, such as a["x"]. Other keys
        // occupy a register.
        if (k.k == X_CONST && k.key <= kShortK) { e.key = k.key; e.kconst = true; }
        else e.key = into_any(k);
    }

    // start: the line where the called expression began, which errors of the call report.
    OUT_OF_LINE void call(Expr &fn, int32_t start) {
        // Call layout: R[base] is the function, R[base+1] is this, and the arguments follow.
        // Method fills both from the receiver. base.f() takes f from the base class but passes
        // register 0, the current this. A plain call passes the caller's this. n counts this, so
        // f(a, b) emits Call base, 3, and the result lands in base.
        SQInteger base;
        if (fn.k == X_MEMBER) {
            Expr m = fn;
            free_expr(fn);
            base = fb_->alloc();
            fb_->alloc();
            if (m.viabase) {
                fb_->emit(m.kconst ? OP_GetField : OP_GetIndex, base, m.r, m.key);
                fb_->emit(OP_Mov, base + 1, 0);
            } else {
                fb_->emit(m.kconst ? OP_Method : OP_MethodX, base, m.r, m.key);
            }
        } else {
            base = into_next(fn);
            fb_->emit(OP_Mov, fb_->alloc(), 0);  // the caller's this
        }
        next();  // (
        SQInteger n = 1;
        while (tok_ != ')') {
            Expr a = expression();
            into_next(a);
            n++;
            if (tok_ == ',') {
                next();
                if (tok_ == ')') error("expression expected, found ')'");
            }
        }
        next();
        fb_->freereg = base + 1;
        lastcall_ = fb_->emit_at_line(start, OP_Call, base, n);
        fn = reg_expr(base);
    }

    // Compile-time constants become literal expressions, so they fold into negation and constant
    // operands just as literals do.
    Expr constant_expr(const Value &v) {
        Expr e;
        switch (v.tag()) {
        case Tag::Int: e.k = X_INT; e.ival = v.i(); break;
        case Tag::Float: e.k = X_FLOAT; e.fval = v.f(); break;
        case Tag::Bool: e.k = X_BOOL; e.ival = v.b(); break;
        case Tag::Null: e.k = X_NULL; break;
        default: e.k = X_CONST; e.key = fb_->constant(v); break;
        }
        return e;
    }

    // What may nest is parsed out of line, so that this frame, on every level's path, stays small.
    Expr primary() {
        switch (tok_) {
        case T_NAME: return name_expr();
        case '(': return parenthesized();
        case '[': return array_literal();
        case '{': return table_literal();
        case K_FUNCTION: case '@': return function_literal();
        case K_CLASS: next(); return class_body();
        case K_RAWCALL: return rawcall();
        default: return atom();
        }
    }

    OUT_OF_LINE Expr atom() {
        Expr e;
        switch (tok_) {
        case T_STRING: e.k = X_CONST; e.key = fb_->constant(text_value()); next(); return e;
        case T_INT: e.k = X_INT; e.ival = lex_.int_value(); next(); return e;
        case T_FLOAT: e.k = X_FLOAT; e.fval = lex_.float_value(); next(); return e;
        case K_NULL: e.k = X_NULL; next(); return e;
        case K_TRUE: e.k = X_BOOL; e.ival = 1; next(); return e;
        case K_FALSE: e.k = X_BOOL; e.ival = 0; next(); return e;
        case K_LINE: e.k = X_INT; e.ival = lex_.token_line(); next(); return e;
        case K_FILE: e.k = X_CONST; e.key = fb_->constant(str(sh_, source_)); next(); return e;
        case K_THIS: e.k = X_LOCAL; e.r = 0; next(); return e;
        case K_BASE: {
            next();
            SQInteger r = fb_->alloc();
            fb_->emit(OP_Base, r);
            e = reg_expr(r);
            e.viabase = true;
            return e;
        }
        case T_SCOPE: {
            next();
            SQInteger r = fb_->alloc();
            fb_->emit(OP_LoadRoot, r);
            member_of(e, r, fb_->constant(name()));
            return e;
        }
        default: error("expression expected");
        }
    }

    OUT_OF_LINE Expr table_literal() {
        next();
        SQInteger r = fb_->alloc();
        int32_t at = fb_->emit_s(OP_NewTable, r, 0);
        fb_->code[(size_t)at].s = (int32_t)slots(r, '}', false);
        return reg_expr(r);
    }

    OUT_OF_LINE Expr function_literal() {
        bool lambda = tok_ == '@';
        next();
        SQInteger env = env_binding();
        expect('(');
        return function_body(Value(), lambda, env);
    }

    // Resolution order is local, then captured variable, then compile-time const or enum, then a
    // run-time name. An enum must be followed by .member, which is resolved here, and an unknown
    // member is a compile error.
    OUT_OF_LINE Expr name_expr() {
        Value id = text_value();
        next();
        Expr e;
        SQInteger l = fb_->find_local(id);
        if (l >= 0) { e.k = X_LOCAL; e.r = fb_->active[(size_t)l].reg; return e; }
        SQInteger c = fb_->find_capture(id);
        if (c >= 0) { e.k = X_CELL; e.r = c; return e; }
        Table::Slot *k = sh_->consts.table()->find(id);
        if (k) {
            if (k->val.is(Tag::Table)) {
                // an enum: only Name.member
                Value en = k->val;
                if (tok_ != '.') error("expected '.'");
                next();
                Value member = name();
                Table::Slot *m = en.table()->find(member);
                if (!m) error("invalid enum member");
                return constant_expr(m->val);
            }
            return constant_expr(k->val);
        }
        e.k = X_NAME;
        e.key = fb_->constant(id);
        return e;
    }

    OUT_OF_LINE Expr parenthesized() {
        next();
        Expr in = comma_expr();
        expect(')');
        // parentheses make a value: a method loses its receiver
        materialize(in);
        // The member read is emitted here, so `(a.f)()` calls f with the caller's this rather than
        // with a.
        if (in.k == X_PENDING) in = reg_expr(into_next(in));
        in.viabase = false;
        return in;
    }

    // Each element is pushed in order. The element count is patched into NewArray afterwards as
    // its size hint.
    OUT_OF_LINE Expr array_literal() {
        next();
        SQInteger r = fb_->alloc();
        int32_t at = fb_->emit_s(OP_NewArray, r, 0);
        int32_t n = 0;
        while (tok_ != ']') {
            Expr v = expression();
            fb_->emit(OP_Push, r, into_any(v));
            free_expr(v);
            n++;
            if (tok_ == ',') next();
        }
        next();
        fb_->code[(size_t)at].s = n;
        return reg_expr(r);
    }

    // rawcall(f, this, args...): a call with an explicit this
    OUT_OF_LINE Expr rawcall() {
        next();
        expect('(');
        // The arguments fill consecutive registers from freereg: the function first, then this.
        // Call's count includes this, so rawcall(f, o, 1) has n = 3 and emits Call base, 2.
        SQInteger base = fb_->freereg, n = 0;
        while (tok_ != ')') {
            Expr a = expression();
            into_next(a);
            n++;
            if (tok_ == ',') next();
        }
        next();
        if (n < 2) error("rawcall needs a function and a this");
        fb_->freereg = base + 1;
        lastcall_ = fb_->emit(OP_Call, base, n - 1);
        return reg_expr(base);
    }

    // Table (or attribute) slots into the table in register r.
    OUT_OF_LINE SQInteger slots(SQInteger r, int closer, bool attributes) {
        // Accepts `function name()`, `constructor()`, `[expr] = v`, `"str": v` and `name = v`. The
        // constructor and string forms are not accepted inside attributes. Commas are optional,
        // and freereg is reset after each slot. The count is returned as the table's size hint.
        SQInteger n = 0;
        while (tok_ != closer) {
            Expr key, val;
            bool kconst = true;
            SQInteger kidx = 0, kreg = 0;
            if (tok_ == K_FUNCTION || (tok_ == K_CONSTRUCTOR && !attributes)) {
                bool ctor = tok_ == K_CONSTRUCTOR;
                next();
                Value nm = ctor ? sh_->s_constructor : member_name();
                expect('(');
                kidx = fb_->constant(nm);
                val = function_body(nm, false);
            } else if (tok_ == '[') {
                next();
                key = comma_expr();
                expect(']');
                expect('=');
                kreg = into_next(key);
                kconst = false;
                val = expression();
            } else if (tok_ == T_STRING && !attributes) {
                kidx = fb_->constant(text_value());
                next();
                expect(':');
                val = expression();
            } else {
                kidx = fb_->constant(name());
                expect('=');
                val = expression();
            }
            SQInteger vr = into_any(val);
            if (kconst) fb_->emit_kb(OP_SlotK, OP_Slot, r, kidx, vr);
            else fb_->emit(OP_Slot, r, kreg, vr);
            fb_->freereg = r + 1;
            n++;
            if (tok_ == ',') next();
        }
        next();
        return n;
    }

    // The class's register is allocated first. The base, read with heritage_ set so that a '('
    // ends it, goes into a register above. The attribute table, written between T_ATTR_OPEN and
    // T_ATTR_CLOSE, follows. NewClass is emitted once both are in place. For each member the key
    // goes into kr and the value into vr. A member's attributes are then copied to vr + 1, where
    // AddMember reads them when x & 2.
    OUT_OF_LINE Expr class_body() {
        SQInteger r = fb_->alloc();
        SQInteger flags = 0, basereg = 0, attrreg = 0;
        if (tok_ == K_EXTENDS) {
            next();
            heritage_ = true;
            Expr b = postfix();
            basereg = into_next(b);
            flags |= 1;
        }
        if (tok_ == T_ATTR_OPEN) {
            next();
            attrreg = fb_->alloc();
            fb_->emit_s(OP_NewTable, attrreg, 0);
            slots(attrreg, T_ATTR_CLOSE, true);
            flags |= 2;
        }
        expect('{');
        fb_->emit(OP_NewClass, r, basereg, attrreg, flags);
        fb_->freereg = r + 1;
        while (tok_ != '}') {
            SQInteger mflags = 0, attrs = -1;
            if (tok_ == T_ATTR_OPEN) {
                next();
                attrs = fb_->alloc();
                fb_->emit_s(OP_NewTable, attrs, 0);
                slots(attrs, T_ATTR_CLOSE, true);
            }
            if (tok_ == K_STATIC) {
                mflags |= 1;
                next();
            }
            SQInteger kr = fb_->alloc();
            Expr val;
            if (tok_ == K_FUNCTION || tok_ == K_CONSTRUCTOR) {
                bool ctor = tok_ == K_CONSTRUCTOR;
                next();
                Value nm = ctor ? sh_->s_constructor : member_name();
                expect('(');
                fb_->emit_s(OP_LoadK, kr, fb_->constant(nm));
                val = function_body(nm, false);
            } else if (tok_ == '[') {
                next();
                Expr k = comma_expr();
                expect(']');
                into(k, kr);
                fb_->freereg = kr + 1;
                expect('=');
                val = expression();
            } else {
                fb_->emit_s(OP_LoadK, kr, fb_->constant(name()));
                expect('=');
                val = expression();
            }
            SQInteger vr = fb_->alloc();
            into(val, vr);
            fb_->freereg = vr + 1;
            if (attrs >= 0) {
                // freereg is vr + 1 at this point, so the copy lands exactly in the register after
                // the value.
                fb_->emit(OP_Mov, fb_->alloc(), attrs);
                mflags |= 2;
            }
            fb_->emit(OP_AddMember, r, kr, vr, mflags);
            fb_->freereg = r + 1;
            if (tok_ == ';') next();
        }
        next();
        return reg_expr(r);
    }

    // The parameters of fn after the '(', up to the ')'; the count of default values.
    OUT_OF_LINE uint16_t parameters(FnBuilder &fn) {
        // this is always parameter 0 in register 0. Default values are compiled while fb_ is still
        // the outer function. They must be trailing, and they exclude `...`. vargv is declared
        // after the named parameters.
        fn.params.push_back(sh_->s_this);
        fn.declare(fn.alloc(), sh_->s_this);
        uint16_t ndef = 0;
        while (tok_ != ')') {
            if (tok_ == T_ELLIPSIS) {
                if (ndef) error("function with default parameters cannot have variable number of parameters");
                fn.vararg = true;
                next();
                if (tok_ != ')') error("expected ')'");
                break;
            }
            Value p = name();
            fn.params.push_back(p);
            fn.declare(fn.alloc(), p);
            if (tok_ == '=') {
                next();
                Expr d = expression();
                into_next(d);
                ndef++;
            } else if (ndef) {
                error("expected '='");
            }
            if (tok_ == ',') next();
            else if (tok_ != ')') error("expected ')' or ','");
        }
        next();
        fn.ndefaults = ndef;
        if (fn.vararg) fn.declare(fn.alloc(), sh_->s_vargv);
        return ndef;
    }

    OUT_OF_LINE void lambda_body() {
        // The body of a lambda is a single expression whose value is returned.
        Expr e = expression();
        fb_->emit(OP_Ret, into_any(e), 0, 0, 1);
    }

    // Parameters (after the '(') and body. Default values are computed in the enclosing
    // function, into consecutive registers where MakeClosure picks them up.
    // env >= 0: the register (just below the free ones) holding the environment to bind.
    OUT_OF_LINE Expr function_body(const Value &fname, bool lambda, SQInteger env = -1) {
        FnBuilder *outer = fb_;
        auto fn = std::make_unique<FnBuilder>(sh_, outer);
        fn->name = fname;
        fn->source = str(sh_, source_);
        // Default values are compiled into outer registers from defbase on. When there are any,
        // MakeClosure writes into defbase, where it picks them up.
        SQInteger defbase = outer->freereg;
        uint16_t ndef = parameters(*fn);
        std::vector<Breakable> loops;
        // The loop stack and lastcall_ are swapped for the nested function and restored
        // afterwards. This keeps break from binding to an outer loop and stops a call inside the
        // body from looking like the last call of the outer function.
        std::vector<Breakable> *savedloops = loops_;
        int32_t savedcall = lastcall_;
        loops_ = &loops;
        fb_ = fn.get();
        if (lambda) lambda_body();
        else statement();
        fb_->emit(OP_Ret);
        fb_->end_scope(0);
        fb_ = outer;
        loops_ = savedloops;
        lastcall_ = savedcall;
        Proto *p = fn->finish();
        outer->children.push_back(Value(p));
        SQInteger r = ndef ? defbase : outer->alloc();
        // MakeClosure is attributed to the line where the body ended.
        outer->line = (int32_t)lex_.token_line();
        outer->emit_s(OP_MakeClosure, r, (SQInteger)outer->children.size() - 1);
        if (env >= 0) {
            // BindEnv leaves the bound closure in the env register, and freereg drops to just
            // above the result, releasing the default-value registers.
            outer->emit(OP_BindEnv, env, r);
            r = env;
        }
        outer->freereg = r + 1;
        return reg_expr(r);
    }
};

}  // namespace

// On failure the error callback runs only when raise is set, but the message is always stored as
// the thread's error. On success the closure's root is a weak reference to the globals when they
// are a table, and null otherwise.
bool compile(SQVM *v, const char *src, SQInteger len, const char *source, bool raise, Value &out) {
    Parser p(v, src, len, source);
    Value proto;
    std::string msg;
    SQInteger line = 0, col = 0;
    if (!p.run(proto, msg, line, col)) {
        if (raise && v->sh->compile_error) v->sh->compile_error(v, msg.c_str(), source, line, col);
        v->error = str(v->sh, msg.c_str());
        return false;
    }
    WeakRef *root = v->globals.is(Tag::Table) ? weak_of(v->globals.obj()) : nullptr;
    out = Value(new_closure(v->sh, proto.proto(), root));
    return true;
}

}  // namespace sqi
