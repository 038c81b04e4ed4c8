// The interpreter: frames on a growable register stack, calls into script and native functions,
// the dispatch loop (computed goto), exceptions and try blocks, generators, and suspension.
#include "opcodes.h"
#include "thread.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

using namespace sqi;

// The register stack starts with 256 null registers, so short scripts never need to grow it.
SQVM::SQVM(Shared *s) : GcObject(Tag::Thread), sh(s) { grow(256); }

// regs comes from malloc with placement-new Values, so each Value is destroyed by hand before the
// block is freed.
SQVM::~SQVM() {
    reset();
    for (SQInteger i = 0; i < cap; i++) regs[i].~Value();
    free(regs);
}

// Frames are dropped first, while their registers still hold values. Open cells can then copy
// those values out before every register is cleared.
void SQVM::reset() {
    drop_frames();
    for (SQInteger i = 0; i < cap; i++) regs[i].clear();
    top = 0;
    api_base = 0;
    suspended = false;
    globals.clear();
    error.clear();
    body.clear();
}

// A generator running in a dropped frame dies with it: its registers were on this stack, and the
// frame held a reference to it.
void SQVM::drop_frames() {
    // Cells are closed before the frames go, so closures that outlive this thread keep the values
    // their cells point at.
    close_cells(0);
    for (Frame &f : frames) {
        // Marking the generator Dead makes a later resume fail with "resuming dead generator"
        // instead of using registers that no longer exist.
        if (Generator *g = f.gen) {
            f.gen = nullptr;
            g->state = Generator::Dead;
            decref(g);
        }
    }
    frames.clear();
    trys.clear();
}

// Doubles from the current capacity, or from 256 when empty, until need fits. For example, cap 256
// and need 700 give 512, then 1024. Values move as raw bytes, so no counts change and the old
// block is freed without destructors.
void SQVM::grow(SQInteger need) {
    if (need <= cap) return;
    SQInteger n = cap ? cap : 256;
    while (n < need) n *= 2;
    Value *nr = (Value *)malloc(sizeof(Value) * (size_t)n);
    if (regs) memcpy((void *)nr, (void *)regs, sizeof(Value) * (size_t)cap);
    for (SQInteger i = cap; i < n; i++) new (&nr[i]) Value();
    free(regs);
    regs = nr;
    cap = n;
    // Open cells point into the old block and are repointed here. Any other pointer or reference
    // into regs is stale after a grow, which is why the interpreter reloads R after calls.
    for (Cell *c = open_cells; c; c = c->next_open) c->where = &regs[c->reg];
}

void SQVM::push_grown(const Value &v) {
    // The copy is taken before growing, because v may refer to a register inside the block that
    // grow() is about to free.
    Value keep = v;
    grow(top + 1);
    regs[top++] = std::move(keep);
}

// ---------------------------------------------------------------------------------------------
Cell *SQVM::capture(SQInteger reg) {
    // open_cells is kept sorted by register, highest first. The walk stops at the first cell at or
    // below reg.
    Cell **pp = &open_cells;
    while (*pp && (*pp)->reg > reg) pp = &(*pp)->next_open;
    // An existing open cell for the register is reused, so every closure capturing the same local
    // shares one cell.
    if (*pp && (*pp)->reg == reg) return *pp;
    Cell *c = new Cell();
    c->where = &regs[reg];
    c->reg = reg;
    c->next_open = *pp;
    *pp = c;
    // This reference belongs to the open list and is dropped when the cell closes. Each closure
    // that stores the cell adds its own.
    incref(c);  // held by the open list
    sh->track(c);
    return c;
}

void SQVM::close_cells(SQInteger from) {
    // The list is sorted highest first, so popping from the head closes exactly the cells whose
    // register is at or above from.
    while (open_cells && open_cells->reg >= from) {
        Cell *c = open_cells;
        open_cells = c->next_open;
        // Closing copies the register's value into the cell and points where at that copy. Reads
        // and writes through where keep working after the register is reused.
        c->own = *c->where;
        c->where = &c->own;
        c->next_open = nullptr;
        decref(c);
    }
}

void SQVM::report(const Value &err) {
    // in_handler stops an error raised inside the handler from calling the handler again.
    if (sh->errhandler.is_null() || in_handler) return;
    in_handler = true;
    // error is saved and restored because the handler's own call may overwrite it. The caller
    // still sees the error being reported.
    Value h = sh->errhandler, saved = error, r;
    // The handler is called with the thread's globals as this and the error as its one argument.
    push(globals);
    push(err);
    call_top(h, 2, r);
    error = saved;
    in_handler = false;
}

void SQVM::debug_event(SQInteger type, SQInteger line) {
    // Only script frames have a line to report. in_hook keeps the hook's own calls from producing
    // events of their own.
    if (in_hook || frames.empty() || frames.back().fn->kind != Tag::Closure) return;
    Frame &f = frames.back();
    Proto *p = ((Closure *)f.fn)->proto;
    // When no line is given, it comes from the instruction before pc, since pc already points past
    // the one running. At a function's first instruction there is none before, so pc itself is
    // used.
    if (!line) line = p->line_at(f.pc > p->code.data() ? f.pc - 1 : f.pc);
    const char *src = p->source.is(Tag::Str) ? p->source.str()->data : "unknown";
    const char *fname = p->name.is(Tag::Str) ? p->name.str()->data : "unknown";
    in_hook = true;
    // A native hook takes precedence, and the closure hook is then not called.
    if (sh->hook_native) {
        sh->hook_native(this, type, src, line, fname);
    } else if (!sh->hook_closure.is_null()) {
        Value h = sh->hook_closure, saved = error, r, srcv = p->source, namev = p->name;
        push(globals);
        push(Value::integer(type));
        push(srcv);
        push(Value::integer(line));
        push(namev);
        call_top(h, 5, r);
        error = saved;
    }
    in_hook = false;
}

void Shared::hooks_changed() {
    // Folds "some hook is set" into one bit of watch, so the dispatch loop tests a single atomic
    // byte instead of both hook fields.
    if (hook_native || !hook_closure.is_null()) watch.fetch_or(kWatchHook);
    else watch.fetch_and((uint8_t)~kWatchHook);
}

void Shared::end_interrupt() {
    // Clears the request and the unwinding state together, with the once-only report flag, so the
    // next interruption starts fresh.
    watch.fetch_and((uint8_t)~(kWatchInterrupt | kWatchUnwinding));
    interrupt_reported = false;
}

// The error of sq_interrupt: from here until the host's call returns, no try block catches it.
// Reported once, where it stops when it can be.
void SQVM::begin_interrupt(bool raise) {
    // acquire: pairs with sq_interrupt, so its reason is in place
    sh->watch.fetch_or(kWatchUnwinding, std::memory_order_acquire);
    // A relaxed load is enough here, since the acquire on the fetch_or above already orders it
    // after sq_interrupt's store.
    const char *why = sh->interrupt_reason.load(std::memory_order_relaxed);
    error = str(sh, why ? why : "interrupted");
    // When neither applies, the report waits for report_interrupt in the loop that stops the
    // unwinding and was asked to raise.
    if (raise || sh->notifyall) report_interrupt();
}

void SQVM::report_interrupt() {
    // interrupt_reported makes one interruption produce one report, even though several nested
    // loops pass it on.
    if (sh->interrupt_reported) return;
    sh->interrupt_reported = true;
    report(error);
}

// `function[env]`: into env's register, the closure just made in fn's, bound to env.
bool SQVM::bind_env(Value &env, const Value &fn) {
    // Only tables, classes and instances can serve as environments.
    if (!env.is(Tag::Table) && !env.is(Tag::Class) && !env.is(Tag::Instance))
        return fail("cannot bind a %s as environment object", type_name(env));
    // Only a closure is bound; any other value in fn is just copied into env's register. The
    // closure keeps its environment through a weak reference, counting the new one before
    // releasing any old one.
    if (fn.is(Tag::Closure)) {  // just made, so no one else sees it change
        Closure *c = fn.closure();
        WeakRef *w = weak_of(env.obj());
        incref(w);
        if (c->env) decref(c->env);
        c->env = w;
    }
    // The environment's register is overwritten by the function, so the instruction's result is
    // the bound closure.
    env = fn;
    return true;
}

