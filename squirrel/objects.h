// The heap objects: strings, tables, arrays, functions (prototypes, closures, native functions,
// captured-variable cells), generators, classes, instances, weak references, user data, and the
// state shared by a VM and its threads.
#pragma once

#include "value.h"

#include <atomic>
#include <vector>

namespace sqi {

// ---------------------------------------------------------------------------------------------
struct String : GcObject {
    Shared *home;   // owner of the intern table
    String *chain;  // intern table bucket
    SQInteger len;
    uint64_t hash;
    char data[1];
    String() : GcObject(Tag::Str) {}
};

uint64_t hash_bytes(const char *s, SQInteger len);

struct WeakRef : GcObject {
    GcObject *target;  // not counted; null once the target is gone
    WeakRef() : GcObject(Tag::WeakRef) {}
};

WeakRef *weak_of(GcObject *o);
inline Value weak_target(const WeakRef *w) { return w->target ? Value(w->target) : Value(); }

// Reading a container slot yields the target of a stored weak reference.
inline Value through_weak(const Value &v) {
    if (v.is(Tag::WeakRef)) return weak_target(v.weakref());
    return v;
}

// ---------------------------------------------------------------------------------------------
// Tables keep their slots in one array; the slot order is the iteration order.
struct Table : GcObject {
    struct Slot {
        Value key, val;
        Slot *link = nullptr;
    };
    Slot *slots = nullptr;
    SQInteger size = 0;   // power of two
    SQInteger used = 0;
    SQInteger cursor = 0; // free-slot search runs downwards from here
    Table *parent = nullptr;  // the delegate

