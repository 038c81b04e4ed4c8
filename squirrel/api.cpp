// The C API. Indexes address a window of the thread's stack: a native function's arguments while
// it runs, the whole stack for the host. Handles (HSQOBJECT) are converted at this boundary.
#include "thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace sqi;

namespace {

// A negative index counts back from the top (-1 is the top value), and a positive one counts
// 1-based from api_base. For example, with api_base 10 and top 13, index 1 maps to slot 10 and -1
// maps to slot 12. No range check is done here; callers check the result against the window.
inline SQInteger slot_of(HSQUIRRELVM v, SQInteger idx) { return idx < 0 ? v->top + idx : v->api_base + idx - 1; }

// The value at an index; out-of-window indexes read as null.
Value at(HSQUIRRELVM v, SQInteger idx) {
    SQInteger s = slot_of(v, idx);
    if (s < v->api_base || s >= v->top) return Value();
    return v->regs[s];
}
// Returns a pointer to the stack slot so a caller can write it in place, as sq_next does with its
// iterator. An index outside the window gives null.
Value *ref_at(HSQUIRRELVM v, SQInteger idx) {
    SQInteger s = slot_of(v, idx);
    if (s < v->api_base || s >= v->top) return nullptr;
    return &v->regs[s];
}

// Records the error with the type of the value actually found. It always returns SQ_ERROR, so
// callers can return its result directly.
SQRESULT wrong_type(HSQUIRRELVM v, const Value &o, const char *expected) {
    v->fail("wrong argument type, expected '%s' got '%s'", expected, v->show(o).c_str());
    return SQ_ERROR;
}

// The layout copied to and from HSQOBJECT: a 32-bit API type, padding, and a 64-bit payload. The
// static_assert keeps both memcpy calls from reading or writing past either object.
struct RawHandle {
    uint32_t type, pad;
    uint64_t bits;
};
static_assert(sizeof(RawHandle) == sizeof(HSQOBJECT));

// The payload is the Value's raw bits. A bool is rewritten to exactly 0 or 1, so the handle
// carries one form whatever bits the Value holds.
HSQOBJECT to_handle(const Value &x) {
    RawHandle r{(uint32_t)api_type(x.tag()), 0, x.bits()};
    if (x.is(Tag::Bool)) r.bits = x.b() ? 1 : 0;
    HSQOBJECT h;
    memcpy(&h, &r, sizeof h);
    return h;
}

// Rebuilds a Value from the handle's API type. A float is copied bitwise out of the payload.
Value from_handle(const HSQOBJECT &h) {
    RawHandle r;
    memcpy(&r, &h, sizeof r);
    switch ((SQObjectType)r.type) {
    case OT_INTEGER: return Value::integer((SQInteger)r.bits);
    case OT_FLOAT: { SQFloat f; memcpy(&f, &r.bits, sizeof f); return Value::real(f); }
    case OT_BOOL: return Value::boolean(r.bits != 0);
    case OT_USERPOINTER: return Value::userptr((void *)r.bits);
    case OT_NULL: return Value();
    // Every other type reads the payload as a GcObject pointer; a zero payload gives null instead
    // of a Value around a null pointer.
    default: return r.bits ? Value((GcObject *)r.bits) : Value();
    }
}

// The host's calls that run code: the outermost one starts and ends without an interruption,
// so a request that came too late for one call never stops the next.
struct HostCall {
    // Points at the state shared by all threads, so nesting is counted across every thread of one
    // VM.
    Shared *sh;
    // The rare test first: these run at every call from the host.
    explicit HostCall(HSQUIRRELVM v) : sh(v->sh) {
        sh->host_calls++;
        if (sh->interrupt_left() && sh->host_calls == 1) sh->end_interrupt();
    }
    // Runs on every return path of the host call, including errors, so host_calls stays balanced.
    // The interrupt is cleared only when the count drops back to zero.
    ~HostCall() {
        sh->host_calls--;
        if (sh->interrupt_left() && sh->host_calls == 0) sh->end_interrupt();
    }
    // A copy would decrement host_calls a second time when destroyed.
    HostCall(const HostCall &) = delete;
    HostCall &operator=(const HostCall &) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// VM
HSQUIRRELVM sq_open(SQInteger initialstacksize) {
    // Builds the shared state and the main thread together; the main thread starts with one
    // reference. A stack size of zero or less falls back to 1024 slots. The globals table is
    // created before the base library is opened into it.
    Shared *sh = new Shared();
    SQVM *v = new SQVM(sh);
    v->refs = 1;
    sh->main = v;
    v->grow(initialstacksize > 0 ? initialstacksize : 1024);
    v->globals = Value(new_table(sh, 0));
    open_baselib(v);
    return v;
}

// The new thread shares the friend's Shared state and copies the friend's globals value. The
// thread is pushed onto the friend's stack.
HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
    SQVM *t = new SQVM(friendvm->sh);
    t->grow(initialstacksize > 0 ? initialstacksize : 1024);
    t->globals = friendvm->globals;
    friendvm->sh->track(t);
    friendvm->push(Value(t));
    return t;
}

// Only the main thread closes the VM; a call with any other thread returns without doing anything.
void sq_close(HSQUIRRELVM v) {
    Shared *sh = v->sh;
    if (sh->main != v) return;
    v->reset();
    if (v->release) v->release(v->foreign, 0);
    // The shared hook and pointer are read before sh is deleted, so the hook can still be called
    // after the shared state is gone. The thread itself is deleted last.
    SQRELEASEHOOK shared_hook = sh->release;
    void *shared_ptr = sh->foreign;
    delete sh;
    if (shared_hook) shared_hook(shared_ptr, 0);
    delete v;
}

// Only a closure, a native function or null is accepted; null clears the handler. Any other value
// is left on the stack and the handler is unchanged.
void sq_seterrorhandler(HSQUIRRELVM v) {
    Value h = at(v, -1);
    if (h.is(Tag::Closure) || h.is(Tag::NativeFn) || h.is_null()) {
        v->sh->errhandler = h;
        v->pop();
    }
}
// This foreign pointer belongs to one thread, while the shared foreign pointer below is stored
// once for all threads.
void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->foreign = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->foreign; }
void sq_setsharedforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->sh->foreign = p; }
SQUserPointer sq_getsharedforeignptr(HSQUIRRELVM v) { return v->sh->foreign; }
void sq_setvmreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook) { v->release = hook; }
SQRELEASEHOOK sq_getvmreleasehook(HSQUIRRELVM v) { return v->release; }
void sq_setsharedreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook) { v->sh->release = hook; }
SQRELEASEHOOK sq_getsharedreleasehook(HSQUIRRELVM v) { return v->sh->release; }
// Sets the normal print function and the error print function in one call.
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION p, SQPRINTFUNCTION e) { v->sh->out = p; v->sh->errout = e; }
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->sh->out; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return v->sh->errout; }

