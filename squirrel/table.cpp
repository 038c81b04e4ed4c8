// Tables. Each key has a home slot (hash & (size-1)); colliding keys are linked from there and
// live in free slots found by a cursor moving down from the top. A key occupying someone else's
// home slot is moved away when the owner arrives. This fixes the iteration order scripts see.
#include "objects.h"

namespace sqi {

void Table::allocate(SQInteger n) {
    slots = new Slot[(size_t)n];
    size = n;
    used = 0;
    cursor = n - 1;
}

Table *new_table(Shared *sh, SQInteger capacity) {
    Table *t = new Table();
    SQInteger n = 4;
    while (n < capacity) n <<= 1;
    t->allocate(n);
    sh->track(t);
    return t;
}

void Table::regrow(bool forced) {
    SQInteger n = used, newsize;
    if (n >= size - size / 4) newsize = size * 2;
    else if (n <= size / 4 && size > 4) newsize = size / 2;
    else if (forced) newsize = size;
    else return;
    Slot *old = slots;
    SQInteger oldsize = size;
    allocate(newsize);
    for (SQInteger i = 0; i < oldsize; i++)
        if (!old[i].key.is_null()) insert(old[i].key, old[i].val);
    delete[] old;
}

void Table::insert(const Value &k, const Value &v) {
    uint64_t h = key_hash(k);
    for (;;) {
        Slot *home = &slots[h & (uint64_t)(size - 1)];
        for (Slot *s = home; s; s = s->link)
            if (s->key.same(k)) { s->val = v; return; }
        Slot *dest = home;
        if (!home->key.is_null()) {
            Slot *spare = &slots[cursor];
            Slot *owner = &slots[key_hash(home->key) & (uint64_t)(size - 1)];
            if (owner != home) {
                // the occupant is a guest here: move it to the spare slot
                while (owner->link != home) owner = owner->link;
                owner->link = spare;
                spare->key = std::move(home->key);
                spare->val = std::move(home->val);
                spare->link = home->link;
                home->key.clear();
                home->val.clear();
                home->link = nullptr;
            } else {
                spare->link = home->link;
                home->link = spare;
                dest = spare;
            }
        }
        dest->key = k;
        for (;;) {
            Slot *c = &slots[cursor];
            if (c->key.is_null() && !c->link) {
                dest->val = v;
                used++;
                return;
            }
            if (cursor == 0) break;
            cursor--;
        }
        regrow(true);  // carries the key just placed; the loop then stores the value
    }
}

bool Table::erase(const Value &k) {
    Slot *s = find(k);
    if (!s) return false;
    s->key.clear();
    s->val.clear();
    used--;
    regrow(false);
    return true;
}

SQInteger Table::next(SQInteger pos, Value &k, Value &v) const {
    for (SQInteger i = pos; i < size; i++) {
        if (!slots[i].key.is_null()) {
            k = slots[i].key;
            v = through_weak(slots[i].val);
            return i + 1;
        }
    }
    return -1;
}

void Table::clear_all() {
    Slot *old = slots;
    allocate(4);
    delete[] old;
}

bool Table::set_parent(Table *p) {
    for (Table *t = p; t; t = t->parent)
        if (t == this) return false;
    if (p) incref(p);
    Table *old = parent;
    parent = p;
    if (old) decref(old);
    return true;
}

Table *clone_table(Shared *sh, const Table *t) {
    Table *n = new Table();
    n->allocate(t->size);
    sh->track(n);
    for (SQInteger i = 0; i < t->size; i++)
        if (!t->slots[i].key.is_null()) n->insert(t->slots[i].key, t->slots[i].val);
    n->set_parent(t->parent);
    return n;
}

}  // namespace sqi