// ---------------------------------------------------------------------------------------------
static bool check_masks(SQVM *v, NativeFn *f, SQInteger n, SQInteger base) {
    // Only as many parameters are checked as there are both masks and arguments, and a mask of -1
    // accepts any type. For example, masks {-1, m} with n = 3 leave this unchecked and test only
    // argument 1 against m.
    size_t m = std::min(f->masks.size(), (size_t)n);
    for (size_t i = 0; i < m; i++) {
        SQInteger mask = f->masks[i];
        if (mask == -1) continue;
        Tag t = v->regs[base + (SQInteger)i].tag();
        // The reported index counts this as 0.
        if (!(mask & _RAW_TYPE((SQInteger)api_type(t)))) return v->fail_param((SQInteger)i, mask, t);
    }
    return true;
}

bool SQVM::call_native(NativeFn *f, SQInteger n, SQInteger base, Value &out, bool &suspend) {
    suspend = false;
    // A stop asked for is heard at every native call, a metamethod's too, so nothing a stopped
    // call goes on to do reaches the host; but not by the error handler that reports it.
    if ((sh->watch.load(std::memory_order_relaxed) & (kWatchInterrupt | kWatchUnwinding)) == kWatchInterrupt &&
        !in_handler) {
        // false: the report is left to whichever loop stops the unwinding.
        begin_interrupt(false);
        return false;
    }
    // A positive arity is an exact count including this, a negative one a minimum, and 0 accepts
    // any count. For example, arity -2 accepts n >= 2, and arity 3 accepts only n = 3.
    if ((f->arity > 0 && f->arity != n) || (f->arity < 0 && n < -f->arity)) return fail("wrong number of parameters");
    if (!f->masks.empty() && !check_masks(this, f, n, base)) return false;
    // nested counts native-to-script transitions across nested interpreter loops and native calls,
    // capped at kMaxNestedCalls.
    if (nested + 1 > kMaxNestedCalls) return fail("Native stack overflow");
    SQInteger nfree = (SQInteger)f->free.size();
    // A native is given at least 32 free registers above its arguments and free variables before
    // it starts pushing.
    if (base + n + nfree + 32 > cap) grow(base + n + nfree + 32);
    SQInteger saved_top = top, saved_base = api_base;
    // top is set just past the arguments, so the native sees exactly n values from api_base. Its
    // free variables are pushed after them.
    top = base + n;
    for (SQInteger i = 0; i < nfree; i++) regs[top++] = f->free[(size_t)i];
    // A function bound to an environment sees the environment's target as this instead of the
    // caller's.
    if (f->env && f->env->target) regs[base] = Value(f->env->target);
    api_base = base;
    // The pushed frame has a null pc, which marks it as native for anything that walks the frames
    // while the native runs.
    frames.emplace_back();
    Frame &fr = frames.back();
    fr.pc = nullptr;
    fr.fn = f;  // the caller holds it
    fr.base = (uint32_t)base;
    fr.caller_top = (uint32_t)saved_top;
    fr.ret = -1;
    fr.ntry = 0;
    fr.exits = fr.ctor = fr.foreach_gen = 0;
    fr.gen = nullptr;
    nested++;
    // The native may grow the stack. After this, registers are reached only by index, never
    // through earlier pointers.
    SQInteger r = f->fn(this);
    nested--;
    frames.pop_back();
    bool ok = true;
    // On suspension the result is the value the native pushed above its arguments and free
    // variables. If it pushed none, the result is null.
    if (r == kSuspendCode) {
        suspend = true;
        if (top > base + n + nfree) out = regs[top - 1];
        else out.clear();
    } else if (r < 0) {
        ok = false;
    } else if (r > 0) {
        if (top > base) out = regs[top - 1];
        else out.clear();
    } else {
        out.clear();
    }
    // Everything the native used is cleared, arguments and free variables included, before the
    // caller's top and API window come back.
    for (SQInteger i = base; i < top; i++) regs[i].clear();
    api_base = saved_base;
    top = saved_top;
    return ok;
}

bool SQVM::call(const Value &fn, SQInteger n, SQInteger base, Value &out, bool raise) {
    switch (fn.tag()) {
    case Tag::Closure: return run(fn.closure(), n, base, out, raise);
    case Tag::NativeFn: {
        bool suspend;
        // keep holds the native alive in case fn refers to a register the call clears or
        // overwrites.
        Value keep = fn;
        bool ok = call_native(fn.native(), n, base, out, suspend);
        // Suspension can only be carried out by the interpreter's own call instruction. Here the
        // native has already run, and its request is turned into an error.
        if (suspend) return fail("cannot suspend through native calls/metamethods");
        return ok;
    }
    case Tag::Class: {
        // The constructor runs with the new instance as this in regs[base], in place of the
        // caller's this. Its return value is ignored; if it fails, the instance is dropped.
        Instance *i = new_instance(sh, fn.cls());
        Value inst(i);
        if (fn.cls()->ctor >= 0) {
            Value ctor = fn.cls()->methods[(size_t)fn.cls()->ctor].val, r;
            regs[base] = inst;
            if (!call(ctor, n, base, r, raise)) return false;
        }
        out = inst;
        return true;
    }
    case Tag::Table: case Tag::Instance: case Tag::UserData: {
        Value mm;
        if (meta(fn, M_CALL, mm)) {
            // _call(this = the object, the caller's this, arguments...)
            grow(top + n + 2);
            Value self = fn;
            SQInteger nb = top;
            push(self);
            for (SQInteger i = 0; i < n; i++) push(regs[base + i]);
            bool ok = call(mm, n + 1, nb, out, raise);
            // The copies are removed after the call; the caller's own arguments at base are
            // untouched.
            pop(n + 1);
            return ok;
        }
        break;
    }
    default: break;
    }
    return fail("attempt to call '%s'", type_name(fn));
}

// Sets up the frame of a script function whose this is at absolute register base with n values.
// 0 error, 1 frame pushed, 2 generator created (in genout).
static int enter(SQVM *v, Closure *fn, SQInteger n, SQInteger base, int32_t ret, Value &genout) {
    Proto *p = fn->proto;
    // np counts this. Without varargs, n may run from np - ndefaults up to np; for example, np = 3
    // with ndefaults = 1 accepts 2 or 3. With varargs, any n >= np is accepted.
    SQInteger np = p->nparams;
    if (n != np) {
        if (p->vararg) {
            if (n < np) return v->fail("wrong number of parameters (%lld passed, at least %lld required)", n, np), 0;
        } else if (n > np || n < np - p->ndefaults) {
            return v->fail("wrong number of parameters (%lld passed, %lld required)", n, np), 0;
        }
    }
    if ((SQInteger)v->frames.size() >= kMaxFrames) return v->fail("stack overflow"), 0;
    // Varargs beyond np sit above the frame's nregs until they are moved into the array, so they
    // count toward the room needed.
    SQInteger need = base + p->nregs + (n > np ? n - np : 0);
    if (need > v->cap) v->grow(need + 256);
    Value *R = &v->regs[base];
    // Missing trailing parameters take the last defaults. With np = 3, ndefaults = 1 and n = 2,
    // R[2] gets defaults[2 - (3 - 1)] = defaults[0].
    for (SQInteger i = n; i < np; i++) R[i] = fn->defaults[i - (np - p->ndefaults)];
    if (p->vararg) {
        SQInteger extra = n - np;
        Array *a = new_array(v->sh, extra);
        // The extras are moved out of R[np..n-1] before the array takes R[np]. With n == np, the
        // array is empty.
        for (SQInteger i = 0; i < extra; i++) a->items[(size_t)i] = std::move(R[np + i]);
        R[np] = Value(a);
    }
    // A bound environment replaces this with its target, or with null once the target is gone.
    if (fn->env) {
        if (fn->env->target) R[0] = Value(fn->env->target);
        else R[0].clear();
    }
    // A generator function runs nothing when called. Its registers move into the new generator,
    // and the caller receives the generator instead of a frame.
    if (p->generator) {
        Generator *g = new_generator(v->sh, fn);
        genout = Value(g);
        g->regs.resize(p->nregs);
        g->regs[0] = R[0];  // the caller's register keeps this for now
        for (SQInteger i = 1; i < p->nregs; i++) g->regs[(size_t)i] = std::move(R[i]);
        // a suspended generator holds its this weakly
        if (g->regs[0].is_object()) g->regs[0] = Value(weak_of(g->regs[0].obj()));
        g->pc = p->code.data();
        return 2;
    }
    // ret is the absolute register that Ret writes the result into, or -1 when the caller takes it
    // another way.
    Frame f;
    f.pc = p->code.data();
    f.fn = fn;
    f.base = (uint32_t)base;
    f.caller_top = (uint32_t)v->top;
    f.ret = ret;
    f.ntry = 0;
    f.exits = 0;
    f.ctor = 0;
    f.foreach_gen = 0;
    f.gen = nullptr;
    v->frames.push_back(std::move(f));
    // top now covers the whole frame, so anything pushed during the call lands above its
    // registers.
    v->top = base + p->nregs;
    return 1;
}