// Does not touch the VM; it only returns kSuspendCode.
SQRESULT sq_suspendvm(HSQUIRRELVM) { return kSuspendCode; }

// Fails unless the thread is suspended. When resumedret is set, the top value is popped and
// becomes the value the suspended code receives. Otherwise null is written to the waiting
// register.
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror) {
    if (!v->suspended) return sq_throwerror(v, "cannot resume a vm that is not running any code");
    HostCall call(v);
    Value x;
    if (resumedret) {
        x = at(v, -1);
        v->pop();
    }
    // A negative resume_reg means no register is waiting for a value.
    if (v->resume_reg >= 0) v->regs[v->resume_reg] = x;
    if (throwerror) v->throw_on_wake = true;
    Value res;
    // On success the result is pushed only when retval asks for it.
    if (!v->wake(res, raiseerror != 0)) return SQ_ERROR;
    if (retval) v->push(res);
    return SQ_OK;
}

// The reason is stored before the bit is set with release order. A reader that loads watch with
// acquire and sees the bit therefore also sees this reason.
void sq_interrupt(HSQUIRRELVM v, const SQChar *reason) {
    v->sh->interrupt_reason.store(reason, std::memory_order_relaxed);
    v->sh->watch.fetch_or(kWatchInterrupt, std::memory_order_release);
}

// Suspension is tested first; otherwise a thread with no frames is idle.
SQInteger sq_getvmstate(HSQUIRRELVM v) {
    if (v->suspended) return SQ_VMSTATE_SUSPENDED;
    return v->frames.empty() ? SQ_VMSTATE_IDLE : SQ_VMSTATE_RUNNING;
}
SQInteger sq_getversion(void) { return SQUIRREL_VERSION_NUMBER; }

// ---------------------------------------------------------------------------------------------
// compiler
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror) {
    std::string src;
    // Reads characters until the reader returns 0, truncating each one to char. The whole source
    // is collected before it is compiled.
    for (SQInteger c; (c = read(p)) != 0;) src += (char)c;
    return sq_compilebuffer(v, src.data(), (SQInteger)src.size(), sourcename, raiseerror);
}
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename, SQBool raiseerror) {
    Value fn;
    // A missing source name becomes "unnamedbuffer". The compiled function is pushed only on
    // success.
    if (!compile(v, s, size, sourcename ? sourcename : "unnamedbuffer", raiseerror != 0, fn)) return SQ_ERROR;
    v->push(fn);
    return SQ_OK;
}
void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { v->sh->debuginfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { v->sh->notifyall = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->sh->compile_error = f; }

// ---------------------------------------------------------------------------------------------
// stack
void sq_push(HSQUIRRELVM v, SQInteger idx) { v->push(at(v, idx)); }
// The count is clamped to the window, so asking for more pops than there are values never pops
// below api_base.
void sq_pop(HSQUIRRELVM v, SQInteger n) { v->pop(std::min(n, v->top - v->api_base)); }
void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }
// Shifts every value above the slot down by one, then drops the top. For example, the window [a,
// b, c] with index 1 becomes [b, c]. An index outside the window does nothing.
void sq_remove(HSQUIRRELVM v, SQInteger idx) {
    SQInteger s = slot_of(v, idx);
    if (s < v->api_base || s >= v->top) return;
    for (SQInteger k = s; k < v->top - 1; k++) v->regs[k] = std::move(v->regs[k + 1]);
    v->pop();
}
SQInteger sq_gettop(HSQUIRRELVM v) { return v->top - v->api_base; }
// Shrinks by popping or grows by pushing nulls; a negative target is treated as 0.
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
    SQInteger cur = sq_gettop(v);
    if (newtop < 0) newtop = 0;
    if (cur > newtop) sq_pop(v, cur - newtop);
    else while (cur++ < newtop) v->push(Value());
}
SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger n) { v->grow(v->top + n); return SQ_OK; }
// Compares the top value with the one below it. r stays 0 unless compare sets it.
SQInteger sq_cmp(HSQUIRRELVM v) {
    SQInteger r = 0;
    v->compare(at(v, -1), at(v, -2), r);
    return r;
}
// Reads from src's window and pushes onto dest; nothing is popped from src.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) { dest->push(at(src, idx)); }

// ---------------------------------------------------------------------------------------------
// creating values
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
    // The new userdata is pushed, and the caller gets its payload pointer to fill.
    UserData *u = new_userdata(v->sh, (SQInteger)size);
    v->push(Value(u));
    return u->payload;
}
void sq_newtable(HSQUIRRELVM v) { v->push(Value(new_table(v->sh, 0))); }
void sq_newtableex(HSQUIRRELVM v, SQInteger cap) { v->push(Value(new_table(v->sh, cap))); }
// The size is clamped to [0, 2^28]: a negative size gives an empty array, and a larger one gives
// 268435456 slots.
void sq_newarray(HSQUIRRELVM v, SQInteger size) { v->push(Value(new_array(v->sh, std::clamp<SQInteger>(size, 0, 1LL << 28)))); }
// Pops nfree values into the free variables, the top value first. Pushing a then b therefore gives
// free[0] = b and free[1] = a. fv holds the new function while values are popped.
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfree) {
    NativeFn *f = new_native(v->sh, func, (SQInteger)nfree);
    Value fv(f);
    for (SQUnsignedInteger k = 0; k < nfree; k++) {
        f->free[k] = at(v, -1);
        v->pop();
    }
    v->push(fv);
}

// Turns a type mask string into one set of allowed types per parameter. '|' joins alternatives
// into one set, and '.' accepts any type. For example, "i|f s" gives [integer|float, string]. A
// space before '|' closes the previous set, so the '|' then has nothing pending and the mask is
// invalid; the same holds for a leading or trailing '|' or an unknown letter.
static bool parse_mask(const char *m, std::vector<SQInteger> &out) {
    SQInteger cur = 0;
    bool pending = false;
    for (; *m; m++) {
        SQInteger bit;
        switch (*m) {
        case ' ': continue;
        case '|': if (!pending || !m[1]) return false; continue;
        case '.': bit = -1; break;
        case 'o': bit = _RT_NULL; break;
        case 'i': bit = _RT_INTEGER; break;
        case 'f': bit = _RT_FLOAT; break;
        case 'n': bit = _RT_INTEGER | _RT_FLOAT; break;
        case 's': bit = _RT_STRING; break;
        case 't': bit = _RT_TABLE; break;
        case 'a': bit = _RT_ARRAY; break;
        case 'u': bit = _RT_USERDATA; break;
        case 'c': bit = _RT_CLOSURE | _RT_NATIVECLOSURE; break;
        case 'b': bit = _RT_BOOL; break;
        case 'g': bit = _RT_GENERATOR; break;
        case 'p': bit = _RT_USERPOINTER; break;
        case 'v': bit = _RT_THREAD; break;
        case 'x': bit = _RT_INSTANCE; break;
        case 'y': bit = _RT_CLASS; break;
        case 'r': bit = _RT_WEAKREF; break;
        default: return false;
        }
        // -1 means any type and absorbs every alternative joined to it.
        cur = (bit == -1 || cur == -1) ? -1 : (cur | bit);
        pending = true;
        if (m[1] != '|') {
            out.push_back(cur);
            cur = 0;
            pending = false;
        }
    }
    return true;
}

