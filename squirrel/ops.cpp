// The operations of the language on values: reading and writing slots with delegation and
// metamethods, name lookup, arithmetic, comparison, conversion to text, cloning.
#include "opcodes.h"
#include "thread.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

using namespace sqi;

// Formats the message into a 512-byte buffer, so longer text is cut, and stores it as the thread's
// error. It returns false so that callers can write `return fail(...)`.
bool SQVM::fail(const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    error = str(sh, buf);
    return false;
}

// "%g" keeps six significant digits, so 3.14159265 becomes "3.14159" and 1e20 becomes "1e+20".
std::string sqi::format_float(SQFloat f) {
    char buf[64];
    snprintf(buf, sizeof buf, "%g", (double)f);
    return buf;
}

// Text of a value for error messages. A string is cut to its first 50 bytes, and a float keeps 14
// significant digits. Any other value shows only its type name.
std::string SQVM::show(const Value &v) {
    char buf[64];
    switch (v.tag()) {
    case Tag::Str: return std::string(v.str()->data, (size_t)std::min<SQInteger>(v.str()->len, 50));
    case Tag::Int: snprintf(buf, sizeof buf, "%lld", v.i()); return buf;
    case Tag::Float: snprintf(buf, sizeof buf, "%.14g", (double)v.f()); return buf;
    default: return type_name(v);
    }
}

bool SQVM::fail_index(const Value &key) { return fail("the index '%s' does not exist", show(key).c_str()); }

// Bit n of mask stands for order[n], and only the 17 low bits are read. A mask with bits 1, 2 and
// 4 set lists the names of Int, Float and Str, joined by '|'.
bool SQVM::fail_param(SQInteger n, SQInteger mask, Tag got) {
    std::string names;
    static const Tag order[] = {Tag::Null, Tag::Int, Tag::Float, Tag::Bool, Tag::Str, Tag::Table, Tag::Array,
                                Tag::UserData, Tag::Closure, Tag::NativeFn, Tag::Generator, Tag::UserPtr,
                                Tag::Thread, Tag::Proto, Tag::Class, Tag::Instance, Tag::WeakRef};
    for (int bit = 0; bit < 17; bit++) {
        if (mask & (1LL << bit)) {
            if (!names.empty()) names += "|";
            names += type_name(order[bit]);
        }
    }
    return fail("parameter %lld has an invalid type '%s' ; expected: '%s'", n, type_name(got), names.c_str());
}

// ---------------------------------------------------------------------------------------------
bool SQVM::meta(const Value &o, Meta m, Value &fn) {
    // For a table or userdata the search starts at its parent, so the object's own slots never act
    // as metamethods, and it climbs the parent chain looking for the metamethod's name. An
    // instance reads a fixed slot of its class's meta array, where null means the class has none.
    switch (o.tag()) {
    case Tag::Table: case Tag::UserData: {
        Table *d = o.is(Tag::Table) ? o.table()->parent : o.udata()->parent;
        for (; d; d = d->parent) {
            Table::Slot *s = d->find_str(sh->metanames[m].str());
            if (s) { fn = s->val; return true; }
        }
        return false;
    }
    case Tag::Instance: {
        const Value &f = o.inst()->cls->meta[m];
        if (f.is_null()) return false;
        fn = f;
        return true;
    }
    default: return false;
    }
}

// The n arguments are the top n values pushed by the caller, and the call reads them from top - n.
// They are popped whether or not the call succeeds, so the stack is left as it was before the
// pushes.
bool SQVM::call_top(const Value &fn, SQInteger n, Value &out, bool raise) {
    Value f = fn;
    bool ok = call(f, n, top - n, out, raise);
    pop(n);
    return ok;
}

// The tag's built-in delegate table is consulted after an object's own slots. It supplies methods
// shared by every value of a type.
bool SQVM::builtin(const Value &self, const Value &key, Value &out) {
    Value d = delegate_of(sh, self.tag());
    if (!d.is(Tag::Table)) return false;
    Table::Slot *s = d.table()->find(key);
    if (!s) return false;
    out = s->val;
    return true;
}

