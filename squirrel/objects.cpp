// Object lifetimes: creation, the string intern table, weak references, freeing an object when its
// count reaches zero, and the per-kind child lists the cycle collector walks.
#include "thread.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace sqi {

// Indexed by the numeric Tag, as is the map in api_type, so both tables must keep the enumerators'
// order; closures, native functions and prototypes all report "function".
static const char *const kTypeNames[] = {"null", "integer", "float", "bool", "userpointer", "string", "table",
                                         "array", "function", "function", "generator", "thread", "class",
                                         "instance", "weakref", "userdata", "function", "outer"};

const char *type_name(Tag t) { return kTypeNames[(int)t]; }

// Converts an internal tag to the public object type; unlike type_name, it keeps closures, native
// closures and prototypes apart.
SQObjectType api_type(Tag t) {
    static const SQObjectType map[] = {OT_NULL, OT_INTEGER, OT_FLOAT, OT_BOOL, OT_USERPOINTER, OT_STRING,
                                       OT_TABLE, OT_ARRAY, OT_CLOSURE, OT_NATIVECLOSURE, OT_GENERATOR,
                                       OT_THREAD, OT_CLASS, OT_INSTANCE, OT_WEAKREF, OT_USERDATA,
                                       OT_FUNCPROTO, OT_OUTER};
    return map[(int)t];
}

// ---------------------------------------------------------------------------------------------
uint64_t hash_bytes(const char *s, SQInteger len) {
    uint64_t h = (uint64_t)len;
    // Samples about 32 bytes at most, walking back from the end in steps of len/32 + 1; a 100-byte
    // string has step 4 and mixes s[99], s[95] and so on down to s[3], 25 bytes in all, while
    // strings shorter than 32 bytes mix every byte.
    SQInteger step = (len >> 5) + 1;
    // Each byte is sign-extended through signed char before mixing, so bytes above 0x7F contribute
    // negative values.
    for (SQInteger i = len; i >= step; i -= step) h ^= (h << 5) + (h >> 2) + (uint64_t)(SQInteger)(signed char)s[i - 1];
    return h;
}

// Returns the one String for these bytes, creating it if absent, so equal strings are the same
// object and can be compared by pointer, as find_str does; the bucket mask requires strslots to be
// a power of two.
String *Shared::intern(const char *s, SQInteger len) {
    uint64_t h = hash_bytes(s, len);
    String **bucket = &strtab[h & (uint64_t)(strslots - 1)];
    for (String *p = *bucket; p; p = p->chain)
        if (p->len == len && memcmp(p->data, s, (size_t)len) == 0) return p;
    // The data[1] inside String plus len more bytes leaves room for the terminating zero written
    // below.
    void *mem = malloc(sizeof(String) + (size_t)len);
    String *n = new (mem) String();
    n->home = this;
    n->len = len;
    n->hash = h;
    memcpy(n->data, s, (size_t)len);
    n->data[len] = 0;
    n->chain = *bucket;
    *bucket = n;
    // Doubling once the count passes the slot count keeps chains short; entries are placed by
    // their stored hash, so no bytes are re-read, and each chain is rebuilt in reverse order.
    if (++nstrings > strslots) {
        SQInteger ns = strslots * 2;
        String **nt = (String **)calloc((size_t)ns, sizeof(String *));
        for (SQInteger i = 0; i < strslots; i++) {
            for (String *p = strtab[i]; p;) {
                String *nx = p->chain;
                String **b = &nt[p->hash & (uint64_t)(ns - 1)];
                p->chain = *b;
                *b = p;
                p = nx;
            }
        }
        free(strtab);
        strtab = nt;
        strslots = ns;
    }
    return n;
}

// Unlinks s by walking its bucket with a pointer to the link that points at it, so the bucket head
// and a middle entry are handled the same way.
void Shared::unintern(String *s) {
    String **pp = &strtab[s->hash & (uint64_t)(strslots - 1)];
    while (*pp && *pp != s) pp = &(*pp)->chain;
    if (*pp) *pp = s->chain;
    nstrings--;
}

// Returns a shared buffer of at least n + 1 bytes, grown to half again as much when too small (n =
// 100 gives 151) and never shrunk; a later call that grows it moves the data, so earlier pointers
// must not be kept.
char *Shared::scratchpad(SQInteger n) {
    if (n < 0) n = 0;
    if ((SQInteger)scratch.size() < n + 1) scratch.resize((size_t)(n + 1 + n / 2));
    return scratch.data();
}