// Works on the native function at the top of the stack, which stays there. With
// SQ_MATCHTYPEMASKSTRING, the arity becomes the number of parameter sets parsed; for example, "ts"
// gives 2.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask) {
    Value f = at(v, -1);
    if (!f.is(Tag::NativeFn)) return sq_throwerror(v, "native closure expected");
    NativeFn *n = f.native();
    n->arity = nparamscheck;
    n->masks.clear();
    if (typemask && !parse_mask(typemask, n->masks)) return sq_throwerror(v, "invalid typemask");
    if (nparamscheck == SQ_MATCHTYPEMASKSTRING) n->arity = (SQInteger)n->masks.size();
    return SQ_OK;
}

// Leaves the function at idx unchanged and replaces the environment at the top with a bound copy.
// A script closure is copied and its environment swapped out; a native function is rebuilt field
// by field. Either way the new function holds the environment through a weak reference, and incref
// accounts for that one holder.
SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
    Value f = at(v, idx), env = at(v, -1);
    if (!f.is(Tag::Closure) && !f.is(Tag::NativeFn)) return sq_throwerror(v, "the target is not a closure");
    if (!env.is(Tag::Table) && !env.is(Tag::Class) && !env.is(Tag::Instance)) return sq_throwerror(v, "invalid environment");
    WeakRef *w = weak_of(env.obj());
    Value bound;
    if (f.is(Tag::Closure)) {
        Closure *c = copy_closure(v->sh, f.closure());
        bound = Value(c);
        // Releases the environment the copy came with before the new one is set.
        if (c->env) decref(c->env);
        c->env = w;
    } else {
        NativeFn *src = f.native();
        NativeFn *c = new_native(v->sh, src->fn, 0);
        bound = Value(c);
        c->free = src->free;
        c->arity = src->arity;
        c->masks = src->masks;
        c->name = src->name;
        c->env = w;
    }
    incref(w);
    v->pop();
    v->push(bound);
    return SQ_OK;
}

// Unlike sq_bindenv, this changes the closure in place. The new weak reference is increfed before
// the old one is released, so rebinding the same table never drops its last reference in between.
SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx) {
    Value f = at(v, idx), t = at(v, -1);
    if (!f.is(Tag::Closure)) return sq_throwerror(v, "closure expected");
    if (!t.is(Tag::Table)) return sq_throwerror(v, "invalid type");
    Closure *c = f.closure();
    WeakRef *w = weak_of(t.obj());
    incref(w);
    if (c->root) decref(c->root);
    c->root = w;
    v->pop();
    return SQ_OK;
}
// Pushes the table the root refers to, or null when no root is set.
SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx) {
    Value f = at(v, idx);
    if (!f.is(Tag::Closure)) return sq_throwerror(v, "closure expected");
    v->push(f.closure()->root ? weak_target(f.closure()->root) : Value());
    return SQ_OK;
}

// A null pointer pushes null, and a negative length means the text ends at its terminator. Strings
// are interned in the shared state.
void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len) {
    if (!s) { v->push(Value()); return; }
    v->push(Value(v->sh->intern(s, len < 0 ? (SQInteger)strlen(s) : len)));
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { v->push(Value::real(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->push(Value::integer(n)); }
void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->push(Value::boolean(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->push(Value::userptr(p)); }
void sq_pushnull(HSQUIRRELVM v) { v->push(Value()); }
void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread) { v->push(Value(thread)); }

// ---------------------------------------------------------------------------------------------
// reading values
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return api_type(at(v, idx).tag()); }
// Pushes the type name only when type_of succeeds.
SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx) {
    Value r;
    if (!v->type_of(at(v, idx), r)) return SQ_ERROR;
    v->push(r);
    return SQ_OK;
}
// Instances and classes report their class's udsize; any type not listed gives -1.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    switch (o.tag()) {
    case Tag::Str: return o.str()->len;
    case Tag::Table: return o.table()->used;
    case Tag::Array: return o.array()->count();
    case Tag::UserData: return o.udata()->bytes;
    case Tag::Instance: return o.inst()->cls->udsize;
    case Tag::Class: return o.cls()->udsize;
    default: return -1;
    }
}
// Null hashes to 0 without calling the table hash.
SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    return o.is_null() ? 0 : Table::key_hash(o);
}
// Pushes the base class, or null for a class without one.
SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (!o.is(Tag::Class)) return wrong_type(v, o, "class");
    v->push(o.cls()->super ? Value(o.cls()->super) : Value());
    return SQ_OK;
}
// Reads the instance at the top and the class below it; neither is popped.
SQBool sq_instanceof(HSQUIRRELVM v) {
    Value inst = at(v, -1), c = at(v, -2);
    return inst.is(Tag::Instance) && c.is(Tag::Class) && inst.inst()->of(c.cls());
}
SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx) {
    Value r;
    if (!v->tostr(at(v, idx), r)) return SQ_ERROR;
    v->push(r);
    return SQ_OK;
}
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b) { *b = at(v, idx).falsy() ? SQFalse : SQTrue; }
// Out-of-window indexes report the type of null. The returned pointer is into the string's own
// data.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c) {
    Value *o = ref_at(v, idx);
    if (!o || !o->is(Tag::Str)) return wrong_type(v, o ? *o : Value(), "string");
    *c = o->str()->data;
    return SQ_OK;
}
SQRESULT sq_getstringandsize(HSQUIRRELVM v, SQInteger idx, const SQChar **c, SQInteger *size) {
    Value *o = ref_at(v, idx);
    if (!o || !o->is(Tag::Str)) return wrong_type(v, o ? *o : Value(), "string");
    *c = o->str()->data;
    *size = o->str()->len;
    return SQ_OK;
}
// Accepts numbers, with floats converted by to_int, and also bools. Failure returns SQ_ERROR
// without setting an error message.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i) {
    Value o = at(v, idx);
    if (o.is_number()) { *i = o.to_int(); return SQ_OK; }
    if (o.is(Tag::Bool)) { *i = o.i(); return SQ_OK; }
    return SQ_ERROR;
}
// Unlike sq_getinteger, this refuses bools.
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f) {
    Value o = at(v, idx);
    if (!o.is_number()) return SQ_ERROR;
    *f = o.to_float();
    return SQ_OK;
}
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b) {
    Value o = at(v, idx);
    if (!o.is(Tag::Bool)) return SQ_ERROR;
    *b = o.b() ? SQTrue : SQFalse;
    return SQ_OK;
}
SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread) {
    Value o = at(v, idx);
    if (!o.is(Tag::Thread)) return wrong_type(v, o, "thread");
    *thread = o.thread();
    return SQ_OK;
}
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p) {
    Value o = at(v, idx);
    if (!o.is(Tag::UserPtr)) return wrong_type(v, o, "userpointer");
    *p = o.p();
    return SQ_OK;
}
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag) {
    Value o = at(v, idx);
    if (!o.is(Tag::UserData)) return wrong_type(v, o, "userdata");
    *p = o.udata()->payload;
    if (typetag) *typetag = o.udata()->typetag;
    return SQ_OK;
}
// Instances cannot take a tag; only userdata and classes can.
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
    Value o = at(v, idx);
    if (o.is(Tag::UserData)) o.udata()->typetag = typetag;
    else if (o.is(Tag::Class)) o.cls()->typetag = typetag;
    else return sq_throwerror(v, "invalid object type");
    return SQ_OK;
}
// An instance reports the type tag of its class.
static SQRESULT typetag_of(const Value &o, SQUserPointer *typetag) {
    switch (o.tag()) {
    case Tag::Instance: *typetag = o.inst()->cls->typetag; return SQ_OK;
    case Tag::UserData: *typetag = o.udata()->typetag; return SQ_OK;
    case Tag::Class: *typetag = o.cls()->typetag; return SQ_OK;
    default: return SQ_ERROR;
    }
}
SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag) { return typetag_of(at(v, idx), typetag); }
// Works on a handle alone, so it needs no VM.
SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag) { return typetag_of(from_handle(*o), typetag); }
// Any other type is ignored without an error.
void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
    Value o = at(v, idx);
    if (o.is(Tag::UserData)) o.udata()->hook = hook;
    else if (o.is(Tag::Instance)) o.inst()->hook = hook;
    else if (o.is(Tag::Class)) o.cls()->hook = hook;
}
SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (o.is(Tag::UserData)) return o.udata()->hook;
    if (o.is(Tag::Instance)) return o.inst()->hook;
    if (o.is(Tag::Class)) return o.cls()->hook;
    return nullptr;
}
SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) { return v->sh->scratchpad(minsize); }