// _get: 0 found, 1 no such key (missing or `throw null`), 2 error
static int meta_get(SQVM *v, const Value &self, const Value &key, Value &out) {
    Value fn;
    // With no _get the key simply does not exist. When the call fails but leaves no error set, the
    // metamethod threw null, and that also counts as a missing key.
    if (!v->meta(self, M_GET, fn)) return 1;
    v->push(self);
    v->push(key);
    if (v->call_top(fn, 2, out)) return 0;
    return v->error.is_null() ? 1 : 2;
}

// Reads self[key]. raw stops after the object's own storage, with no parents, built-ins or _get.
// With report false a plain miss sets no error, but an error raised by _get is still returned. The
// order is: tables use their own slots, then the parent chain, then built-ins, then _get;
// instances use class members, then _get, then built-ins.
bool SQVM::get(const Value &self, const Value &key, Value &out, bool raw, bool report) {
    switch (self.tag()) {
    case Tag::Table: {
        Table::Slot *s = self.table()->find(key);
        if (s) { out = through_weak(s->val); return true; }
        if (raw) break;
        for (Table *d = self.table()->parent; d; d = d->parent)
            if ((s = d->find(key))) { out = through_weak(s->val); return true; }
        if (builtin(self, key, out)) return true;
        int r = meta_get(this, self, key, out);
        if (r == 0) return true;
        if (r == 2) return false;
        break;
    }
    case Tag::Array:
        if (key.is_number()) {
            SQInteger i = key.to_int();
            // Array indices are not wrapped, so a negative index is simply missing.
            if (i >= 0 && i < self.array()->count()) { out = through_weak(self.array()->items[(size_t)i]); return true; }
            break;
        }
        if (!raw && builtin(self, key, out)) return true;
        break;
    case Tag::Str:
        if (key.is_number()) {
            SQInteger i = key.to_int(), n = self.str()->len;
            // A negative index counts from the end: "abc"[-1] gives i = -1 + 3 = 2, which is 'c'.
            // Each byte is read as signed char, so bytes of 128 and above give negative integers.
            if (i < 0) i += n;
            if (i >= 0 && i < n) { out = Value::integer((signed char)self.str()->data[i]); return true; }
            break;
        }
        if (!raw && builtin(self, key, out)) return true;
        break;
    case Tag::Instance: {
        SQInteger ref;
        Instance *in = self.inst();
        if (in->cls->lookup(key, ref)) {
            // A lookup ref flagged REF_FIELD names a per-instance field. Otherwise it names a
            // method slot shared through the class.
            out = through_weak((ref & REF_FIELD) ? in->fields[ref_pos(ref)] : in->cls->methods[(size_t)ref_pos(ref)].val);
            return true;
        }
        if (raw) break;
        int r = meta_get(this, self, key, out);
        if (r == 0) return true;
        if (r == 2) return false;
        if (builtin(self, key, out)) return true;
        break;
    }
    case Tag::Class: {
        SQInteger ref;
        if (self.cls()->lookup(key, ref)) { out = through_weak(self.cls()->member(ref)); return true; }
        if (!raw && builtin(self, key, out)) return true;
        break;
    }
    case Tag::UserData: {
        if (raw) break;
        for (Table *d = self.udata()->parent; d; d = d->parent) {
            Table::Slot *s = d->find(key);
            if (s) { out = through_weak(s->val); return true; }
        }
        int r = meta_get(this, self, key, out);
        if (r == 0) return true;
        if (r == 2) return false;
        break;
    }
    case Tag::Null: case Tag::UserPtr: break;
    default:
        if (!raw && builtin(self, key, out)) return true;
        break;
    }
    if (report) fail_index(key);
    return false;
}

// Works like meta_get but passes the value as a third argument. The metamethod's result is
// discarded.
static int meta_set(SQVM *v, const Value &self, const Value &key, const Value &val) {
    Value fn, r;
    if (!v->meta(self, M_SET, fn)) return 1;
    v->push(self);
    v->push(key);
    v->push(val);
    if (v->call_top(fn, 3, r)) return 0;
    return v->error.is_null() ? 1 : 2;
}

