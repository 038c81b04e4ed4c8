// Classes and instances: a class copies its base's members when created, keeps metamethods
// apart from members, and is sealed for data members once it or a class derived from it has an
// instance.
#include "objects.h"

#include <cstdlib>
#include <new>

namespace sqi {

Class *new_class(Shared *sh, Class *super) {
    Class *c = new Class();
    if (super) {
        incref(super);
        c->super = super;
        c->index = clone_table(sh, super->index);
        c->fields = super->fields;
        c->methods = super->methods;
        for (int i = 0; i < M_COUNT; i++) c->meta[i] = super->meta[i];
        c->ctor = super->ctor;
        c->udsize = super->udsize;
    } else {
        c->index = new_table(sh, 0);
    }
    incref(c->index);
    sh->track(c);
    return c;
}

static bool is_callable(const Value &v) { return v.is(Tag::Closure) || v.is(Tag::NativeFn); }

bool class_add(Shared *sh, Class *c, const Value &k, const Value &v, bool is_static) {
    bool fn = is_callable(v);
    if (c->sealed && !fn) return false;
    if (fn && k.is(Tag::Str)) {
        Table::Slot *m = sh->metaindex.table()->find(k);
        if (m) {
            c->meta[m->val.i()] = v;
            return true;
        }
    }
    if (v.is(Tag::Closure) && !v.closure()->owner) {
        v.closure()->owner = c;
        incref(c);
    }
    Table::Slot *s = c->index->find(k);
    if (s) {
        SQInteger ref = s->val.i();
        bool isfield = ref & REF_FIELD;
        if (isfield && !is_static) {
            c->fields[(size_t)ref_pos(ref)].val = v;
            return true;
        }
        if (!isfield && (fn || is_static)) {
            c->methods[(size_t)ref_pos(ref)].val = v;
            return true;
        }
        // the member changes kind (a static replaced by data becomes a field)
        Value attrs = isfield ? c->fields[(size_t)ref_pos(ref)].attrs : c->methods[(size_t)ref_pos(ref)].attrs;
        if (!is_static && !fn) {
            c->fields.push_back(Member{v, attrs});
            s->val = Value::integer(REF_FIELD | (SQInteger)(c->fields.size() - 1));
        } else {
            c->methods.push_back(Member{v, attrs});
            s->val = Value::integer(REF_METHOD | (fn ? SQInteger(0) : SQInteger(REF_STATIC)) | (SQInteger)(c->methods.size() - 1));
        }
        return true;
    }
    if (fn || is_static) {
        c->methods.push_back(Member{v, Value()});
        SQInteger pos = (SQInteger)(c->methods.size() - 1);
        c->index->insert(k, Value::integer(REF_METHOD | (fn ? SQInteger(0) : SQInteger(REF_STATIC)) | pos));
        if (fn && k.same(sh->s_constructor)) c->ctor = pos;
    } else {
        c->fields.push_back(Member{v, Value()});
        c->index->insert(k, Value::integer(REF_FIELD | (SQInteger)(c->fields.size() - 1)));
    }
    return true;
}

bool class_attrs(Class *c, const Value &k, Value **slot) {
    if (k.is_null()) {
        *slot = &c->attrs;
        return true;
    }
    SQInteger ref;
    if (!c->lookup(k, ref)) return false;
    *slot = (ref & REF_FIELD) ? &c->fields[(size_t)ref_pos(ref)].attrs : &c->methods[(size_t)ref_pos(ref)].attrs;
    return true;
}

// The fields live in the same allocation, after the instance.
static Instance *alloc_instance(Class *c, uint32_t n) {
    void *mem = malloc(sizeof(Instance) + n * sizeof(Value));
    Instance *i = new (mem) Instance();
    i->cls = c;
    incref(c);
    i->nfields = n;
    i->fields = (Value *)(i + 1);
    for (uint32_t k = 0; k < n; k++) new (&i->fields[k]) Value();
    return i;
}

void free_instance(Instance *i) {
    for (uint32_t k = 0; k < i->nfields; k++) i->fields[k].~Value();
    i->~Instance();
    free(i);
}

Instance *new_instance(Shared *sh, Class *c) {
    Instance *i = alloc_instance(c, (uint32_t)c->fields.size());
    // an instance of a class is one of each of its bases too, so they are sealed with it
    for (Class *b = c; b && !b->sealed; b = b->super) b->sealed = true;
    for (uint32_t k = 0; k < i->nfields; k++) i->fields[k] = c->fields[k].val;
    if (c->udsize > 0) i->up = i->udarea = calloc(1, (size_t)c->udsize);
    sh->track(i);
    return i;
}

Instance *copy_instance(Shared *sh, const Instance *src) {
    Instance *i = alloc_instance(src->cls, src->nfields);
    for (uint32_t k = 0; k < i->nfields; k++) i->fields[k] = src->fields[k];
    // a copy never shares the native object: no user pointer, no release hook
    sh->track(i);
    return i;
}

}  // namespace sqi