// Level 0 is the most recent call. With three frames, level 0 is frames[2] and level 2 is
// frames[0]; any other level gives null.
static Frame *frame_at(HSQUIRRELVM v, SQInteger level) {
    SQInteger n = (SQInteger)v->frames.size();
    if (level < 0 || level >= n) return nullptr;
    return &v->frames[(size_t)(n - 1 - level)];
}

// Native frames are refused. A function or source name that is not a string is reported as
// "unknown".
SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi) {
    Frame *f = frame_at(v, level);
    if (!f || f->fn->kind != Tag::Closure) return sq_throwerror(v, "the object is not a closure");
    Proto *p = ((Closure *)f->fn)->proto;
    fi->funcid = p;
    fi->name = p->name.is(Tag::Str) ? p->name.str()->data : "unknown";
    fi->source = p->source.is(Tag::Str) ? p->source.str()->data : "unknown";
    return SQ_OK;
}

// A variadic script function counts one parameter more than it declares: three declared parameters
// plus varargs give 4.
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars) {
    Value o = at(v, idx);
    if (o.is(Tag::Closure)) {
        Proto *p = o.closure()->proto;
        *nparams = (SQUnsignedInteger)(p->nparams + (p->vararg ? 1 : 0));
        *nfreevars = p->captures.size();
        return SQ_OK;
    }
    if (o.is(Tag::NativeFn)) {
        *nparams = (SQUnsignedInteger)o.native()->arity;
        *nfreevars = o.native()->free.size();
        return SQ_OK;
    }
    return sq_throwerror(v, "the object is not a closure");
}
SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (o.is(Tag::Closure)) { v->push(o.closure()->proto->name); return SQ_OK; }
    if (o.is(Tag::NativeFn)) { v->push(o.native()->name); return SQ_OK; }
    return sq_throwerror(v, "the target is not a closure");
}
SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name) {
    Value o = at(v, idx);
    if (!o.is(Tag::NativeFn)) return sq_throwerror(v, "the object is not a nativeclosure");
    o.native()->name = str(v->sh, name);
    return SQ_OK;
}
SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
    Value o = at(v, idx);
    if (!o.is(Tag::Instance)) return sq_throwerror(v, "the object is not a class instance");
    o.inst()->up = p;
    return SQ_OK;
}
// A null typetag skips the check. Otherwise the instance's class and its bases are searched in
// turn, and a match at any level passes.
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag) {
    Value o = at(v, idx);
    if (!o.is(Tag::Instance)) return sq_throwerror(v, "the object is not a class instance");
    if (typetag) {
        const Class *k = o.inst()->cls;
        while (k && k->typetag != typetag) k = k->super;
        if (!k) return sq_throwerror(v, "invalid type tag");
    }
    *p = o.inst()->up;
    return SQ_OK;
}
// Once a class is sealed its udsize cannot change.
SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
    Value o = at(v, idx);
    if (!o.is(Tag::Class)) return sq_throwerror(v, "the object is not a class");
    if (o.cls()->sealed) return sq_throwerror(v, "the class is locked");
    o.cls()->udsize = udsize;
    return SQ_OK;
}
// With hasbase, the base class at the top of the stack is checked and popped, then the new class
// is pushed.
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
    Value super;
    if (hasbase) {
        super = at(v, -1);
        if (!super.is(Tag::Class)) return sq_throwerror(v, "invalid base type");
        v->pop();
    }
    v->push(Value(new_class(v->sh, hasbase ? super.cls() : nullptr)));
    return SQ_OK;
}
SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (!o.is(Tag::Class)) return wrong_type(v, o, "class");
    v->push(Value(new_instance(v->sh, o.cls())));
    return SQ_OK;
}
// The key is at -2 and the new attributes at -1. Both are popped, and the attributes they replaced
// are pushed, so the stack shrinks by one.
SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (!o.is(Tag::Class)) return wrong_type(v, o, "class");
    Value *slot;
    if (!class_attrs(o.cls(), at(v, -2), &slot)) return sq_throwerror(v, "wrong index");
    Value old = *slot;
    *slot = at(v, -1);
    v->pop(2);
    v->push(old);
    return SQ_OK;
}
// The key at the top is replaced by its attributes.
SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (!o.is(Tag::Class)) return wrong_type(v, o, "class");
    Value *slot;
    if (!class_attrs(o.cls(), at(v, -1), &slot)) return sq_throwerror(v, "wrong index");
    Value r = *slot;
    v->pop();
    v->push(r);
    return SQ_OK;
}
SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (!o.is(Tag::Instance)) return wrong_type(v, o, "instance");
    v->push(Value(o.inst()->cls));
    return SQ_OK;
}
// Values that are not objects are pushed unchanged instead of being wrapped.
void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (o.is_object()) v->push(Value(weak_of(o.obj())));
    else v->push(o);
}
// Maps the API type back to an internal tag by searching this list. Types outside it, such as
// null, bool or userdata, are refused.
SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) {
    static const Tag tags[] = {Tag::Table, Tag::Array, Tag::Str, Tag::Int, Tag::Float, Tag::Generator,
                               Tag::Closure, Tag::NativeFn, Tag::Thread, Tag::Class, Tag::Instance, Tag::WeakRef};
    for (Tag tg : tags)
        if (api_type(tg) == t) {
            v->push(delegate_of(v->sh, tg));
            return SQ_OK;
        }
    return sq_throwerror(v, "unexpected type (null)");
}