// Links o right after the anchor in the circular doubly linked list of collectables and counts it
// in made, which collect_due compares against collect_after.
void Shared::track(GcObject *o) {
    made++;
    o->tracked = 1;
    o->gc_prev = &anchor;
    o->gc_next = anchor.gc_next;
    anchor.gc_next->gc_prev = o;
    anchor.gc_next = o;
}

// A second call does nothing because of the tracked flag; once off the list, gc_next is free for
// destroy's pending list.
void Shared::untrack(GcObject *o) {
    if (!o->tracked) return;
    o->tracked = 0;
    o->gc_prev->gc_next = o->gc_next;
    o->gc_next->gc_prev = o->gc_prev;
    o->gc_prev = o->gc_next = nullptr;
}

// Each object gets at most one WeakRef, made on first request and reused afterwards; destroy_now
// clears both directions of that link.
WeakRef *weak_of(GcObject *o) {
    if (!o->weak) {
        o->weak = new WeakRef();
        o->weak->target = o;
    }
    return o->weak;
}

// ---------------------------------------------------------------------------------------------
Array *new_array(Shared *sh, SQInteger n) {
    Array *a = new Array();
    if (n > 0) a->items.resize((size_t)n);
    sh->track(a);
    return a;
}

UserData *new_userdata(Shared *sh, SQInteger size) {
    // The first 16 payload bytes are inside UserData, so only the excess is appended, and the
    // total is rounded up to a multiple of 16, as aligned_alloc wants a size that is a multiple of
    // the alignment; for size 40, 24 extra bytes are added before rounding.
    size_t bytes = sizeof(UserData) + (size_t)(size > 16 ? size - 16 : 0);
    void *mem = aligned_alloc(16, (bytes + 15) & ~(size_t)15);
    UserData *u = new (mem) UserData();
    u->bytes = size;
    sh->track(u);
    return u;
}

// The value-initialising new[] starts every cell as nullptr, and the caller fills cells and
// defaults; the prototype and, when given, the globals WeakRef each gain a reference, which
// destroy_now releases.
Closure *new_closure(Shared *sh, Proto *p, WeakRef *root) {
    uint32_t nc = (uint32_t)p->captures.size(), nd = p->ndefaults;
    Closure *c = new Closure();
    c->proto = p;
    incref(p);
    c->ncells = nc;
    c->ndefaults = nd;
    c->cells = nc ? new Cell *[nc]() : nullptr;
    c->defaults = nd ? new Value[nd] : nullptr;
    c->root = root;
    if (root) incref(root);
    sh->track(c);
    return c;
}

// The copy shares the source's Cell objects rather than their values, so both closures see the
// same captured variables; each shared cell, env and owner gains a reference.
Closure *copy_closure(Shared *sh, const Closure *src) {
    Closure *c = new_closure(sh, src->proto, src->root);
    for (uint32_t i = 0; i < c->ncells; i++) {
        c->cells[i] = src->cells[i];
        if (c->cells[i]) incref(c->cells[i]);
    }
    for (uint32_t i = 0; i < c->ndefaults; i++) c->defaults[i] = src->defaults[i];
    if (src->env) { c->env = src->env; incref(c->env); }
    if (src->owner) { c->owner = src->owner; incref(c->owner); }
    return c;
}

NativeFn *new_native(Shared *sh, SQFUNCTION f, SQInteger nfree) {
    NativeFn *n = new NativeFn();
    n->fn = f;
    n->free.resize((size_t)nfree);
    sh->track(n);
    return n;
}

Generator *new_generator(Shared *sh, Closure *c) {
    Generator *g = new Generator();
    g->fn = Value(c);
    sh->track(g);
    return g;
}

int32_t Proto::line_at(const Instr *pc) const {
    int32_t at = (int32_t)(pc - code.data());
    int32_t line = lines.empty() ? 0 : lines[0].line;
    size_t lo = 0, hi = lines.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (lines[mid].pc <= at) { line = lines[mid].line; lo = mid + 1; }
        else hi = mid;
    }
    return line;
}

// ---------------------------------------------------------------------------------------------
static void close_gen_cells(Generator *g) {
    // Closes each open cell by copying its register value into own and pointing where at it, so
    // the cell outlives the generator's registers, then decrefs the cell as it leaves the list.
    for (Cell *c = g->cells; c;) {
        Cell *nx = c->next_open;
        c->own = *c->where;
        c->where = &c->own;
        c->next_open = nullptr;
        decref(c);
        c = nx;
    }
    g->cells = nullptr;
}

static void release_weak(WeakRef *w) {
    if (w) decref(w);
}