// Assigns an existing key only; new keys need newslot. A table key found anywhere in the parent
// chain is overwritten in the table that holds it. An instance accepts only fields, so its methods
// and unknown keys go to _set. An array index outside 0 .. count-1 ends as a missing index.
bool SQVM::set(const Value &self, const Value &key, const Value &val, bool report) {
    int r = 1;
    switch (self.tag()) {
    case Tag::Table: {
        if (key.is_null()) return fail("null cannot be used as index");
        for (Table *t = self.table(); t; t = t->parent) {
            Table::Slot *s = t->find(key);
            if (s) { s->val = val; return true; }
        }
        r = meta_set(this, self, key, val);
        break;
    }
    case Tag::UserData: r = meta_set(this, self, key, val); break;
    case Tag::Instance: {
        SQInteger ref;
        if (self.inst()->cls->lookup(key, ref) && (ref & REF_FIELD)) {
            self.inst()->fields[ref_pos(ref)] = val;
            return true;
        }
        r = meta_set(this, self, key, val);
        break;
    }
    case Tag::Array: {
        if (!key.is_number()) return fail("indexing array with %s", type_name(key));
        SQInteger i = key.to_int();
        if (i >= 0 && i < self.array()->count()) {
            self.array()->items[(size_t)i] = val;
            return true;
        }
        break;
    }
    default: return fail("trying to set '%s'", type_name(self));
    }
    if (r == 0) return true;
    if (r == 2) return false;
    if (report) fail_index(key);
    return false;
}

// Creates or overwrites a slot. A table with a parent whose own slots lack the key hands the store
// to _newslot. Otherwise the key is inserted directly, replacing any value already there. A class
// adds the member through class_add, which refuses once the class has been instantiated.
bool SQVM::newslot(const Value &self, const Value &key, const Value &val, bool is_static) {
    if (key.is_null()) return fail("null cannot be used as index");
    Value fn, r;
    switch (self.tag()) {
    case Tag::Table:
        if (self.table()->parent && !self.table()->find(key) && meta(self, M_NEWSLOT, fn)) {
            push(self);
            push(key);
            push(val);
            return call_top(fn, 3, r);
        }
        self.table()->insert(key, val);
        return true;
    case Tag::Instance:
        if (meta(self, M_NEWSLOT, fn)) {
            push(self);
            push(key);
            push(val);
            return call_top(fn, 3, r);
        }
        return fail("class instances do not support the new slot operator");
    case Tag::Class:
        if (!class_add(sh, self.cls(), key, val, is_static))
            return fail("trying to modify a class that has already been instantiated");
        return true;
    case Tag::Array: return fail("indexing array with %s", type_name(key));
    default: return fail("indexing %s with %s", type_name(self), type_name(key));
    }
}

// _delslot takes precedence for tables, instances and userdata. Without it, only a table deletes,
// and out receives the removed value. Userdata without _delslot falls through to the generic
// message.
bool SQVM::remove(const Value &self, const Value &key, Value &out) {
    Value fn;
    switch (self.tag()) {
    case Tag::Table: case Tag::Instance: case Tag::UserData:
        if (meta(self, M_DELSLOT, fn)) {
            push(self);
            push(key);
            return call_top(fn, 2, out);
        }
        if (self.is(Tag::Table)) {
            Table::Slot *s = self.table()->find(key);
            if (!s) return fail_index(key);
            out = s->val;
            self.table()->erase(key);
            return true;
        }
        if (self.is(Tag::Instance)) return fail("cannot delete a slot from instance");
        [[fallthrough]];
    default: return fail("attempt to delete a slot from a %s", type_name(self));
    }
}

// A closure's root table is held through a weak reference. The result is null when the closure,
// its reference or the target is missing, or when the target is not a table.
static Table *root_of(Closure *fn) {
    if (fn && fn->root && fn->root->target && fn->root->target->kind == Tag::Table) return (Table *)fn->root->target;
    return nullptr;
}

// Looks a free name up in this first, then in the closure's root table. The current error is saved
// and cleared, so a failure that leaves an error can be told apart from a quiet miss (report false
// sets none). An error left by _get is returned as it stands; otherwise the saved error is
// restored.
bool SQVM::get_name(const Value &self, Closure *fn, const Value &key, Value &out) {
    if (!self.is_null()) {
        Value saved = std::move(error);
        error.clear();
        if (get(self, key, out, false, false)) { error = std::move(saved); return true; }
        if (!error.is_null()) return false;  // raised by _get
        error = std::move(saved);
    }
    if (Table *root = root_of(fn)) {
        Value r(root);
        if (get(r, key, out, false, false)) return true;
    }
    return fail_index(key);
}