// A reference marked REF_FIELD becomes a field handle; any other becomes a static handle into the
// method list. The key is popped only on success.
SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle) {
    Value o = at(v, idx);
    if (!o.is(Tag::Class)) return wrong_type(v, o, "class");
    SQInteger ref;
    if (!o.cls()->lookup(at(v, -1), ref)) return sq_throwerror(v, "wrong index");
    handle->_static = (ref & REF_FIELD) ? SQFalse : SQTrue;
    handle->_index = ref_pos(ref);
    v->pop();
    return SQ_OK;
}
// A field handle on an instance indexes that instance's own fields, and a static handle indexes
// its class's methods. An index past the end gives null.
static Value *member_slot(const Value &o, const HSQMEMBERHANDLE *h) {
    if (o.is(Tag::Instance)) {
        Instance *in = o.inst();
        if (h->_static) return h->_index < (SQInteger)in->cls->methods.size() ? &in->cls->methods[(size_t)h->_index].val : nullptr;
        return h->_index < (SQInteger)in->nfields ? &in->fields[h->_index] : nullptr;
    }
    if (o.is(Tag::Class)) {
        Class *c = o.cls();
        if (h->_static) return h->_index < (SQInteger)c->methods.size() ? &c->methods[(size_t)h->_index].val : nullptr;
        return h->_index < (SQInteger)c->fields.size() ? &c->fields[(size_t)h->_index].val : nullptr;
    }
    return nullptr;
}
SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle) {
    Value o = at(v, idx);
    Value *s = member_slot(o, handle);
    if (!s) return sq_throwerror(v, "wrong type");
    v->push(*s);
    return SQ_OK;
}
SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle) {
    Value o = at(v, idx);
    Value *s = member_slot(o, handle);
    if (!s) return sq_throwerror(v, "wrong type");
    *s = at(v, -1);
    v->pop();
    return SQ_OK;
}
// Expects the key, value and attributes as the top three values and pops all three before any
// check. If the class has an M_NEWMEMBER metamethod and raw is not set, that metamethod is called
// with the class, key, value, attributes and the static flag, and it runs instead of the member
// being added.
static SQRESULT add_member(HSQUIRRELVM v, SQInteger idx, SQBool bstatic, bool raw) {
    Value o = at(v, idx);
    if (!o.is(Tag::Class)) return wrong_type(v, o, "class");
    Value key = at(v, -3), val = at(v, -2), attrs = at(v, -1);
    v->pop(3);
    if (key.is_null()) return sq_throwerror(v, "null cannot be used as index");
    Class *c = o.cls();
    if (!raw && !c->meta[M_NEWMEMBER].is_null()) {
        Value mm = c->meta[M_NEWMEMBER], r;
        v->push(o);
        v->push(key);
        v->push(val);
        v->push(attrs);
        v->push(Value::boolean(bstatic != 0));
        return v->call_top(mm, 5, r) ? SQ_OK : SQ_ERROR;
    }
    // class_add refuses once the class has been instantiated. Attributes are stored only when they
    // are not null.
    if (!class_add(v->sh, c, key, val, bstatic != 0))
        return sq_throwerror(v, "trying to modify a class that has already been instantiated");
    Value *slot;
    if (!attrs.is_null() && class_attrs(c, key, &slot)) *slot = attrs;
    return SQ_OK;
}
SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) { return add_member(v, idx, bstatic, false); }
SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) { return add_member(v, idx, bstatic, true); }

// ---------------------------------------------------------------------------------------------
// tables, arrays, objects
void sq_pushroottable(HSQUIRRELVM v) { v->push(v->globals); }
void sq_pushregistrytable(HSQUIRRELVM v) { v->push(v->sh->registry); }
void sq_pushconsttable(HSQUIRRELVM v) { v->push(v->sh->consts); }
// Only this thread's globals change. A thread made earlier with sq_newthread copied the old
// globals value and keeps it.
SQRESULT sq_setroottable(HSQUIRRELVM v) {
    Value t = at(v, -1);
    if (!t.is(Tag::Table) && !t.is_null()) return sq_throwerror(v, "invalid type");
    v->globals = t;
    v->pop();
    return SQ_OK;
}
// The constant table is shared by all threads.
SQRESULT sq_setconsttable(HSQUIRRELVM v) {
    Value t = at(v, -1);
    if (!t.is(Tag::Table)) return sq_throwerror(v, "invalid type, expected table");
    v->sh->consts = t;
    v->pop();
    return SQ_OK;
}