// Puts a suspended generator's registers back on the stack above the current top.
static bool resume(SQVM *v, Generator *g, int32_t ret) {
    // Only a Suspended generator can be resumed, and the two other states get their own messages.
    if (g->state == Generator::Dead) return v->fail("resuming dead generator");
    if (g->state == Generator::Running) return v->fail("resuming active generator");
    if ((SQInteger)v->frames.size() >= kMaxFrames) return v->fail("stack overflow");
    Closure *fn = g->fn.closure();
    Proto *p = fn->proto;
    SQInteger base = v->top;
    // The generator's registers go onto the stack at the current top, plus 256 spare registers.
    if (base + p->nregs + 256 > v->cap) v->grow(base + p->nregs + 256);
    // the registers move as raw bytes (a zeroed Value is null); the stack slots are null here
    for (SQInteger i = 0; i < p->nregs; i++) v->regs[base + i].clear();
    memcpy((void *)&v->regs[base], (void *)g->regs.data(), sizeof(Value) * p->nregs);
    memset((void *)g->regs.data(), 0, sizeof(Value) * p->nregs);
    // A suspended generator holds this weakly; while it runs, the register holds the target again.
    if (v->regs[base].is(Tag::WeakRef)) v->regs[base] = weak_target(v->regs[base].weakref());
    // Cells saved with generator-relative registers are rebased onto the stack. Each is inserted
    // into open_cells in sorted position, so close_cells still finds them.
    for (Cell *c = g->cells; c;) {
        Cell *nx = c->next_open;
        c->reg += base;
        Cell **pp = &v->open_cells;
        while (*pp && (*pp)->reg > c->reg) pp = &(*pp)->next_open;
        c->next_open = *pp;
        *pp = c;
        c->where = &v->regs[c->reg];
        c = nx;
    }
    g->cells = nullptr;
    uint32_t findex = (uint32_t)v->frames.size();
    // Saved try handlers get the new frame's index and an absolute catch register, and become this
    // frame's ntry.
    for (Handler h : g->handlers) {
        h.frame = findex;
        h.catch_reg += (uint32_t)base;
        v->trys.push_back(h);
    }
    Frame f;
    f.pc = g->pc;
    f.fn = fn;
    // hold keeps the closure alive, because no caller register holds the function being resumed.
    f.hold = g->fn;
    f.base = (uint32_t)base;
    f.caller_top = (uint32_t)v->top;
    f.ret = ret;
    f.ntry = (uint16_t)g->handlers.size();
    f.exits = 0;
    f.ctor = 0;
    f.foreach_gen = 0;
    f.gen = g;
    // This reference is dropped when the frame ends, in leave_frame or on a yield.
    incref(g);  // the frame holds its generator
    g->handlers.clear();
    v->frames.push_back(std::move(f));
    v->top = base + p->nregs;
    g->state = Generator::Running;
    return true;
}

// Moves the running generator frame (the top frame) back into its generator.
static void suspend_gen(SQVM *v, Frame &f) {
    // The inverse of resume: registers, open cells and handlers move back into the generator with
    // frame-relative positions, and the frame's stack slots are zeroed.
    Generator *g = f.gen;
    Proto *p = ((Closure *)f.fn)->proto;
    SQInteger base = f.base;
    if (g->regs.size() != p->nregs) g->regs.resize(p->nregs);
    for (Value &r : g->regs) r.clear();
    memcpy((void *)g->regs.data(), (void *)&v->regs[base], sizeof(Value) * p->nregs);
    memset((void *)&v->regs[base], 0, sizeof(Value) * p->nregs);
    if (g->regs[0].is_object()) g->regs[0] = Value(weak_of(g->regs[0].obj()));
    Cell **tail = &g->cells;
    // Only cells at or above base belong to this frame. The list's order is kept, so resume can
    // reinsert them.
    while (v->open_cells && v->open_cells->reg >= base) {
        Cell *c = v->open_cells;
        v->open_cells = c->next_open;
        c->reg -= base;
        c->where = &g->regs[(size_t)c->reg];
        c->next_open = nullptr;
        *tail = c;
        tail = &c->next_open;
    }
    // A frame's handlers are always the last ntry entries of trys.
    size_t first = v->trys.size() - f.ntry;
    for (size_t i = first; i < v->trys.size(); i++) {
        Handler h = v->trys[i];
        h.catch_reg -= (uint32_t)base;
        g->handlers.push_back(h);
    }
    v->trys.resize(first);
    f.ntry = 0;
    g->pc = f.pc;
    g->state = Generator::Suspended;
}

void SQVM::leave_frame() {
    Frame &f = frames.back();
    // The frame's cells are closed before its registers are cleared, so captured values survive.
    if (open_cells && open_cells->reg >= (SQInteger)f.base) close_cells(f.base);
    if (f.ntry) trys.resize(trys.size() - f.ntry);
    SQInteger from = f.base, to = top, back = f.caller_top;
    Generator *g = f.gen;
    frames.pop_back();
    // A generator frame that returns is finished, and its generator is marked Dead.
    if (g) {
        g->state = Generator::Dead;
        decref(g);
    }
    // Only object registers are cleared. Scalars left in the slots hold no references.
    for (Value *r = regs + from, *e = regs + to; r < e; r++)
        if (r->is_object()) r->clear();
    top = back;
}

bool SQVM::run(Closure *fn, SQInteger n, SQInteger base, Value &out, bool raise) {
    // A script call from native code counts as one more nested transition, like a native call.
    if (nested + 1 > kMaxNestedCalls) return fail("Native stack overflow");
    if (sh->watch.load(std::memory_order_relaxed) & kWatchInterrupt) {
        // With no frames running, nothing else would report the interruption, so it is reported
        // here if asked.
        begin_interrupt(raise && frames.empty());  // with frames, the loop that called reports it
        return false;
    }
    // exit_depth is the frame count before entering. The loop returns once the new frame is gone.
    SQInteger exit_depth = (SQInteger)frames.size();
    SQInteger saved_top = top;
    // top is raised to cover the arguments. caller_top is then reset to saved_top, so leaving the
    // frame restores the caller's original top.
    if (top < base + n) top = base + n;
    Value gen;
    int r = enter(this, fn, n, base, -1, gen);
    if (r == 0) {
        // Refused arguments: on an idle VM (a thread's call) no running function will report it.
        top = saved_top;
        if (raise && frames.empty()) report(error);
        return false;
    }
    // A generator function produces its generator at once, and no code runs.
    if (r == 2) { top = saved_top; out = gen; return true; }
    frames.back().caller_top = (uint32_t)saved_top;
    // exits marks the frame whose return or yield ends this interpret() call.
    frames.back().exits = 1;
    if (sh->watch.load(std::memory_order_relaxed) & kWatchHook) {
        debug_event('c', 0);
        if (sh->watch.load(std::memory_order_relaxed) & kWatchInterrupt) {
            begin_interrupt(raise);  // in the hook: the function does not begin
            // pending_throw makes the loop start at raise_error, so the interruption unwinds this
            // fresh frame.
            return interpret(exit_depth, out, raise, true);
        }
    }
    return interpret(exit_depth, out, raise, false);
}

bool SQVM::resume_gen(Generator *g, Value &out, bool raise) {
    if (nested + 1 > kMaxNestedCalls) return fail("Native stack overflow");
    SQInteger exit_depth = (SQInteger)frames.size();
    // A resume failure (dead, running, too deep) is returned directly, without starting a loop.
    if (!resume(this, g, -1)) return false;
    frames.back().exits = 1;
    return interpret(exit_depth, out, raise, false);
}