// Only tables, instances and userdata are tried as this. The root's parent chain is then searched
// for an existing key. A name found nowhere fails, so assignment never creates a global.
bool SQVM::set_name(const Value &self, Closure *fn, const Value &key, const Value &val) {
    if (self.is(Tag::Array)) return fail("indexing array with %s", type_name(key));
    if (self.is(Tag::Table) || self.is(Tag::Instance) || self.is(Tag::UserData)) {
        Value saved = std::move(error);
        error.clear();
        if (set(self, key, val, false)) { error = std::move(saved); return true; }
        if (!error.is_null()) return false;
        error = std::move(saved);
    }
    if (Table *root = root_of(fn)) {
        for (Table *t = root; t; t = t->parent) {
            Table::Slot *s = t->find(key);
            if (s) { s->val = val; return true; }
        }
    }
    return fail_index(key);
}

// ---------------------------------------------------------------------------------------------
bool SQVM::equal(const Value &a, const Value &b) const {
    // Values of the same tag are compared by value for floats, so NaN differs from itself and 0.0
    // equals -0.0. All other tags are compared by their raw bits. Mixed int and float compare as
    // floats, so 1 == 1.0.
    if (a.tag() == b.tag()) {
        if (a.is_float()) return a.f() == b.f();
        return a.bits() == b.bits();
    }
    if (a.is_number() && b.is_number()) return a.to_float() == b.to_float();
    return false;
}

// Three-way comparison into res, giving -1, 0 or 1, except that strings and bools give the raw
// difference. Strings are compared with strcmp, so it stops at the first NUL byte. Tables,
// instances and userdata use _cmp taken from a; other objects of one tag are ordered by their
// bits. Null sorts below any other type: compare(null, 5) gives -1.
bool SQVM::compare(const Value &a, const Value &b, SQInteger &res) {
    if (a.tag() == b.tag()) {
        switch (a.tag()) {
        // The expression `x < y ? -1 : x > y` yields -1, 0 or 1, because the bool converts to 0 or
        // 1.
        case Tag::Int: res = a.i() < b.i() ? -1 : a.i() > b.i(); return true;
        case Tag::Float: res = a.f() < b.f() ? -1 : a.f() > b.f(); return true;
        case Tag::Str: res = strcmp(a.str()->data, b.str()->data); return true;
        case Tag::Bool: res = a.i() - b.i(); return true;
        case Tag::Null: res = 0; return true;
        case Tag::Table: case Tag::Instance: case Tag::UserData: {
            Value fn, r;
            if (meta(a, M_CMP, fn)) {
                push(a);
                push(b);
                if (!call_top(fn, 2, r)) return false;
                if (!r.is_int()) return fail("_cmp must return an integer");
                res = r.i();
                return true;
            }
            break;
        }
        default: break;
        }
        res = a.bits() < b.bits() ? -1 : a.bits() > b.bits();
        return true;
    }
    if (a.is_number() && b.is_number()) {
        SQFloat x = a.to_float(), y = b.to_float();
        res = x < y ? -1 : x > y;
        return true;
    }
    if (a.is_null()) { res = -1; return true; }
    if (b.is_null()) { res = 1; return true; }
    return fail("comparison between '%s' and '%s'", show(a).c_str(), show(b).c_str());
}

// Ordering tests for the comparison kinds LT, LE, GT and GE. The fast path covers number pairs
// where at least one is a float. With a NaN operand, GT and GE give true and LT and LE give false.
// Any other kind value is treated as GE.
bool SQVM::less(int kind, const Value &a, const Value &b, bool &res) {
    if (a.is_number() && b.is_number() && !(a.is_int() && b.is_int())) {
        SQFloat x = a.to_float(), y = b.to_float();
        if (std::isnan(x) || std::isnan(y)) { res = kind == CMP_GT || kind == CMP_GE; return true; }
        // what compare() would give, without its type dispatch (float loops test this often)
        res = kind == CMP_LT ? x < y : kind == CMP_LE ? x <= y : kind == CMP_GT ? x > y : x >= y;
        return true;
    }
    SQInteger r;
    if (!compare(a, b, r)) return false;
    switch (kind) {
    case CMP_LT: res = r < 0; break;
    case CMP_LE: res = r <= 0; break;
    case CMP_GT: res = r > 0; break;
    default: res = r >= 0; break;
    }
    return true;
}