// The type checks return before popping, but once newslot runs, the key and value are popped
// whether it succeeds or not.
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
    Value self = at(v, idx), key = at(v, -2), val = at(v, -1);
    if (key.is_null()) return sq_throwerror(v, "null is not a valid key");
    if (!self.is(Tag::Table) && !self.is(Tag::Class) && !self.is(Tag::Instance))
        return sq_throwerror(v, "the object cannot have new slots");
    bool ok = v->newslot(self, key, val, bstatic != 0);
    v->pop(2);
    return ok ? SQ_OK : SQ_ERROR;
}
// The key is popped before the type check, so it is gone even when an error is returned.
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    Value self = at(v, idx), key = at(v, -1), r;
    v->pop();
    if (!self.is(Tag::Table)) return wrong_type(v, self, "table");
    if (!v->remove(self, key, r)) return SQ_ERROR;
    if (pushval) v->push(r);
    return SQ_OK;
}
// The key and value are popped only when the set succeeds; on failure they stay on the stack.
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
    Value self = at(v, idx), key = at(v, -2), val = at(v, -1);
    if (!v->set(self, key, val)) return SQ_ERROR;
    v->pop(2);
    return SQ_OK;
}
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
    Value self = at(v, idx), key = at(v, -1), r;
    v->pop();
    if (!v->get(self, key, r)) return SQ_ERROR;
    v->push(r);
    return SQ_OK;
}
// The key is popped first. Arrays need a numeric key; a missing index is reported as an error.
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
    Value self = at(v, idx), key = at(v, -1), r;
    v->pop();
    switch (self.tag()) {
    case Tag::Table: case Tag::Class: case Tag::Instance: break;
    case Tag::Array:
        if (!key.is_number()) return sq_throwerror(v, "invalid index type for an array");
        break;
    default: return sq_throwerror(v, "rawget works only on array/table/instance and class");
    }
    if (!v->get(self, key, r, true, false)) return sq_throwerror(v, "the index doesn't exist");
    v->push(r);
    return SQ_OK;
}
// Tables insert directly, classes go through class_add, and arrays go through the normal set. An
// instance can only take an existing field; a method name or unknown key fails through fail_index.
// For arrays the key and value are popped only on success; every other case pops them first.
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
    Value self = at(v, idx), key = at(v, -2), val = at(v, -1);
    switch (self.tag()) {
    case Tag::Table:
        v->pop(2);
        if (key.is_null()) return sq_throwerror(v, "null key");
        self.table()->insert(key, val);
        return SQ_OK;
    case Tag::Class:
        v->pop(2);
        if (key.is_null()) return sq_throwerror(v, "null key");
        if (!class_add(v->sh, self.cls(), key, val, false))
            return sq_throwerror(v, "trying to modify a class that has already been instantiated");
        return SQ_OK;
    case Tag::Instance: {
        v->pop(2);
        SQInteger ref;
        if (self.inst()->cls->lookup(key, ref) && (ref & REF_FIELD)) {
            self.inst()->fields[ref_pos(ref)] = val;
            return SQ_OK;
        }
        v->fail_index(key);
        return SQ_ERROR;
    }
    case Tag::Array:
        if (!v->set(self, key, val)) return SQ_ERROR;
        v->pop(2);
        return SQ_OK;
    default:
        v->pop(2);
        return sq_throwerror(v, "rawset works only on array/table/class and instance");
    }
}
// A missing key is not an error: with pushval, null is pushed instead.
SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    Value self = at(v, idx), key = at(v, -1), r;
    v->pop();
    if (!self.is(Tag::Table)) return wrong_type(v, self, "table");
    Table::Slot *s = self.table()->find(key);
    if (s) {
        r = s->val;
        self.table()->erase(key);
    }
    if (pushval) v->push(r);
    return SQ_OK;
}
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
    Value a = at(v, idx);
    if (!a.is(Tag::Array)) return wrong_type(v, a, "array");
    a.array()->items.push_back(at(v, -1));
    v->pop();
    return SQ_OK;
}
SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    Value a = at(v, idx);
    if (!a.is(Tag::Array)) return wrong_type(v, a, "array");
    if (a.array()->items.empty()) return sq_throwerror(v, "empty array");
    Value x = a.array()->items.back();
    a.array()->items.pop_back();
    if (pushval) v->push(x);
    return SQ_OK;
}
// Same upper bound as sq_newarray. Growing fills the new slots with default-constructed values.
SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
    Value a = at(v, idx);
    if (!a.is(Tag::Array)) return wrong_type(v, a, "array");
    if (newsize < 0) return sq_throwerror(v, "negative size");
    if (newsize > (1LL << 28)) return sq_throwerror(v, "not enough memory for the array");
    a.array()->items.resize((size_t)newsize);
    return SQ_OK;
}
SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
    Value a = at(v, idx);
    if (!a.is(Tag::Array)) return wrong_type(v, a, "array");
    std::reverse(a.array()->items.begin(), a.array()->items.end());
    return SQ_OK;
}
SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
    Value a = at(v, idx);
    if (!a.is(Tag::Array)) return wrong_type(v, a, "array");
    auto &it = a.array()->items;
    if (itemidx < 0 || itemidx >= (SQInteger)it.size()) return sq_throwerror(v, "index out of range");
    it.erase(it.begin() + itemidx);
    return SQ_OK;
}
// The value is popped before any check. destpos may equal the size, which appends.
SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
    Value a = at(v, idx), x = at(v, -1);
    v->pop();
    if (!a.is(Tag::Array)) return wrong_type(v, a, "array");
    auto &it = a.array()->items;
    if (destpos < 0 || destpos > (SQInteger)it.size()) return sq_throwerror(v, "index out of range");
    it.insert(it.begin() + destpos, x);
    return SQ_OK;
}
// A table's delegate goes through set_parent, which refuses a cycle. For userdata the new delegate
// is increfed before the old one is released. The delegate is popped only on success.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
    Value self = at(v, idx), d = at(v, -1);
    if (!d.is(Tag::Table) && !d.is_null()) return v->fail("unexpected type %s", type_name(d)), SQ_ERROR;
    Table *dt = d.is(Tag::Table) ? d.table() : nullptr;
    if (self.is(Tag::Table)) {
        if (!self.table()->set_parent(dt)) return sq_throwerror(v, "delegate cycle");
    } else if (self.is(Tag::UserData)) {
        if (dt) incref(dt);
        Table *old = self.udata()->parent;
        self.udata()->parent = dt;
        if (old) decref(old);
    } else {
        return v->fail("unexpected type %s", type_name(self)), SQ_ERROR;
    }
    v->pop();
    return SQ_OK;
}
SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
    Value self = at(v, idx);
    Table *d;
    if (self.is(Tag::Table)) d = self.table()->parent;
    else if (self.is(Tag::UserData)) d = self.udata()->parent;
    else return sq_throwerror(v, "wrong type");
    v->push(d ? Value(d) : Value());
    return SQ_OK;
}
SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
    Value r;
    if (!v->clone(at(v, idx), r)) return SQ_ERROR;
    v->push(r);
    return SQ_OK;
}
// A script closure writes through its cell, so any other holder of the same cell sees the new
// value. A native function replaces its own slot.
SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger n) {
    Value f = at(v, idx), x = at(v, -1);
    if (f.is(Tag::Closure)) {
        if (n >= f.closure()->ncells) return sq_throwerror(v, "invalid free var index");
        *f.closure()->cells[n]->where = x;
    } else if (f.is(Tag::NativeFn)) {
        if (n >= f.native()->free.size()) return sq_throwerror(v, "invalid free var index");
        f.native()->free[n] = x;
    } else {
        return sq_throwerror(v, "the object is not a closure");
    }
    v->pop();
    return SQ_OK;
}
// The iterator is the top value. A non-integer iterator, such as a first call's null, starts at 0.
// Reaching the end returns SQ_ERROR without setting an error; on success the key and value are
// pushed above the updated iterator.
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
    Value self = at(v, idx);
    Value *iter = ref_at(v, -1);
    if (!iter) return SQ_ERROR;
    SQInteger pos = iter->is_int() ? iter->i() : 0;
    if (pos < 0) return sq_throwerror(v, "invalid iterator");
    Value k, x;
    switch (self.tag()) {
    case Tag::Table: {
        SQInteger nx = self.table()->next(pos, k, x);
        if (nx < 0) return SQ_ERROR;
        *iter = Value::integer(nx);
        break;
    }
    case Tag::Array:
        if (pos >= self.array()->count()) return SQ_ERROR;
        k = Value::integer(pos);
        x = self.array()->items[(size_t)pos];
        *iter = Value::integer(pos + 1);
        break;
    case Tag::Str:
        if (pos >= self.str()->len) return SQ_ERROR;
        k = Value::integer(pos);
        // A string yields each byte as a signed char, so bytes from 0x80 up come back negative:
        // 0xE9 gives -23.
        x = Value::integer((signed char)self.str()->data[pos]);
        *iter = Value::integer(pos + 1);
        break;
    case Tag::Class: {
        Value ref;
        SQInteger nx = self.cls()->index->next(pos, k, ref);
        if (nx < 0) return SQ_ERROR;
        x = self.cls()->member(ref.i());
        *iter = Value::integer(nx);
        break;
    }
    // An instance is iterated through its _nexti metamethod, called with the instance and the
    // previous key. A null key ends the iteration.
    case Tag::Instance: {
        Value mm, prev = *iter;
        if (!v->meta(self, M_NEXTI, mm)) return sq_throwerror(v, "_nexti failed");
        v->push(self);
        v->push(prev);
        if (!v->call_top(mm, 2, k)) return SQ_ERROR;
        if (k.is_null()) return SQ_ERROR;
        if (!v->get(self, k, x)) return sq_throwerror(v, "_nexti returned an invalid idx");
        // The call may have changed the stack, so the iterator slot is looked up again before it
        // is written.
        iter = ref_at(v, -1);
        *iter = k;
        break;
    }
    case Tag::Generator: return sq_throwerror(v, "cannot iterate a generator");
    default: v->fail("cannot iterate %s", type_name(self)); return SQ_ERROR;
    }
    v->push(k);
    v->push(x);
    return SQ_OK;
}
SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (!o.is(Tag::WeakRef)) return sq_throwerror(v, "the object must be a weakref");
    v->push(weak_target(o.weakref()));
    return SQ_OK;
}
// An array's storage is swapped into a temporary vector, so the memory is released as well as the
// items.
SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
    Value o = at(v, idx);
    if (o.is(Tag::Table)) o.table()->clear_all();
    else if (o.is(Tag::Array)) { std::vector<Value> tmp; tmp.swap(o.array()->items); }
    else return sq_throwerror(v, "clear only works on table and array");
    return SQ_OK;
}