bool SQVM::wake(Value &out, bool raise) {
    // The loop that suspended returned through its innermost exits frame; waking continues down to
    // that frame. With no exits frame, exit_depth stays 0.
    SQInteger exit_depth = 0;
    for (SQInteger i = (SQInteger)frames.size() - 1; i >= 0; i--)
        if (frames[(size_t)i].exits) { exit_depth = i; break; }
    // throw_on_wake makes the woken loop start by raising the pending error instead of continuing.
    bool pending = throw_on_wake;
    throw_on_wake = false;
    suspended = false;
    return interpret(exit_depth, out, raise, pending);
}

// ---------------------------------------------------------------------------------------------
bool SQVM::interpret(SQInteger exit_depth, Value &out, bool raise, bool pending_throw) {
    // Every return from the loop below undoes both counters.
    nested++;
    loops++;
    Frame *f;
    const Instr *pc;
    Value *R;
    const Value *K;
    Closure *cl;
    Instr i;

// The frame's pc is stored before anything that can raise, run hooks or scripts, or collect. Error
// lines, hooks and handlers all read f->pc.
#define SYNC() (f->pc = pc)
// After a call that may run scripts, frames and regs can both have been reallocated, so f and R
// are reloaded. pc and constants stay valid because the same frame is running.
#define REFRESH()                      \
    do {                               \
        f = &frames.back();            \
        R = &regs[f->base];            \
    } while (0)
// After the running frame changes, pc, closure and constants come from the new frame as well.
#define ENTER_FRAME()                  \
    do {                               \
        f = &frames.back();            \
        pc = f->pc;                    \
        R = &regs[f->base];            \
        cl = (Closure *)f->fn;         \
        K = cl->proto->consts.data();  \
    } while (0)
// A computed goto does not run destructors, so handlers with Value locals leave through
// next_instr; FAST() is for places where no such local is alive.
#define FAST()                         \
    do {                               \
        i = *pc++;                     \
        goto *labels[i.op];            \
    } while (0)
// NEXT leaves a handler through an ordinary goto, which destroys the handler's Value locals before
// the next dispatch.
#define NEXT() goto next_instr
// i.x selects a constant for operand c instead of a register.
#define RKC() (i.x ? K[i.c] : R[i.c])
#define WATCH() sh->watch.load(std::memory_order_relaxed)
#define HOOKED() (WATCH() & kWatchHook)

    // The table is built from the same SQI_OPS list as the opcodes, so labels[op] lines up with
    // each opcode.
    static const void *const labels[] = {
#define SQI_OP_LABEL(n) &&L_##n,
        SQI_OPS(SQI_OP_LABEL)
#undef SQI_OP_LABEL
    };

    ENTER_FRAME();
    if (pending_throw) goto raise_error;
next_instr:
    FAST();

L_LoadK: R[i.a] = K[i.u]; FAST();
L_LoadI: R[i.a].set_int(i.s); FAST();
L_LoadF: R[i.a].set_float(i.fl); FAST();
L_LoadB: R[i.a].set_bool(i.x); FAST();
// Clears i.b consecutive registers starting at i.a.
L_LoadNull: for (int k = 0; k < i.b; k++) R[i.a + k].clear(); NEXT();
L_LoadRoot: {
    // The root table is held weakly, and a dead root reads as null.
    WeakRef *w = cl->root;
    if (w && w->target) R[i.a] = Value(w->target);
    else R[i.a].clear();
    NEXT();
}
L_Mov: R[i.a] = R[i.b]; FAST();
// where points at the stack register while the cell is open and at the cell's own copy once
// closed.
L_GetCell: R[i.a] = *cl->cells[i.b]->where; FAST();
L_SetCell: *cl->cells[i.a]->where = R[i.b]; FAST();
// Fast paths cover only a table's own slot, an instance member and a class member. Misses,
// delegates and metamethods go through get().
L_GetField: {
    const Value &o = R[i.b];
    if (o.is(Tag::Table)) {
        Table::Slot *s = o.table()->find_str(K[i.c].str());
        if (s) { R[i.a] = through_weak(s->val); FAST(); }
    } else if (o.is(Tag::Instance)) {
        Instance *in = o.inst();
        Table::Slot *s = in->cls->index->find_str(K[i.c].str());
        if (s) {
            SQInteger ref = s->val.i();
            // The REF_FIELD bit in an index entry selects the per-instance fields, otherwise the
            // class's method list. ref_pos gives the position in either.
            R[i.a] = through_weak((ref & REF_FIELD) ? in->fields[ref_pos(ref)] : in->cls->methods[(size_t)ref_pos(ref)].val);
            FAST();
        }
    } else if (o.is(Tag::Class)) {
        Table::Slot *s = o.cls()->index->find_str(K[i.c].str());
        if (s) { R[i.a] = through_weak(o.cls()->member(s->val.i())); FAST(); }
    }
    // o refers into regs, which get() may reallocate by running scripts, so the operands are
    // copied first.
    Value self = o, res;
    SYNC();
    if (!get(self, K[i.c], res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    NEXT();
}
L_GetIndex: {
    const Value &o = R[i.b], &k = R[i.c];
    if (o.is(Tag::Array) && k.is_int()) {
        SQInteger n = k.i();
        // Only in-range integer indexes take the fast path. Out-of-range and negative indexes go
        // to get(), which raises or consults delegates.
        if (n >= 0 && n < o.array()->count()) { R[i.a] = through_weak(o.array()->items[(size_t)n]); FAST(); }
    } else if (o.is(Tag::Table)) {
        Table::Slot *s = o.table()->find(k);
        if (s) { R[i.a] = through_weak(s->val); FAST(); }
    }
    Value self = o, key = k, res;
    SYNC();
    if (!get(self, key, res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    NEXT();
}
L_SetField: {
    const Value &o = R[i.a];
    if (o.is(Tag::Table)) {
        Table::Slot *s = o.table()->find_str(K[i.b].str());
        // Only existing table keys are set directly. New keys go through set(), which decides what
        // happens for a missing key.
        if (s) { s->val = R[i.c]; FAST(); }
    } else if (o.is(Tag::Instance)) {
        Instance *in = o.inst();
        Table::Slot *s = in->cls->index->find_str(K[i.b].str());
        // Only per-instance fields are written here. Assigning a method name falls through to
        // set().
        if (s && (s->val.i() & REF_FIELD)) { in->fields[ref_pos(s->val.i())] = R[i.c]; FAST(); }
    }
    Value self = o, val = R[i.c];
    SYNC();
    if (!set(self, K[i.b], val)) goto raise_error;
    REFRESH();
    NEXT();
}
L_SetIndex: {
    const Value &o = R[i.a], &k = R[i.b];
    if (o.is(Tag::Array) && k.is_int()) {
        SQInteger n = k.i();
        if (n >= 0 && n < o.array()->count()) { o.array()->items[(size_t)n] = R[i.c]; FAST(); }
    }
    Value self = o, key = k, val = R[i.c];
    SYNC();
    if (!set(self, key, val)) goto raise_error;
    REFRESH();
    NEXT();
}
L_GetName: {
    const Value &self = R[0];
    String *k = K[i.u].str();
    // The root table is used only while the closure's weak reference to it is alive.
    Table *root = cl->root && cl->root->target ? (Table *)cl->root->target : nullptr;
    if (self.is(Tag::Table)) {
        Table *t = self.table();
        Table::Slot *s = t->find_str(k);
        if (s) { R[i.a] = through_weak(s->val); FAST(); }
        // These shortcuts apply only when no parent or _get could intervene. Otherwise get_name
        // handles the full lookup.
        if (!t->parent && root) {
            // no delegate: the built-in methods of tables, then the root table
            s = sh->delegates[(int)Tag::Table].table()->find_str(k);
            if (!s) s = root->find_str(k);
            if (s) { R[i.a] = through_weak(s->val); FAST(); }
        }
    } else if (self.is(Tag::Instance)) {
        Instance *in = self.inst();
        Table::Slot *s = in->cls->index->find_str(k);
        if (s) {
            SQInteger ref = s->val.i();
            R[i.a] = through_weak((ref & REF_FIELD) ? in->fields[ref_pos(ref)] : in->cls->methods[(size_t)ref_pos(ref)].val);
            FAST();
        }
        if (in->cls->meta[M_GET].is_null() && root) {
            s = sh->delegates[(int)Tag::Instance].table()->find_str(k);
            if (!s) s = root->find_str(k);
            if (s) { R[i.a] = through_weak(s->val); FAST(); }
        }
    }
    Value selfv = self, res;
    SYNC();
    if (!get_name(selfv, cl, K[i.u], res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    NEXT();
}
L_SetName: {
    const Value &self = R[0];
    if (self.is(Tag::Table)) {
        Table::Slot *s = self.table()->find_str(K[i.u].str());
        if (s) { s->val = R[i.a]; FAST(); }
    } else if (self.is(Tag::Instance)) {
        Instance *in = self.inst();
        Table::Slot *s = in->cls->index->find_str(K[i.u].str());
        if (s && (s->val.i() & REF_FIELD)) { in->fields[ref_pos(s->val.i())] = R[i.a]; FAST(); }
    }
    Value selfv = self, val = R[i.a];
    SYNC();
    if (!set_name(selfv, cl, K[i.u], val)) goto raise_error;
    REFRESH();
    NEXT();
}
// Creates a slot (<-) with a dynamic key, always through newslot.
L_Slot: {
    Value self = R[i.a], key = R[i.b], val = R[i.c];
    SYNC();
    if (!newslot(self, key, val, false)) goto raise_error;
    REFRESH();
    NEXT();
}
L_SlotK: {
    // A table with no parent is inserted into directly. Tables with a parent, and other kinds, go
    // through newslot.
    if (R[i.a].is(Tag::Table) && !R[i.a].table()->parent) {
        R[i.a].table()->insert(K[i.b], R[i.c]);
        NEXT();
    }
    Value self = R[i.a], val = R[i.c];
    SYNC();
    if (!newslot(self, K[i.b], val, false)) goto raise_error;
    REFRESH();
    NEXT();
}
L_Delete: {
    // The result is the removed value, which lands in R[i.a].
    Value self = R[i.b], key = R[i.c], res;
    SYNC();
    if (!remove(self, key, res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    NEXT();
}
// Fetches a method for the call that follows: the method goes to R[a] and the receiver to R[a+1],
// where that call expects this.
L_Method: {
    const Value &obj = R[i.b];
    if (obj.is(Tag::Instance)) {
        Instance *in = obj.inst();
        Table::Slot *s = in->cls->index->find_str(K[i.c].str());
        if (s) {
            SQInteger ref = s->val.i();
            const Value &m = (ref & REF_FIELD) ? in->fields[ref_pos(ref)] : in->cls->methods[(size_t)ref_pos(ref)].val;
            // Members stored as weak references skip the fast path, and the slow path is used
            // instead.
            if (!m.is(Tag::WeakRef)) {
                R[i.a + 1] = obj;  // a + 1 != b unless the receiver is already in place
                R[i.a] = m;
                FAST();
            }
        }
    } else if (obj.is(Tag::Table)) {
        Table::Slot *s = obj.table()->find_str(K[i.c].str());
        if (s && !s->val.is(Tag::WeakRef)) {
            const Value &m = s->val;
            R[i.a + 1] = obj;
            R[i.a] = m;
            FAST();
        }
    } else if (obj.tag() != Tag::Class && obj.tag() != Tag::UserData && obj.tag() != Tag::Null &&
               obj.tag() != Tag::UserPtr && sh->delegates[(int)obj.tag()].is(Tag::Table)) {
        // values whose methods are only the built-in ones
        Table::Slot *s = sh->delegates[(int)obj.tag()].table()->find_str(K[i.c].str());
        if (s) {
            const Value &m = s->val;
            R[i.a + 1] = obj;
            R[i.a] = m;
            FAST();
        }
    }
    // On the slow path, get() resolves the method, and the receiver copy is stored after the
    // method.
    Value self = obj, res;
    SYNC();
    if (!get(self, K[i.c], res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    R[i.a + 1] = std::move(self);
    NEXT();
}
// The same as Method, with the key taken from a register.
L_MethodX: {
    Value self = R[i.b], key = R[i.c], res;
    SYNC();
    if (!get(self, key, res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    R[i.a + 1] = std::move(self);
    NEXT();
}
// A call's arguments start at base = R[a+1], with this first. The callee sits in R[a], and that
// register receives the result (base - 1).
L_Call:
L_TailCall: {
    SQInteger n = i.b;
    SQInteger base = f->base + i.a + 1;
    SYNC();
    Value &callee = R[i.a];
    switch (callee.tag()) {
    case Tag::Closure: {
        Closure *target = callee.closure();
        Proto *tp = target->proto;
        // The fast path needs an exact argument count, no varargs, generator or environment, and a
        // zero watch byte. It cannot miss a hook or an interruption.
        if (n == tp->nparams && !tp->vararg && !tp->generator && !target->env && i.op == OP_Call &&
            (SQInteger)frames.size() < kMaxFrames && !WATCH()) {
            // the common call: exact arguments, nothing to prepare
            if (base + tp->nregs > cap) grow(base + tp->nregs + 256);
            frames.emplace_back();
            Frame &nf = frames.back();
            nf.pc = tp->code.data();
            nf.fn = target;
            nf.base = (uint32_t)base;
            nf.caller_top = (uint32_t)top;
            nf.ret = (int32_t)(base - 1);
            nf.ntry = 0;
            nf.exits = nf.ctor = nf.foreach_gen = 0;
            nf.gen = nullptr;
            top = base + tp->nregs;
            ENTER_FRAME();
            FAST();
        }
        // An interruption is heard before the callee's frame is made.
        if (WATCH() & kWatchInterrupt) goto interrupted;
        Value gen;
        // A tail call reuses the frame only if it is an ordinary frame belonging to this loop
        // (frames.size() > exit_depth). Generators and constructors keep theirs.
        if (i.op == OP_TailCall && !f->gen && !f->ctor && !target->proto->generator &&
            (SQInteger)frames.size() - 1 > exit_depth - 1) {
            // replace the running frame
            SQInteger fb = f->base;
            int32_t ret = f->ret;
            uint8_t exits = f->exits;
            uint32_t ctop = f->caller_top;
            Value hold = callee;
            if (open_cells && open_cells->reg >= fb) close_cells(fb);
            if (f->ntry) trys.resize(trys.size() - f->ntry);
            // The arguments move down onto the frame's base and the rest is cleared. For example,
            // fb = 10, base = 15, n = 2: registers 15 and 16 go to 10 and 11, registers 12 through
            // top-1 are cleared, and top becomes 12.
            for (SQInteger k = 0; k < n; k++) regs[fb + k] = std::move(regs[base + k]);
            for (SQInteger k = fb + n; k < top; k++) regs[k].clear();
            frames.pop_back();
            top = fb + n;
            int r = enter(this, target, n, fb, ret, gen);
            // The frame is already gone when the new call refuses its arguments. If it was this
            // loop's exit frame, no frame of the loop is left to unwind, so the loop returns here.
            if (r == 0) {
                top = ctop;
                if (exits) {
                    nested--;
                    loops--;
                    if (raise) report(error);
                    return false;
                }
                ENTER_FRAME();
                goto raise_error;
            }
            frames.back().exits = exits;
            frames.back().caller_top = ctop;
            // hold keeps the callee alive, since its register was cleared with the old frame.
            frames.back().hold = std::move(hold);
            ENTER_FRAME();
            NEXT();
        }
        int r = enter(this, target, n, base, (int32_t)(base - 1), gen);
        if (r == 0) goto raise_error;
        // A generator function returns its generator into the callee register without making a
        // frame.
        if (r == 2) {
            REFRESH();
            R[i.a] = std::move(gen);
            NEXT();
        }
        if (HOOKED()) {
            debug_event('c', 0);
            if (WATCH() & kWatchInterrupt) {  // in the hook: the function does not begin
                ENTER_FRAME();
                goto interrupted;
            }
        }
        ENTER_FRAME();
        NEXT();
    }
    case Tag::NativeFn: {
        Value fnv = callee, res;
        bool suspend;
        bool ok = call_native(fnv.native(), n, base, res, suspend);
        // The native may have moved the stack, so R is reloaded before anything reads it.
        REFRESH();
        if (!ok) goto raise_error;
        if (suspend) {
            // Suspending needs this to be the only interpreter loop on the thread. A loop entered
            // from native code cannot be left and resumed later.
            if (loops > 1) {
                fail("cannot suspend through native calls/metamethods");
                goto raise_error;
            }
            // The frames stay in place for wake(). resume_reg is the callee register, where the
            // wake-up value is stored, and out carries the suspension value to the host.
            suspended = true;
            resume_reg = base - 1;
            out = std::move(res);
            nested--;
            loops--;
            return true;
        }
        R[i.a] = std::move(res);
        NEXT();
    }
    case Tag::Class: {
        if (WATCH() & kWatchInterrupt) goto interrupted;
        Class *k = callee.cls();
        Value inst(new_instance(sh, k));
        if (k->ctor >= 0) {
            Value ctor = k->methods[(size_t)k->ctor].val;
            // The new instance takes this's slot. A closure constructor gets a frame flagged ctor,
            // whose Ret delivers the instance to R[i.a].
            R[i.a + 1] = inst;
            if (ctor.is(Tag::Closure)) {
                Value gen;
                int r = enter(this, ctor.closure(), n, base, (int32_t)(base - 1), gen);
                if (r == 0) goto raise_error;
                if (r == 1) {
                    frames.back().ctor = 1;
                    frames.back().hold = ctor;
                    ENTER_FRAME();
                    NEXT();
                }
                // A generator-function constructor only produces a generator, which is dropped;
                // the instance is still the result.
                REFRESH();  // a generator constructor: entering may have moved the stack
            } else {
                Value r;
                if (!call(ctor, n, base, r, false)) goto raise_error;
                REFRESH();
            }
        }
        R[i.a] = std::move(inst);
        // The argument registers are cleared once the instance is stored.
        for (SQInteger k2 = 1; k2 <= n; k2++) R[i.a + k2].clear();
        NEXT();
    }
    default: {
        Value obj = callee, res, mm;
        // Any other callee is called through its _call metamethod; without one, the call fails.
        if (meta(obj, M_CALL, mm)) {
            if (!call(obj, n, base, res, false)) goto raise_error;
            REFRESH();
            R[i.a] = std::move(res);
            for (SQInteger k2 = 1; k2 <= n; k2++) R[i.a + k2].clear();
            NEXT();
        }
        fail("attempt to call '%s'", type_name(obj));
        goto raise_error;
    }
    }
}
L_Ret: {
    Value val;
    if (i.x) val = std::move(R[i.a]);
    // A constructor frame always returns its this, whatever the return statement gives.
    if (f->ctor) val = R[0];
    if (HOOKED()) {
        SYNC();
        debug_event('r', 0);
        REFRESH();
        if (WATCH() & kWatchInterrupt) goto interrupted;  // its caller goes no further either
    }
    int32_t ret = f->ret;
    bool exits = f->exits;
    // Read before leave_frame pops the frame these fields live in.
    bool fgen = f->foreach_gen;
    leave_frame();
    if (exits) {
        out = std::move(val);
        nested--;
        loops--;
        return true;
    }
    ENTER_FRAME();
    if (fgen) {
        // ForEach resumed the generator with the caller's pc one past the exit jump. Stepping back
        // lands on that jump, so a finished generator ends the loop.
        pc--;  // the generator ended: take the loop's exit jump
        NEXT();
    }
    // A resumed generator's ret is its caller's target register. A frame entered with ret -1 (a
    // direct run, or one resumed by resume_gen) delivers through out instead.
    if (ret >= 0) regs[ret] = std::move(val);
    NEXT();
}

// Integer operands are combined as uint64_t, so overflow wraps instead of being undefined;
// INT64_MAX + 1 gives INT64_MIN. Mixed kinds and non-numbers go to arith().
#define ARITH(N, IOP, FOP)                                                                  \
    {                                                                                       \
        const Value &x = R[i.b], &y = RKC();                                                \
        if (x.is_int() && y.is_int()) {                                                     \
            uint64_t a = (uint64_t)x.i(), b = (uint64_t)y.i();                              \
            R[i.a].set_int((SQInteger)(IOP));                                               \
            FAST();                                                                         \
        }                                                                                   \
        if (x.is_float() && y.is_float()) {                                                 \
            SQFloat a = x.f(), b = y.f();                                                   \
            R[i.a].set_float(FOP);                                                          \
            FAST();                                                                         \
        }                                                                                   \
        Value xx = x, yy = y, res;                                                          \
        SYNC();                                                                             \
        if (!arith(N, xx, yy, res)) goto raise_error;                                       \
        REFRESH();                                                                          \
        R[i.a] = std::move(res);                                                            \
        NEXT();                                                                             \
    }
L_Add: ARITH(0, a + b, a + b)
L_Sub: ARITH(1, a - b, a - b)
L_Mul: ARITH(2, a * b, a * b)
L_Div: {
    const Value &y = RKC();
    // A divisor of 0 or -1 goes through arith(). Zero needs its error, and INT64_MIN / -1
    // overflows in C++.
    if (y.is_int() && (y.i() == 0 || y.i() == -1)) {
        Value xx = R[i.b], yy = y, res;
        SYNC();
        if (!arith(3, xx, yy, res)) goto raise_error;
        REFRESH();
        R[i.a] = std::move(res);
        NEXT();
    }
    ARITH(3, (SQInteger)a / (SQInteger)b, a / b)
}
L_Mod: {
    const Value &y = RKC();
    if (y.is_int() && (y.i() == 0 || y.i() == -1)) {
        Value xx = R[i.b], yy = y, res;
        SYNC();
        if (!arith(4, xx, yy, res)) goto raise_error;
        REFRESH();
        R[i.a] = std::move(res);
        NEXT();
    }
    // The same guard as Div, for INT64_MIN % -1.
    ARITH(4, (SQInteger)a % (SQInteger)b, fmodf(a, b))
}
L_Eq: R[i.a].set_bool(equal(R[i.b], RKC())); FAST();
L_Ne: R[i.a].set_bool(!equal(R[i.b], RKC())); FAST();
L_Lt: L_Le: L_Gt: L_Ge: {
    const Value &x = R[i.b], &y = RKC();
    // Relies on Lt, Le, Gt and Ge being consecutive opcodes in the same order as CMP_LT through
    // CMP_GE.
    int kind = CMP_LT + (i.op - OP_Lt);
    bool res;
    if (x.is_int() && y.is_int()) {
        SQInteger a = x.i(), b = y.i();
        res = kind == CMP_LT ? a < b : kind == CMP_LE ? a <= b : kind == CMP_GT ? a > b : a >= b;
    } else {
        Value xx = x, yy = y;
        SYNC();
        if (!less(kind, xx, yy, res)) goto raise_error;
        REFRESH();
    }
    R[i.a].set_bool(res);
    NEXT();
}
L_Cmp3: {
    Value x = R[i.b], y = RKC();
    SQInteger r;
    // Strings are compared bytewise as unsigned: for "ab" and "b", r = 'a' - 'b' = -1.
    if (x.is(Tag::Str) && y.is(Tag::Str)) {
        const unsigned char *p = (const unsigned char *)x.str()->data, *q = (const unsigned char *)y.str()->data;
        while (*p && *p == *q) { p++; q++; }
        r = (SQInteger)*p - (SQInteger)*q;
    } else if (x.is_number() && y.is_number() && (std::isnan(x.to_float()) || std::isnan(y.to_float()))) {
        r = 1;
    } else {
        SYNC();
        if (!compare(x, y, r)) goto raise_error;
        REFRESH();
        // Results other than a table's or instance's are normalized to -1, 0 or 1. A metamethod's
        // own value is kept.
        if (!x.is(Tag::Instance) && !x.is(Tag::Table)) r = r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    R[i.a].set_int(r);
    NEXT();
}
L_BAnd: L_BOr: L_BXor: L_Shl: L_Shr: L_UShr: {
    const Value &x = R[i.b], &y = R[i.c];
    int op = i.op - OP_BAnd;
    // Shift counts are masked to 0..63, and Shl shifts unsigned. Shr keeps the sign while UShr
    // does not: -8 >> 1 = -4, but -8 >>> 60 = 15.
    if (x.is_int() && y.is_int()) {
        SQInteger a = x.i(), b = y.i();
        switch (op) {
        case 0: R[i.a].set_int(a & b); break;
        case 1: R[i.a].set_int(a | b); break;
        case 2: R[i.a].set_int(a ^ b); break;
        case 3: R[i.a].set_int((SQInteger)((uint64_t)a << (b & 63))); break;
        case 4: R[i.a].set_int(a >> (b & 63)); break;
        default: R[i.a].set_int((SQInteger)((uint64_t)a >> (b & 63))); break;
        }
        NEXT();
    }
    Value res;
    SYNC();
    if (!bitwise(op, x, y, res)) goto raise_error;
    R[i.a] = std::move(res);
    NEXT();
}
L_Neg: {
    Value x = R[i.b], res;
    SYNC();
    if (!negate(x, res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    NEXT();
}
L_Not: R[i.a].set_bool(R[i.b].falsy()); FAST();
// ~ accepts only integers and has no metamethod path.
L_BNot:
    if (!R[i.b].is_int()) {
        SYNC();
        fail("attempt to perform a bitwise op on a %s", type_name(R[i.b]));
        goto raise_error;
    }
    R[i.a].set_int(~R[i.b].i());
    NEXT();
L_TypeOf: {
    Value x = R[i.b], res;
    SYNC();
    if (!type_of(x, res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    NEXT();
}
L_Clone: {
    Value x = R[i.b], res;
    SYNC();
    if (!clone(x, res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    NEXT();
}
L_Resume: {
    SYNC();
    if (!R[i.b].is(Tag::Generator)) {
        fail("trying to resume a '%s',only genenerator can be resumed", type_name(R[i.b]));
        goto raise_error;
    }
    // The generator's result register is R[i.a] of this frame, as an absolute index.
    if (!resume(this, R[i.b].gen(), (int32_t)(f->base + i.a))) goto raise_error;
    ENTER_FRAME();
    NEXT();
}
L_IncL: {
    Value &x = R[i.a];
    // Integers wrap on overflow. Floats are updated in place, and anything else goes through
    // arith() with i.s as the addend.
    if (x.is_int()) { x.i_ref() = (SQInteger)((uint64_t)x.i() + (uint64_t)(SQInteger)i.s); FAST(); }
    if (x.is_float()) { x.f_ref() += (SQFloat)i.s; NEXT(); }
    Value xx = x, res;
    SYNC();
    if (!arith(0, xx, Value::integer(i.s), res)) goto raise_error;
    REFRESH();
    R[i.a] = std::move(res);
    NEXT();
}
L_PostIncL: {
    // The old value goes to R[a]. i.x selects a decrement instead of an increment.
    R[i.a] = R[i.b];
    Value &x = R[i.b];
    SQInteger d = i.x ? -1 : 1;
    if (x.is_int()) { x.i_ref() = (SQInteger)((uint64_t)x.i() + (uint64_t)d); NEXT(); }
    if (x.is_float()) { x.f_ref() += (SQFloat)d; NEXT(); }
    Value xx = x, res;
    SYNC();
    if (!arith(0, xx, Value::integer(d), res)) goto raise_error;
    REFRESH();
    R[i.b] = std::move(res);
    NEXT();
}
L_Jmp:
    // Interruptions are checked only on backward jumps, so every loop iteration can be stopped.
    if (i.s < 0 && (WATCH() & kWatchInterrupt)) {
        f->pc = pc + i.s + 1;  // as if at the loop's first instruction: the report names its line
        goto interrupted;
    }
    pc += i.s;
    FAST();
L_JmpIfNot: if (R[i.a].falsy()) pc += i.s; FAST();
L_JmpIf: if (!R[i.a].falsy()) pc += i.s; FAST();
// A jump always follows. A true test skips it; a false one takes it, landing 1 + s past it.
L_TestCmp: {
    const Value &x = R[i.a], &y = R[i.b];
    bool res;
    if (x.is_int() && y.is_int()) {
        SQInteger a = x.i(), b = y.i();
        switch (i.x) {
        case CMP_EQ: res = a == b; break;
        case CMP_NE: res = a != b; break;
        case CMP_LT: res = a < b; break;
        case CMP_LE: res = a <= b; break;
        case CMP_GT: res = a > b; break;
        default: res = a >= b; break;
        }
    } else if (i.x == CMP_EQ) {
        res = equal(x, y);
    } else if (i.x == CMP_NE) {
        res = !equal(x, y);
    } else {
        Value xx = x, yy = y;
        SYNC();
        if (!less(i.x, xx, yy, res)) goto raise_error;
        REFRESH();
    }
    if (res) pc++;
    else pc += 1 + pc->s;
    NEXT();
}
L_MakeClosure: {
    Proto *p = cl->proto->children[i.u].proto();
    // A new closure sees this thread's globals as its root, held weakly.
    WeakRef *root = globals.is(Tag::Table) ? weak_of(globals.obj()) : nullptr;
    Closure *nc = new_closure(sh, p, root);
    Value ncv(nc);
    for (size_t k = 0; k < p->captures.size(); k++) {
        const CaptureDesc &d = p->captures[k];
        // A capture either takes an open cell on this frame's register, shared with other
        // closures, or reuses a cell of the enclosing closure.
        Cell *c = d.from_register ? capture(f->base + d.index) : cl->cells[d.index];
        incref(c);
        nc->cells[k] = c;
    }
    // Default values were evaluated into R[a..a+ndefaults-1]. All but R[a] are cleared, since R[a]
    // is about to hold the closure.
    for (uint32_t k = 0; k < nc->ndefaults; k++) nc->defaults[k] = R[i.a + k];
    for (uint32_t k = 1; k < nc->ndefaults; k++) R[i.a + k].clear();
    R[i.a] = std::move(ncv);
    // A collection may run only after the new object is stored in a register, where the collector
    // can find it.
    if (sh->collect_due()) goto collect;
    NEXT();
}
// Closes this frame's cells from register i.a up, as when a block ends.
L_Close: if (open_cells) close_cells(f->base + i.a); FAST();
L_NewTable:
    // i.s is a size hint.
    R[i.a] = Value(new_table(sh, i.s));
    if (sh->collect_due()) goto collect;
    FAST();
L_NewArray: {
    Array *a = new_array(sh, 0);
    // i.s reserves room for the Push instructions of an array literal that follow.
    a->items.reserve((size_t)i.s);
    R[i.a] = Value(a);
    if (sh->collect_due()) goto collect;
    FAST();
}
L_Push: R[i.a].array()->items.push_back(R[i.b]); FAST();
L_NewClass: {
    Class *super = nullptr;
    SYNC();
    // Bit 1 of i.x means a base class in R[b], bit 2 attributes in R[c].
    if (i.x & 1) {
        if (!R[i.b].is(Tag::Class)) {
            fail("trying to inherit from a %s", type_name(R[i.b]));
            goto raise_error;
        }
        super = R[i.b].cls();
    }
    Class *k = new_class(sh, super);
    Value kv(k);
    if (i.x & 2) k->attrs = R[i.c];
    R[i.a] = kv;
    // A base class's _inherited is called with the new class as this and the attributes (or null).
    if (super && !super->meta[M_INHERITED].is_null()) {
        Value mm = super->meta[M_INHERITED], r;
        push(kv);
        push((i.x & 2) ? k->attrs : Value());
        if (!call_top(mm, 2, r)) goto raise_error;
        REFRESH();
    }
    NEXT();
}
L_AddMember: {
    Value kv = R[i.a], key = R[i.b], val = R[i.c];
    Value attrs = (i.x & 2) ? R[i.c + 1] : Value();
    // Bit 1 of i.x means a static member, bit 2 attributes in R[c+1].
    bool is_static = i.x & 1;
    Class *k = kv.cls();
    SYNC();
    if (key.is_null()) {
        fail("null cannot be used as index");
        goto raise_error;
    }
    // A class with _newmember decides for itself how members are added, and nothing else is done.
    if (!k->meta[M_NEWMEMBER].is_null()) {
        Value mm = k->meta[M_NEWMEMBER], r;
        push(kv);
        push(key);
        push(val);
        push(attrs);
        push(Value::boolean(is_static));
        if (!call_top(mm, 5, r)) goto raise_error;
        REFRESH();
        NEXT();
    }
    // class_add refuses new members once the class has instances.
    if (!class_add(sh, k, key, val, is_static)) {
        fail("trying to modify a class that has already been instantiated");
        goto raise_error;
    }
    if (i.x & 2) {
        Value *slot;
        if (class_attrs(k, key, &slot)) *slot = attrs;
    }
    NEXT();
}
L_Base:
    // Gives the base class of the class owning this method, or null.
    if (cl->owner && cl->owner->super) R[i.a] = Value(cl->owner->super);
    else R[i.a].clear();
    NEXT();
L_InstanceOf: {
    const Value &x = R[i.b], &y = R[i.c];
    if (!y.is(Tag::Class)) {
        SYNC();
        fail("cannot apply instanceof between a %s and a %s", type_name(y), type_name(x));
        goto raise_error;
    }
    R[i.a].set_bool(x.is(Tag::Instance) && x.inst()->of(y.cls()));
    NEXT();
}
L_In: {
    const Value &k = R[i.b], &o = R[i.c];
    bool res = false;
    SQInteger ref;
    switch (o.tag()) {
    case Tag::Table: res = o.table()->find(k) != nullptr; break;
    case Tag::Array:
        if (k.is_number()) { SQInteger n = k.to_int(); res = n >= 0 && n < o.array()->count(); }
        break;
    case Tag::Str:
        // Negative string indexes count from the end: with length 5, -1 becomes 4 and is in range.
        if (k.is_number()) {
            SQInteger n = k.to_int(), len = o.str()->len;
            if (n < 0) n += len;
            res = n >= 0 && n < len;
        }
        break;
    case Tag::Instance: res = o.inst()->cls->lookup(k, ref); break;
    case Tag::Class: res = o.cls()->lookup(k, ref); break;
    default: {
        Value oo = o, kk = k, tmp;
        SYNC();
        // Other kinds fall back to a raw get with reporting off, and success means the key is
        // present.
        res = get(oo, kk, tmp, true, false);
        REFRESH();
        break;
    }
    }
    R[i.a].set_bool(res);
    NEXT();
}
// The iteration state sits in R[b-1], the key in R[b] and the value in R[c]. The next instruction
// is the loop's exit jump, skipped by pc++ and taken by pc += 1 + s.
L_ForEach: {
    Value &c = R[i.a];
    Value &st = R[i.b - 1];
    SQInteger pos = st.is_int() ? st.i() : 0;
    switch (c.tag()) {
    case Tag::Table: {
        Value k, v;
        // next() returns the position to resume from, or a negative value at the end.
        SQInteger nx = c.table()->next(pos, k, v);
        if (nx < 0) { pc += 1 + pc->s; NEXT(); }
        R[i.b] = std::move(k);
        R[i.c] = std::move(v);
        R[i.b - 1].set_int(nx);
        pc++;
        NEXT();
    }
    case Tag::Array:
        if (pos >= c.array()->count()) { pc += 1 + pc->s; NEXT(); }
        R[i.c] = through_weak(c.array()->items[(size_t)pos]);
        R[i.b].set_int(pos);
        st.set_int(pos + 1);
        pc++;
        NEXT();
    case Tag::Str:
        if (pos >= c.str()->len) { pc += 1 + pc->s; NEXT(); }
        // Each character is given as its signed byte value.
        R[i.c].set_int((signed char)c.str()->data[pos]);
        R[i.b].set_int(pos);
        st.set_int(pos + 1);
        pc++;
        NEXT();
    case Tag::Class: {
        Value k, ref;
        SQInteger nx = c.cls()->index->next(pos, k, ref);
        if (nx < 0) { pc += 1 + pc->s; NEXT(); }
        R[i.c] = through_weak(c.cls()->member(ref.i()));
        R[i.b] = std::move(k);
        R[i.b - 1].set_int(nx);
        pc++;
        NEXT();
    }
    case Tag::Instance: case Tag::UserData: {
        // _nexti gets the previous key (null at the start) and returns the next, or null to end.
        // The value then comes from get().
        Value mm, self = c, prev = st, key, val;
        SYNC();
        if (!meta(self, M_NEXTI, mm)) { fail("_nexti failed"); goto raise_error; }
        push(self);
        push(prev);
        if (!call_top(mm, 2, key)) goto raise_error;
        REFRESH();
        if (key.is_null()) { pc += 1 + pc->s; NEXT(); }
        if (!get(self, key, val)) { fail("_nexti returned an invalid idx"); goto raise_error; }
        REFRESH();
        R[i.b] = key;
        R[i.c] = std::move(val);
        R[i.b - 1] = std::move(key);
        pc++;
        NEXT();
    }
    case Tag::Generator: {
        Generator *g = c.gen();
        if (g->state == Generator::Dead) { pc += 1 + pc->s; NEXT(); }
        // For a generator, the key is a count of resumptions starting at 0, and each yielded value
        // lands in R[c].
        R[i.b].set_int(st.is_int() ? st.i() : 0);
        st.set_int(pos + 1);
        f->pc = pc + 1;  // a yield continues with the body; the end takes the exit jump
        if (!resume(this, g, (int32_t)(f->base + i.c))) { f->pc = pc; goto raise_error; }
        frames.back().foreach_gen = 1;
        ENTER_FRAME();
        NEXT();
    }
    default:
        SYNC();
        fail("cannot iterate %s", type_name(c));
        goto raise_error;
    }
}
L_Try: {
    if (f->ntry == std::numeric_limits<uint16_t>::max()) {  // only loaded bytecode can get here
        SYNC();
        fail("too many nested try blocks");
        goto raise_error;
    }
    // A handler records its frame's index, an absolute catch register and the catch target.
    trys.push_back(Handler{(uint32_t)(frames.size() - 1), (uint32_t)(f->base + i.a), pc + i.s});
    f->ntry++;
    NEXT();
}
L_EndTry:
    // Never below this frame's own handlers, whatever a loaded file says.
    for (int k = 0; k < i.a && f->ntry > 0; k++) {
        trys.pop_back();
        f->ntry--;
    }
    NEXT();
L_Throw:
    SYNC();
    // Any value can be thrown.
    error = R[i.a];
    goto raise_error;
L_Yield: {
    if (!f->gen) {
        SYNC();
        fail("yield outside a generator");
        goto raise_error;
    }
    Value val;
    if (i.x) val = R[i.a];
    SYNC();
    int32_t ret = f->ret;
    bool exits = f->exits;
    Generator *g = f->gen;
    // The frame's state moves into the generator first. gen is then cleared, so leave_frame does
    // not mark it Dead.
    suspend_gen(this, *f);
    f->gen = nullptr;
    leave_frame();
    decref(g);  // the frame's hold; the generator lives on through its owners
    if (exits) {
        out = std::move(val);
        nested--;
        loops--;
        return true;
    }
    ENTER_FRAME();
    // A generator's result register receives the yielded value; ret -1 delivers it through out
    // instead.
    if (ret >= 0) regs[ret] = std::move(val);
    NEXT();
}
L_Line:
    if (HOOKED()) {
        SYNC();
        // Line events carry the instruction's own line.
        debug_event('l', i.u);
        REFRESH();
        if (WATCH() & kWatchInterrupt) goto interrupted;  // the line does not run
    }
    NEXT();
L_Nop: FAST();
collect:
    // a safe point: every live object is held by a register or a C++ value
    SYNC();
    sh->collect(nullptr);
    REFRESH();
    FAST();

// Sets the interrupt error and falls into the raise path.
interrupted:
    begin_interrupt(raise);
raise_error: {
    // A copy is taken, because reports and unwinding can overwrite error.
    Value exc = error;
    // An interruption must not be caught by the script it stops: it passes every try block.
    if (WATCH() & kWatchUnwinding) {
        if (raise) report_interrupt();
    } else {
        if (sh->notifyall) report(exc);
        // Only a handler belonging to one of this loop's frames can catch. Outer loops see the
        // error through their caller.
        if (!trys.empty() && (SQInteger)trys.back().frame >= exit_depth && trys.back().frame < frames.size()) {
            Handler h = trys.back();
            while (frames.size() > h.frame + 1) leave_frame();
            trys.pop_back();
            frames.back().ntry--;
            ENTER_FRAME();
            // Cells on registers from the catch register up are closed, so closures made inside
            // the try keep their values.
            if (open_cells && open_cells->reg >= (SQInteger)h.catch_reg) close_cells(h.catch_reg);
            pc = h.catch_pc;
            regs[h.catch_reg] = exc;
            NEXT();
        }
        // An uncaught error is reported here once. With notifyall, it was already reported above.
        if (raise && !sh->notifyall) report(exc);
    }
    // Unwinds this loop's frames, stopping after the frame that entered it.
    while ((SQInteger)frames.size() > exit_depth) {
        bool was_exit = frames.back().exits;
        leave_frame();
        if (was_exit) break;
    }
    error = exc;
    nested--;
    loops--;
    return false;
}

// rare instructions, kept out of the way of the hot ones
L_BindEnv:
    // The rest of the work happens in bind_env, which also reports an unsuitable environment.
    SYNC();
    if (!bind_env(R[i.a], R[i.b])) goto raise_error;
    NEXT();
}