static const char kArithSign[] = "+-*/%";

bool SQVM::arith(int op, const Value &a, const Value &b, Value &out) {
    if (a.is_int() && b.is_int()) {
        uint64_t x = (uint64_t)a.i(), y = (uint64_t)b.i();
        switch (op) {
        case 0: out.set_int((SQInteger)(x + y)); return true;
        case 1: out.set_int((SQInteger)(x - y)); return true;
        case 2: out.set_int((SQInteger)(x * y)); return true;
        case 3:
            if (b.i() == 0) return fail("division by zero");
            // Division by -1 is done as a wrapping negation, and modulo by -1 gives 0, which
            // avoids the one signed quotient that overflows. So INT64_MIN / -1 gives INT64_MIN.
            out.set_int(b.i() == -1 ? (SQInteger)(0 - x) : a.i() / b.i());
            return true;
        default:
            if (b.i() == 0) return fail("division by zero");
            out.set_int(b.i() == -1 ? 0 : a.i() % b.i());
            return true;
        }
    }
    if (a.is_number() && b.is_number()) {
        SQFloat x = a.to_float(), y = b.to_float();
        switch (op) {
        case 0: out.set_float(x + y); return true;
        case 1: out.set_float(x - y); return true;
        case 2: out.set_float(x * y); return true;
        // Float division by zero is not rejected and follows IEEE rules, so 1.0 / 0 gives inf.
        case 3: out.set_float(x / y); return true;
        default: out.set_float(fmodf(x, y)); return true;
        }
    }
    if (op == 0 && (a.is(Tag::Str) || b.is(Tag::Str))) return concat(a, b, out);
    static const Meta mm[] = {M_ADD, M_SUB, M_MUL, M_DIV, M_MOD};
    Value fn;
    if (meta(a, mm[op], fn)) {
        push(a);
        push(b);
        return call_top(fn, 2, out);
    }
    return fail("arith op %c on between '%s' and '%s'", kArithSign[op], type_name(a), type_name(b));
}

// op 0 to 5 selects & | ^ << >> >>>. The shift count is masked to 6 bits, so 1 << 65 gives 2. >>
// keeps the sign, while >>> shifts the unsigned pattern: -1 >>> 60 gives 15.
bool SQVM::bitwise(int op, const Value &a, const Value &b, Value &out) {
    if (!a.is_int() || !b.is_int()) return fail("bitwise op between '%s' and '%s'", type_name(a), type_name(b));
    SQInteger x = a.i(), y = b.i();
    switch (op) {
    case 0: out.set_int(x & y); break;
    case 1: out.set_int(x | y); break;
    case 2: out.set_int(x ^ y); break;
    case 3: out.set_int((SQInteger)((uint64_t)x << (y & 63))); break;
    case 4: out.set_int(x >> (y & 63)); break;
    default: out.set_int((SQInteger)((uint64_t)x >> (y & 63))); break;
    }
    return true;
}

bool SQVM::negate(const Value &a, Value &out) {
    // Negation wraps, so -INT64_MIN stays INT64_MIN.
    if (a.is_int()) { out.set_int((SQInteger)(0 - (uint64_t)a.i())); return true; }
    if (a.is_float()) { out.set_float(-a.f()); return true; }
    Value fn;
    if (meta(a, M_UNM, fn)) {
        push(a);
        return call_top(fn, 1, out);
    }
    return fail("attempt to negate a %s", type_name(a));
}