    Table() : GcObject(Tag::Table) {}
    static uint64_t key_hash(const Value &k) {
        switch (k.tag()) {
        case Tag::Str: return ((const String *)k.obj())->hash;
        case Tag::Int: case Tag::Bool: return (uint64_t)k.i();
        case Tag::Float: return (uint64_t)Value::float_to_int(k.f());
        default: return k.bits() >> 4;
        }
    }
    // An empty slot holds a null key, so null must never be compared against the slots.
    Slot *find(const Value &k) const {
        if (k.is_null()) return nullptr;
        Slot *s = &slots[key_hash(k) & (uint64_t)(size - 1)];
        do {
            if (s->key.same(k)) return s;
            s = s->link;
        } while (s);
        return nullptr;
    }
    Slot *find_str(const String *k) const {
        Slot *s = &slots[k->hash & (uint64_t)(size - 1)];
        do {
            if (s->key.obj() == k && s->key.is(Tag::Str)) return s;
            s = s->link;
        } while (s);
        return nullptr;
    }
    void insert(const Value &k, const Value &v);  // creates or overwrites
    bool erase(const Value &k);
    SQInteger next(SQInteger pos, Value &k, Value &v) const;  // -1 when done
    void clear_all();
    bool set_parent(Table *p);  // false on a cycle
    void allocate(SQInteger n);
    void regrow(bool forced);
};

Table *new_table(Shared *sh, SQInteger capacity);
Table *clone_table(Shared *sh, const Table *t);

struct Array : GcObject {
    std::vector<Value> items;
    Array() : GcObject(Tag::Array) {}
    SQInteger count() const { return (SQInteger)items.size(); }
};
Array *new_array(Shared *sh, SQInteger n);

struct UserData : GcObject {
    Table *parent = nullptr;
    SQRELEASEHOOK hook = nullptr;
    void *typetag = nullptr;
    SQInteger bytes = 0;
    alignas(16) unsigned char payload[16];
    UserData() : GcObject(Tag::UserData) {}
};
UserData *new_userdata(Shared *sh, SQInteger size);

// ---------------------------------------------------------------------------------------------
struct Instr {
    uint8_t op;
    uint8_t x;   // flag operand
    uint16_t a;
    union {
        struct { uint16_t b, c; };
        int32_t s;   // signed immediate / jump offset
        uint32_t u;  // unsigned immediate / index
        float fl;
    };
};
static_assert(sizeof(Instr) == 8);

struct LocalDesc {
    Value name;
    int32_t from_pc, to_pc;
    uint16_t reg;
};
struct CaptureDesc {
    Value name;
    uint16_t index;      // register of the parent, or the parent's capture
    bool from_register;
};
struct LineMark {
    int32_t pc, line;
};

// The most instructions, constants, nested functions (and each other list) one function may
// have in a bytecode file: a damaged count cannot ask for more, and the writer refuses more.
constexpr uint32_t kMaxProtoCount = 1u << 24;

struct Proto : GcObject {
    std::vector<Instr> code;
    std::vector<Value> consts;
    std::vector<Value> children;  // nested prototypes
    std::vector<LocalDesc> locals;
    std::vector<CaptureDesc> captures;
    std::vector<LineMark> lines;
    std::vector<Value> param_names;  // "this" first, without vargv
    Value name, source;
    uint16_t nparams = 0;    // including this
    uint16_t ndefaults = 0;
    uint16_t nregs = 0;
    bool vararg = false;
    bool generator = false;
    Proto() : GcObject(Tag::Proto) {}
    int32_t line_at(const Instr *pc) const;
};

// A captured variable: points at a stack register while its frame lives, then owns the value.
struct Cell : GcObject {
    Value *where;
    Value own;
    SQInteger reg;      // absolute register while open
    Cell *next_open = nullptr;
    Cell() : GcObject(Tag::Cell) {}
    bool open() const { return where != &own; }
};

struct Closure : GcObject {
    Proto *proto;
    WeakRef *env = nullptr;   // bindenv: a fixed this, held weakly
    WeakRef *root = nullptr;  // globals table, held weakly
    Class *owner = nullptr;   // class the method was added to, for `base`
    uint32_t ncells, ndefaults;
    Cell **cells;
    Value *defaults;
    Closure() : GcObject(Tag::Closure) {}
};
Closure *new_closure(Shared *sh, Proto *p, WeakRef *root);
Closure *copy_closure(Shared *sh, const Closure *c);

struct NativeFn : GcObject {
    SQFUNCTION fn;
    SQInteger arity = 0;            // 0 any, >0 exact, <0 at least
    std::vector<SQInteger> masks;   // per parameter, this first; -1 anything
    std::vector<Value> free;
    Value name;
    WeakRef *env = nullptr;
    NativeFn() : GcObject(Tag::NativeFn) {}
};
NativeFn *new_native(Shared *sh, SQFUNCTION f, SQInteger nfree);

struct Handler {  // an active try block
    uint32_t frame;      // index of the frame owning it
    uint32_t catch_reg;  // absolute
    const Instr *catch_pc;
};

struct Generator : GcObject {
    enum State : uint8_t { Running, Suspended, Dead };
    Value fn;
    std::vector<Value> regs;
    const Instr *pc = nullptr;
    std::vector<Handler> handlers;  // relative registers while suspended
    Cell *cells = nullptr;          // cells pointing into regs while suspended
    State state = Suspended;
    Generator() : GcObject(Tag::Generator) {}
};
Generator *new_generator(Shared *sh, Closure *c);

// ---------------------------------------------------------------------------------------------
enum Meta {
    M_ADD, M_SUB, M_MUL, M_DIV, M_MOD, M_UNM, M_SET, M_GET, M_TYPEOF, M_NEXTI, M_CMP, M_CALL, M_CLONED,
    M_NEWSLOT, M_DELSLOT, M_TOSTRING, M_NEWMEMBER, M_INHERITED, M_COUNT
};

// Member references stored in a class's index: kind in the high bits, position below.
enum : SQInteger { REF_FIELD = 1LL << 40, REF_METHOD = 1LL << 41, REF_STATIC = 1LL << 42 };
inline SQInteger ref_pos(SQInteger r) { return r & 0xFFFFFFFF; }

struct Member {
    Value val, attrs;
};

struct Class : GcObject {
    Table *index = nullptr;  // name -> member reference
    Class *super = nullptr;
    std::vector<Member> fields;
    std::vector<Member> methods;  // methods and statics
    Value meta[M_COUNT];
    Value attrs;
    void *typetag = nullptr;
    SQRELEASEHOOK hook = nullptr;
    SQInteger ctor = -1;
    SQInteger udsize = 0;
    bool sealed = false;  // an instance of it or of a class derived from it exists
    Class() : GcObject(Tag::Class) {}
    bool lookup(const Value &k, SQInteger &ref) const {
        Table::Slot *s = index->find(k);
        if (!s) return false;
        ref = s->val.i();
        return true;
    }
    const Value &member(SQInteger ref) const {
        return (ref & REF_FIELD) ? fields[(size_t)ref_pos(ref)].val : methods[(size_t)ref_pos(ref)].val;
    }
};
Class *new_class(Shared *sh, Class *super);
// Adds or replaces a member; false when sealed and the value is not a function.
bool class_add(Shared *sh, Class *c, const Value &k, const Value &v, bool is_static);
bool class_attrs(Class *c, const Value &k, Value **slot);

struct Instance : GcObject {
    Class *cls;
    void *up = nullptr;
    SQRELEASEHOOK hook = nullptr;
    void *udarea = nullptr;
    uint32_t nfields;
    Value *fields;
    Instance() : GcObject(Tag::Instance) {}
    bool of(const Class *c) const {
        for (const Class *k = cls; k; k = k->super)
            if (k == c) return true;
        return false;
    }
};
Instance *new_instance(Shared *sh, Class *c);
Instance *copy_instance(Shared *sh, const Instance *i);
void free_instance(Instance *i);

// ---------------------------------------------------------------------------------------------
// Bits of Shared::watch.
constexpr uint8_t kWatchHook = 1;       // a debug hook is set
constexpr uint8_t kWatchInterrupt = 2;  // the host asked the running code to stop (sq_interrupt)
constexpr uint8_t kWatchUnwinding = 4;  // and it is stopping: every frame unwinds to the host's call

struct Shared {
    // The interpreter's one test at calls and loop back-edges: any bit set sends it to the slow
    // path. The host sets the interrupt bit from any thread, hence atomic.
    std::atomic<uint8_t> watch{0};
    std::atomic<const char *> interrupt_reason{nullptr};
    bool interrupt_reported = false;  // the error handler has seen the interruption
    SQInteger host_calls = 0;         // sq_call, sq_resume and sq_wakeupvm in progress
    String **strtab = nullptr;
    SQInteger nstrings = 0, strslots = 0;
    GcObject anchor{Tag::Null};  // head of the circular list of collectable objects
    Value registry, consts, apirefs;
    Value metanames[M_COUNT];
    Value metaindex;  // name -> Meta
    Value delegates[(int)Tag::Count];
    Value s_constructor, s_this, s_vargv, s_main, s_null, s_true, s_false;
    Value typenames[(int)Tag::Count];
    Value s_running, s_suspended, s_dead, s_idle;
    Value errhandler, hook_closure;
    SQDEBUGHOOK hook_native = nullptr;
    SQPRINTFUNCTION out = nullptr, errout = nullptr;
    SQCOMPILERERROR compile_error = nullptr;
    void *foreign = nullptr;
    SQRELEASEHOOK release = nullptr;
    bool debuginfo = false;
    bool notifyall = false;
    std::vector<char> scratch;
    SQVM *main = nullptr;
    // Cycles are also collected without being asked, once the collectables made since the last
    // collection outnumber the ones that survived it (and a floor), so memory stays flat.
    SQInteger made = 0, collect_after = 16384;
    bool collect_due() const { return made > collect_after; }

    Shared();
    ~Shared();
    String *intern(const char *s, SQInteger len);
    void unintern(String *s);
    char *scratchpad(SQInteger n);
    SQInteger collect(Array *keep_unreachable);
    void track(GcObject *o);
    static void untrack(GcObject *o);
    void hooks_changed();  // after hook_native or hook_closure changed
    // A request or an interruption that the host's outermost call, as it starts or ends, clears.
    bool interrupt_left() const { return watch.load(std::memory_order_relaxed) & (kWatchInterrupt | kWatchUnwinding); }
    void end_interrupt();
};

inline Value str(Shared *sh, const char *s, SQInteger len = -1) { return Value(sh->intern(s, len < 0 ? (SQInteger)strlen(s) : len)); }

// Pushes the collectable children of o (for the collector).
void children_of(GcObject *o, std::vector<GcObject *> &out);
// Drops every reference o holds (to break cycles).
void drop_refs(GcObject *o);

}  // namespace sqi