// Breaks cycles by emptying every reference o holds while leaving o allocated, so the rest can be
// freed by their counts. Containers are swapped into a local first, so values released by tmp's
// destructor find the object already empty if they reach back into it.
void drop_refs(GcObject *o) {
    switch (o->kind) {
    case Tag::Table: {
        Table *t = (Table *)o;
        t->set_parent(nullptr);
        t->clear_all();
        break;
    }
    case Tag::Array: {
        std::vector<Value> tmp;
        tmp.swap(((Array *)o)->items);
        break;
    }
    case Tag::Closure: {
        Closure *c = (Closure *)o;
        for (uint32_t i = 0; i < c->ncells; i++)
            if (c->cells[i]) { Cell *x = c->cells[i]; c->cells[i] = nullptr; decref(x); }
        for (uint32_t i = 0; i < c->ndefaults; i++) c->defaults[i].clear();
        // Each reference field is nulled before its decref, so a release that reaches back into
        // this object finds nothing left to release again.
        if (c->owner) { Class *k = c->owner; c->owner = nullptr; decref(k); }
        break;
    }
    case Tag::NativeFn:
        for (auto &v : ((NativeFn *)o)->free) v.clear();
        break;
    case Tag::Generator: {
        Generator *g = (Generator *)o;
        close_gen_cells(g);
        g->state = Generator::Dead;
        std::vector<Value> tmp;
        tmp.swap(g->regs);
        g->fn.clear();
        break;
    }
    case Tag::Class: {
        Class *c = (Class *)o;
        c->attrs.clear();
        std::vector<Member> a, b;
        a.swap(c->fields);
        b.swap(c->methods);
        for (auto &m : c->meta) m.clear();
        if (c->super) { Class *s = c->super; c->super = nullptr; decref(s); }
        break;
    }
    case Tag::Instance: {
        Instance *i = (Instance *)o;
        for (uint32_t k = 0; k < i->nfields; k++) i->fields[k].clear();
        break;
    }
    case Tag::Cell: ((Cell *)o)->own.clear(); break;
    case Tag::UserData: {
        UserData *u = (UserData *)o;
        if (u->parent) { Table *p = u->parent; u->parent = nullptr; decref(p); }
        break;
    }
    case Tag::Thread: ((SQVM *)(void *)o)->reset(); break;
    default: break;
    }
}

// Only tracked objects go on the list, so untracked values such as interned strings are skipped;
// the direct pointers pushed below are not filtered this way.
static void push_obj(const Value &v, std::vector<GcObject *> &out) {
    if (v.is_object() && v.obj()->tracked) out.push_back(v.obj());
}

void children_of(GcObject *o, std::vector<GcObject *> &out) {
    switch (o->kind) {
    case Tag::Table: {
        Table *t = (Table *)o;
        if (t->parent) out.push_back(t->parent);
        for (SQInteger i = 0; i < t->size; i++) {
            push_obj(t->slots[i].key, out);
            push_obj(t->slots[i].val, out);
        }
        break;
    }
    case Tag::Array:
        for (auto &v : ((Array *)o)->items) push_obj(v, out);
        break;
    case Tag::Closure: {
        Closure *c = (Closure *)o;
        for (uint32_t i = 0; i < c->ncells; i++)
            if (c->cells[i]) out.push_back(c->cells[i]);
        for (uint32_t i = 0; i < c->ndefaults; i++) push_obj(c->defaults[i], out);
        if (c->owner) out.push_back(c->owner);
        break;
    }
    case Tag::NativeFn:
        for (auto &v : ((NativeFn *)o)->free) push_obj(v, out);
        break;
    case Tag::Generator: {
        Generator *g = (Generator *)o;
        push_obj(g->fn, out);
        for (auto &v : g->regs) push_obj(v, out);
        for (Cell *c = g->cells; c; c = c->next_open) out.push_back(c);
        break;
    }
    case Tag::Class: {
        Class *c = (Class *)o;
        out.push_back(c->index);
        if (c->super) out.push_back(c->super);
        for (auto &m : c->fields) { push_obj(m.val, out); push_obj(m.attrs, out); }
        for (auto &m : c->methods) { push_obj(m.val, out); push_obj(m.attrs, out); }
        for (auto &m : c->meta) push_obj(m, out);
        push_obj(c->attrs, out);
        break;
    }
    case Tag::Instance: {
        Instance *i = (Instance *)o;
        out.push_back(i->cls);
        for (uint32_t k = 0; k < i->nfields; k++) push_obj(i->fields[k], out);
        break;
    }
    case Tag::Cell: {
        Cell *c = (Cell *)o;
        if (!c->open()) push_obj(c->own, out);  // an open cell's value belongs to its stack
        break;
    }
    case Tag::UserData:
        if (((UserData *)o)->parent) out.push_back(((UserData *)o)->parent);
        break;
    case Tag::Thread: {
        SQVM *t = (SQVM *)(void *)o;
        // Only registers below top are walked; slots above it are not treated as live.
        for (SQInteger i = 0; i < t->top; i++) push_obj(t->regs[i], out);
        for (auto &f : t->frames) {
            push_obj(f.hold, out);
            if (f.gen) out.push_back(f.gen);
        }
        push_obj(t->globals, out);
        push_obj(t->error, out);
        push_obj(t->body, out);
        for (Cell *c = t->open_cells; c; c = c->next_open) out.push_back(c);
        break;
    }
    default: break;
    }
}

