// The cycle collector and the lifetime of a VM group. Reference counts free everything acyclic;
// the collector subtracts the references collectable objects hold on each other, so whatever is
// still counted is referenced from outside (stacks, the host, C++ locals) and stays alive with
// everything it reaches. The rest is unreachable cycles: their references are dropped.
#include "thread.h"

#include <algorithm>
#include <cstdlib>

namespace sqi {

// The position of each name is its metamethod index, stored in metaindex. class_add uses that
// index to pick the meta slot.
static const char *const kMetaNames[M_COUNT] = {"_add", "_sub", "_mul", "_div", "_modulo", "_unm",
                                                "_set", "_get", "_typeof", "_nexti", "_cmp", "_call",
                                                "_cloned", "_newslot", "_delslot", "_tostring",
                                                "_newmember", "_inherited"};

Shared::Shared() {
    // The anchor is the sentinel of a circular list holding every tracked collectable.
    anchor.gc_next = anchor.gc_prev = &anchor;
    strslots = 512;
    strtab = (String **)calloc((size_t)strslots, sizeof(String *));
    registry = Value(new_table(this, 0));
    consts = Value(new_table(this, 0));
    apirefs = Value(new_table(this, 0));
    metaindex = Value(new_table(this, M_COUNT));
    for (int i = 0; i < M_COUNT; i++) {
        metanames[i] = str(this, kMetaNames[i]);
        metaindex.table()->insert(metanames[i], Value::integer(i));
    }
    s_constructor = str(this, "constructor");
    s_this = str(this, "this");
    s_vargv = str(this, "vargv");
    s_main = str(this, "main");
    s_null = str(this, "null");
    s_true = str(this, "true");
    s_false = str(this, "false");
    for (int t = 0; t < (int)Tag::Count; t++) typenames[t] = str(this, type_name((Tag)t));
    s_running = str(this, "running");
    s_suspended = str(this, "suspended");
    s_dead = str(this, "dead");
    s_idle = str(this, "idle");
}

// Each object's count is raised first, so drop_refs on one object cannot free another that is
// still in all. The final decref loop then frees them all.
Shared::~Shared() {
    // hold every collectable, drop what each refers to, then let them go
    std::vector<GcObject *> all;
    for (GcObject *o = anchor.gc_next; o != &anchor; o = o->gc_next) {
        o->refs++;
        all.push_back(o);
    }
    registry.clear();
    consts.clear();
    apirefs.clear();
    errhandler.clear();
    hook_closure.clear();
    for (GcObject *o : all) drop_refs(o);
    // Delegates are cleared after references are dropped and before the objects are released.
    for (auto &d : delegates) d.clear();
    for (GcObject *o : all) decref(o);
    metaindex.clear();
    for (auto &m : metanames) m.clear();
    s_constructor.clear(); s_this.clear(); s_vargv.clear(); s_main.clear();
    s_null.clear(); s_true.clear(); s_false.clear();
    for (auto &t : typenames) t.clear();
    s_running.clear(); s_suspended.clear(); s_dead.clear(); s_idle.clear();
    free(strtab);
}

// The high bit marks an object as reached, a value distinct from any remaining count.
static const uint32_t kReached = 0x80000000u;

SQInteger Shared::collect(Array *keep_unreachable) {
    std::vector<GcObject *> all, kids;
    for (GcObject *o = anchor.gc_next; o != &anchor; o = o->gc_next) {
        // The scratch count starts at the full reference count. References held by other
        // collectables are then subtracted from it.
        o->gcscratch = o->refs;
        all.push_back(o);
    }
    for (GcObject *o : all) {
        kids.clear();
        children_of(o, kids);
        for (GcObject *k : kids)
            if (k->gcscratch > 0 && k->gcscratch != kReached) k->gcscratch--;
    }
    std::vector<GcObject *> work;
    for (GcObject *o : all)
        if (o->gcscratch != 0) { o->gcscratch = kReached; work.push_back(o); }
    // The array that receives unreachable objects is itself marked reached, so it cannot end up
    // among them.
    if (keep_unreachable && keep_unreachable->gcscratch != kReached) {
        keep_unreachable->gcscratch = kReached;
        work.push_back(keep_unreachable);
    }
    while (!work.empty()) {
        GcObject *o = work.back();
        work.pop_back();
        kids.clear();
        children_of(o, kids);
        for (GcObject *k : kids)
            if (k->gcscratch != kReached) { k->gcscratch = kReached; work.push_back(k); }
    }
    std::vector<GcObject *> dead;
    for (GcObject *o : all) {
        if (o->gcscratch != kReached) dead.push_back(o);
        o->gcscratch = 0;
    }
    SQInteger n = (SQInteger)dead.size();
    made = 0;
    // The next collection threshold is the number of survivors, never less than 16384. For
    // example, with 50000 objects and 10000 dead, the threshold is 40000.
    collect_after = std::max<SQInteger>(16384, (SQInteger)all.size() - n);
    if (keep_unreachable) {
        // The unreachable objects are handed to the array instead of being freed.
        for (GcObject *o : dead) keep_unreachable->items.push_back(Value(o));
        return n;
    }
    // This uses the same raise, drop and release order as the destructor, so breaking one cycle's
    // references cannot free an object still in dead.
    for (GcObject *o : dead) o->refs++;
    for (GcObject *o : dead) drop_refs(o);
    for (GcObject *o : dead) decref(o);
    return n;
}

}  // namespace sqi