// Decimal text of an integer; returns its length. buf must hold 21 bytes.
static int int_text(SQInteger n, char *buf) {
    char tmp[24];
    int len = 0;
    // The magnitude is taken as unsigned, so INT64_MIN yields 9223372036854775808 without
    // overflow. The digits are produced lowest first into tmp and then copied out in reverse.
    uint64_t u = n < 0 ? 0 - (uint64_t)n : (uint64_t)n;
    do {
        tmp[len++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    int out = 0;
    if (n < 0) buf[out++] = '-';
    while (len) buf[out++] = tmp[--len];
    return out;
}

// Text of a scalar without making a string object; false for values that need tostr.
static bool scalar_text(const Value &v, char *buf, const char *&p, SQInteger &n) {
    switch (v.tag()) {
    case Tag::Str: p = v.str()->data; n = v.str()->len; return true;
    case Tag::Int: p = buf; n = int_text(v.i(), buf); return true;
    case Tag::Float: p = buf; n = snprintf(buf, 64, "%g", (double)v.f()); return true;
    default: return false;
    }
}

// Ints go through intern, while null and bools reuse shared strings. A table, instance or userdata
// whose _tostring returns a string uses that string. Otherwise it, like any other object, prints
// as "(type : address)".
bool SQVM::tostr(const Value &v, Value &out) {
    char buf[96];
    switch (v.tag()) {
    case Tag::Str: out = v; return true;
    case Tag::Null: out = sh->s_null; return true;
    case Tag::Bool: out = v.b() ? sh->s_true : sh->s_false; return true;
    case Tag::Int: out = Value(sh->intern(buf, int_text(v.i(), buf))); return true;
    case Tag::Float: snprintf(buf, sizeof buf, "%g", (double)v.f()); break;
    case Tag::Table: case Tag::Instance: case Tag::UserData: {
        Value fn, r;
        if (meta(v, M_TOSTRING, fn)) {
            push(v);
            if (!call_top(fn, 1, r)) return false;
            if (r.is(Tag::Str)) { out = r; return true; }
        }
        [[fallthrough]];
    }
    default: snprintf(buf, sizeof buf, "(%s : %p)", type_name(v), (void *)v.bits()); break;
    }
    out = str(sh, buf);
    return true;
}

// Scalars are written into stack buffers without making string objects. sa and sb keep converted
// strings alive while pa and pb point into them. The joined bytes are built in the shared
// scratchpad and then interned: "a" + 1 gives "a1", and 1.5 + "x" gives "1.5x".
bool SQVM::concat(const Value &a, const Value &b, Value &out) {
    char ba[64], bb[64];
    const char *pa, *pb;
    SQInteger la, lb;
    Value sa, sb;
    if (!scalar_text(a, ba, pa, la)) {
        if (!tostr(a, sa)) return false;
        pa = sa.str()->data;
        la = sa.str()->len;
    }
    if (!scalar_text(b, bb, pb, lb)) {
        if (!tostr(b, sb)) return false;
        pb = sb.str()->data;
        lb = sb.str()->len;
    }
    char *buf = sh->scratchpad(la + lb);
    memcpy(buf, pa, (size_t)la);
    memcpy(buf + la, pb, (size_t)lb);
    out = Value(sh->intern(buf, la + lb));
    return true;
}

// A _typeof metamethod overrides the tag's built-in type name.
bool SQVM::type_of(const Value &v, Value &out) {
    Value fn;
    if (meta(v, M_TYPEOF, fn)) {
        push(v);
        return call_top(fn, 1, out);
    }
    out = sh->typenames[(int)v.tag()];
    return true;
}

// Arrays copy the items vector, so their elements are shared and arrays get no _cloned call. For
// tables and instances, _cloned is looked up on the new copy and called with the original as its
// argument, and its result is ignored.
bool SQVM::clone(const Value &v, Value &out) {
    Value fn, r;
    switch (v.tag()) {
    case Tag::Table: out = Value(clone_table(sh, v.table())); break;
    case Tag::Instance: out = Value(copy_instance(sh, v.inst())); break;
    case Tag::Array: {
        Array *a = new_array(sh, 0);
        out = Value(a);
        a->items = v.array()->items;
        return true;
    }
    default: return fail("cloning a %s", type_name(v));
    }
    if (meta(out, M_CLONED, fn)) {
        push(out);
        push(v);
        if (!call_top(fn, 2, r)) return false;
    }
    return true;
}