// Freeing an object releases what it holds, which may free more: long chains (a linked list of a
// million tables) would recurse that deep. Past a small depth, objects wait in a list that the
// outermost call drains.
static thread_local int t_depth = 0;
// Pending objects are chained through gc_next, which is free for that use once untrack has taken
// them off the collectable list.
static thread_local GcObject *t_pending = nullptr;

static void destroy_now(GcObject *o);

// Above depth 32 the object is only queued; the outermost call at depth 1 drains the queue, and
// frees started from there may queue more, which the same loop picks up.
void destroy(GcObject *o) {
    if (t_depth > 32) {
        Shared::untrack(o);
        o->gc_next = t_pending;
        t_pending = o;
        return;
    }
    t_depth++;
    destroy_now(o);
    if (t_depth == 1) {
        while (t_pending) {
            GcObject *p = t_pending;
            t_pending = p->gc_next;
            destroy_now(p);
        }
    }
    t_depth--;
}

// Detaches the weak reference first, so weak_target yields null from here on.
static void destroy_now(GcObject *o) {
    if (o->weak) {
        o->weak->target = nullptr;
        o->weak = nullptr;
    }
    switch (o->kind) {
    // Neither intern nor weak_of calls track, so strings and weak references return before the
    // untrack below.
    case Tag::Str: {
        String *s = (String *)o;
        s->home->unintern(s);
        s->~String();
        free(s);
        return;
    }
    case Tag::WeakRef: {
        WeakRef *w = (WeakRef *)o;
        // Clearing the target's back pointer lets the target get a fresh WeakRef from weak_of
        // later.
        if (w->target) w->target->weak = nullptr;
        delete w;
        return;
    }
    // Tables return early: the parent is released here, and the slots' keys and values are
    // destroyed along with the slot array.
    case Tag::Table: {
        Table *t = (Table *)o;
        Shared::untrack(o);
        if (t->parent) decref(t->parent);
        delete[] t->slots;
        delete t;
        return;
    }
    default: break;
    }
    Shared::untrack(o);
    switch (o->kind) {
    case Tag::Array: delete (Array *)o; break;
    case Tag::Closure: {
        Closure *c = (Closure *)o;
        for (uint32_t i = 0; i < c->ncells; i++)
            if (c->cells[i]) decref(c->cells[i]);
        delete[] c->cells;
        delete[] c->defaults;
        decref(c->proto);
        release_weak(c->env);
        release_weak(c->root);
        if (c->owner) decref(c->owner);
        delete c;
        break;
    }
    case Tag::NativeFn: {
        NativeFn *n = (NativeFn *)o;
        release_weak(n->env);
        delete n;
        break;
    }
    case Tag::Generator: {
        Generator *g = (Generator *)o;
        close_gen_cells(g);
        delete g;
        break;
    }
    case Tag::Class: {
        Class *c = (Class *)o;
        // The class's release hook runs with no user pointer, before the index and superclass are
        // released.
        if (c->hook) c->hook(nullptr, 0);
        decref(c->index);
        if (c->super) decref(c->super);
        delete c;
        break;
    }
    case Tag::Instance: {
        Instance *i = (Instance *)o;
        if (i->hook) i->hook(i->up, 0);
        free(i->udarea);
        // The class pointer is read before free_instance releases the instance, and the class is
        // released only after it.
        Class *c = i->cls;
        free_instance(i);
        decref(c);
        break;
    }
    case Tag::Cell: delete (Cell *)o; break;
    case Tag::Proto: delete (Proto *)o; break;
    case Tag::UserData: {
        UserData *u = (UserData *)o;
        if (u->hook) u->hook(u->payload, u->bytes);
        if (u->parent) decref(u->parent);
        u->~UserData();
        free(u);
        break;
    }
    case Tag::Thread: {
        SQVM *t = (SQVM *)(void *)o;
        // The thread's release callback receives its foreign pointer before the thread is deleted.
        if (t->release) t->release(t->foreign, 0);
        delete t;
        break;
    }
    default: break;
    }
}

}  // namespace sqi