// ---------------------------------------------------------------------------------------------
// calls and errors
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
    // The function and its parameters must all be on this caller's part of the stack.
    if (params < 0 || params >= sq_gettop(v)) return sq_throwerror(v, "wrong number of parameters");
    // The function sits just below its parameters. For example, pushing fn, this and x and calling
    // with params 2 reads fn at -3.
    Value fn = at(v, -(params + 1)), r;
    if (!fn.is(Tag::Closure) && !fn.is(Tag::NativeFn) && !fn.is(Tag::Class)) {
        // For a value that cannot be called, the parameters are popped and the value itself stays.
        v->pop(params);
        v->fail("attempt to call '%s'", type_name(fn));
        return SQ_ERROR;
    }
    // The slot of the first parameter.
    SQInteger base = v->top - params;
    HostCall call(v);
    bool ok;
    if (fn.is(Tag::NativeFn)) {
        bool suspend;
        ok = v->call_native(fn.native(), params, base, r, suspend);
    } else {
        ok = v->call(fn, params, base, r, raiseerror != 0);
        if (v->suspended) return SQ_OK;  // arguments stay until the thread finishes
    }
    // Only the parameters are popped; the function stays on the stack for the caller to remove.
    v->pop(params);
    if (!ok) return SQ_ERROR;
    if (retval) v->push(r);
    return SQ_OK;
}
// The generator at the top is not popped.
SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
    Value g = at(v, -1), r;
    if (!g.is(Tag::Generator)) return sq_throwerror(v, "only generators can be resumed");
    HostCall call(v);
    if (!v->resume_gen(g.gen(), r, raiseerror != 0)) return SQ_ERROR;
    if (retval) v->push(r);
    return SQ_OK;
}

// Locals of a frame: captured variables first, then live locals from the highest register down.
static const char *local_at(HSQUIRRELVM v, Frame *f, SQUnsignedInteger seq, Value &out) {
    if (f->fn->kind != Tag::Closure) return nullptr;
    Closure *c = (Closure *)f->fn;
    Proto *p = c->proto;
    if (seq < p->captures.size()) {
        out = *c->cells[seq]->where;
        return p->captures[seq].name.str()->data;
    }
    seq -= p->captures.size();
    // pc points past the instruction being run, so 1 is taken off. A local is live when its range
    // includes that instruction.
    int32_t at_pc = (int32_t)(f->pc - p->code.data()) - 1;
    std::vector<const LocalDesc *> live;
    for (const LocalDesc &d : p->locals)
        if (d.from_pc <= at_pc && d.to_pc >= at_pc) live.push_back(&d);
    // With equal registers, the sort keeps declaration order. For live locals in registers 1, 2
    // and 3, seq 0 after the captures is register 3.
    std::stable_sort(live.begin(), live.end(), [](const LocalDesc *a, const LocalDesc *b) { return a->reg > b->reg; });
    if (seq >= live.size()) return nullptr;
    out = v->regs[f->base + live[seq]->reg];
    return live[seq]->name.str()->data;
}
// The value is pushed only when a local is found at that position.
const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) {
    Frame *f = frame_at(v, (SQInteger)level);
    if (!f) return nullptr;
    Value x;
    const char *name = local_at(v, f, idx, x);
    if (name) v->push(x);
    return name;
}
// Native frames are skipped; the nearest script closure is pushed.
SQRESULT sq_getcallee(HSQUIRRELVM v) {
    for (SQInteger k = (SQInteger)v->frames.size() - 1; k >= 0; k--)
        if (v->frames[(size_t)k].fn->kind == Tag::Closure) {
            v->push(Value(v->frames[(size_t)k].fn));
            return SQ_OK;
        }
    return sq_throwerror(v, "no closure in the calls stack");
}
// Every free variable of a native function is named "@NATIVE".
const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger n) {
    Value f = at(v, idx);
    if (f.is(Tag::Closure)) {
        Closure *c = f.closure();
        if (n >= c->ncells) return nullptr;
        v->push(*c->cells[n]->where);
        return c->proto->captures[n].name.str()->data;
    }
    if (f.is(Tag::NativeFn)) {
        if (n >= f.native()->free.size()) return nullptr;
        v->push(f.native()->free[n]);
        return "@NATIVE";
    }
    return nullptr;
}
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err) {
    v->error = str(v->sh, err);
    return SQ_ERROR;
}
// The top value itself becomes the error, so any type can be thrown.
SQRESULT sq_throwobject(HSQUIRRELVM v) {
    v->error = at(v, -1);
    v->pop();
    return SQ_ERROR;
}
void sq_reseterror(HSQUIRRELVM v) { v->error.clear(); }
void sq_getlasterror(HSQUIRRELVM v) { v->push(v->error); }

// ---------------------------------------------------------------------------------------------
// handles and references
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po) {
    *po = to_handle(at(v, idx));
    return SQ_OK;
}
void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->push(from_handle(obj)); }
// API references are counted in a shared table keyed by the object, starting at 1. Values that are
// not objects are not counted.
void sq_addref(HSQUIRRELVM v, HSQOBJECT *po) {
    Value o = from_handle(*po);
    if (!o.is_object()) return;
    Table *refs = v->sh->apirefs.table();
    Table::Slot *s = refs->find(o);
    refs->insert(o, Value::integer(s ? s->val.i() + 1 : 1));
}
// Returns true once no counted reference is left, and then resets the handle to null. For example,
// after two sq_addref calls, the first release returns false and the second returns true. Objects
// that were never counted, and values that are not objects, return true at once.
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po) {
    Value o = from_handle(*po);
    if (!o.is_object()) return SQTrue;
    Table *refs = v->sh->apirefs.table();
    Table::Slot *s = refs->find(o);
    if (!s) return SQTrue;
    if (s->val.i() > 1) {
        s->val = Value::integer(s->val.i() - 1);
        return SQFalse;
    }
    refs->erase(o);
    sq_resetobject(po);
    return SQTrue;
}
SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT *po) {
    Value o = from_handle(*po);
    if (!o.is_object()) return 0;
    Table::Slot *s = v->sh->apirefs.table()->find(o);
    return s ? (SQUnsignedInteger)s->val.i() : 0;
}
SQUnsignedInteger sq_getvmrefcount(HSQUIRRELVM, const HSQOBJECT *po) {
    Value o = from_handle(*po);
    return o.is_object() ? o.obj()->refs - 1 : 0;
}
// Writes a null handle.
void sq_resetobject(HSQOBJECT *po) { *po = to_handle(Value()); }
// Checks the handle's type before touching the payload, so a handle of another type gives null.
const SQChar *sq_objtostring(const HSQOBJECT *o) {
    if (sq_type(*o) != OT_STRING) return nullptr;
    return from_handle(*o).str()->data;
}
SQBool sq_objtobool(const HSQOBJECT *o) {
    Value x = from_handle(*o);
    return x.is(Tag::Bool) && x.b();
}
SQInteger sq_objtointeger(const HSQOBJECT *o) {
    Value x = from_handle(*o);
    return x.is_number() ? x.to_int() : 0;
}
SQFloat sq_objtofloat(const HSQOBJECT *o) {
    Value x = from_handle(*o);
    return x.is_number() ? x.to_float() : 0.0f;
}
SQUserPointer sq_objtouserpointer(const HSQOBJECT *o) {
    Value x = from_handle(*o);
    return x.is(Tag::UserPtr) ? x.p() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// collector, memory, debugging
SQInteger sq_collectgarbage(HSQUIRRELVM v) { return v->sh->collect(nullptr); }
// Unreachable objects are collected into a, and keep holds a during the collection. An empty
// result pushes null instead of an empty array.
SQRESULT sq_resurrectunreachable(HSQUIRRELVM v) {
    Array *a = new_array(v->sh, 0);
    Value keep(a);
    v->sh->collect(a);
    v->push(a->items.empty() ? Value() : keep);
    return SQ_OK;
}
// Plain C allocation. The old size passed to sq_realloc and the size passed to sq_free are not
// used.
void *sq_malloc(SQUnsignedInteger size) { return malloc((size_t)size); }
void *sq_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger newsize) { return realloc(p, (size_t)newsize); }
void sq_free(void *p, SQUnsignedInteger) { free(p); }

// For a script function, the line is that of the instruction before pc, or of pc itself at the
// first instruction. An unnamed script function gets a null name, while a native frame reports
// "unknown", source "NATIVE" and line -1.
SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si) {
    Frame *f = frame_at(v, level);
    if (!f) return SQ_ERROR;
    if (f->fn->kind == Tag::Closure) {
        Proto *p = ((Closure *)f->fn)->proto;
        si->funcname = p->name.is(Tag::Str) ? p->name.str()->data : nullptr;
        si->source = p->source.is(Tag::Str) ? p->source.str()->data : "unknown";
        si->line = p->line_at(f->pc > p->code.data() ? f->pc - 1 : f->pc);
    } else {
        NativeFn *n = (NativeFn *)f->fn;
        si->funcname = n->name.is(Tag::Str) ? n->name.str()->data : "unknown";
        si->source = "NATIVE";
        si->line = -1;
    }
    return SQ_OK;
}
// Only a closure, a native function or null is taken. It replaces any native hook, so only one
// kind of hook is active at a time.
void sq_setdebughook(HSQUIRRELVM v) {
    Value h = at(v, -1);
    if (h.is(Tag::Closure) || h.is(Tag::NativeFn) || h.is_null()) {
        v->sh->hook_closure = h;
        v->sh->hook_native = nullptr;
        v->sh->hooks_changed();
        v->pop();
    }
}
// Setting a native hook clears the script hook, and the hook change is signalled the same way.
void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook) {
    v->sh->hook_native = hook;
    v->sh->hook_closure.clear();
    v->sh->hooks_changed();
}

