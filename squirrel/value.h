// Values: a 16-byte tagged union that owns a reference when it holds a heap object, and the
// header every heap object starts with (reference count, kind, collector links).
#pragma once

#include <squirrel.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace sqi {

// Small dense tags, so switches on them compile to jump tables.
enum class Tag : uint8_t {
    Null, Int, Float, Bool, UserPtr,  // plain values
    Str, Table, Array, Closure, NativeFn, Generator, Thread, Class, Instance, WeakRef, UserData, Proto,
    Cell,
    Count
};

// Relies on the order of Tag: every tag from Str onward names a heap object. A new plain tag must
// go before Str, or Values holding it would be reference-counted.
inline bool is_heap(Tag t) { return t >= Tag::Str; }

struct Shared;
struct WeakRef;

// The header that Value and the interpreter count references through. refs counts owning Values
// plus explicit increfs, such as a frame holding its generator or the open-cell list holding a
// cell. The collector links and gcscratch are left to the collector.
struct GcObject {
    uint32_t refs = 0;
    Tag kind;
    uint8_t tracked = 0;   // on the collector's list
    uint32_t gcscratch = 0;
    GcObject *gc_prev = nullptr, *gc_next = nullptr;
    WeakRef *weak = nullptr;
    explicit GcObject(Tag k) : kind(k) {}
};

void destroy(GcObject *o);  // frees an object whose count dropped to zero

inline void incref(GcObject *o) { o->refs++; }
// Dropping the last reference frees the object at once, inside whatever call released it. Callers
// that still need the object afterwards must hold their own Value first.
inline void decref(GcObject *o) {
    if (--o->refs == 0) destroy(o);
}

struct String;
struct Table;
struct Array;
struct Closure;
struct NativeFn;
struct Generator;
struct Class;
struct Instance;
struct UserData;
struct Proto;
struct Cell;

class Value {
public:
    Value() : bits_(0), tag_(Tag::Null) {}
    // Only heap tags are counted. Scalars copy their bits and nothing else.
    Value(const Value &o) : bits_(o.bits_), tag_(o.tag_) { if (is_heap(tag_)) obj_->refs++; }
    // The source becomes null with zero bits, so its destructor does not release the object a
    // second time.
    Value(Value &&o) noexcept : bits_(o.bits_), tag_(o.tag_) { o.tag_ = Tag::Null; o.bits_ = 0; }
    // Takes its tag from the object's kind and adds one reference. A freshly made object with refs
    // 0 becomes owned by this Value alone. o must not be null.
    Value(GcObject *o) : obj_(o), tag_(o->kind) { o->refs++; }
    ~Value() { if (is_heap(tag_)) decref(obj_); }

    // These start from a null Value, whose bits are zero. A 32-bit SQFloat therefore leaves the
    // upper half of the union at zero, which same() depends on.
    static Value integer(SQInteger i) { Value v; v.tag_ = Tag::Int; v.i_ = i; return v; }
    static Value real(SQFloat f) { Value v; v.tag_ = Tag::Float; v.f_ = f; return v; }
    static Value boolean(bool b) { Value v; v.tag_ = Tag::Bool; v.i_ = b ? 1 : 0; return v; }
    static Value userptr(void *p) { Value v; v.tag_ = Tag::UserPtr; v.p_ = p; return v; }

    // Counts the new object before releasing the old one. In a self-assignment of a Value holding
    // the only reference, refs goes 1 to 2 and back to 1 instead of hitting zero and freeing it.
    Value &operator=(const Value &o) {
        if (is_heap(o.tag_)) o.obj_->refs++;
        Tag t = tag_;
        GcObject *old = obj_;
        bits_ = o.bits_;
        tag_ = o.tag_;
        if (is_heap(t)) decref(old);
        return *this;
    }
    // The old object is released only after this Value already holds the new bits. Anything
    // destroy() does then sees a consistent Value.
    Value &operator=(Value &&o) noexcept {
        if (this != &o) {
            Tag t = tag_;
            GcObject *old = obj_;
            bits_ = o.bits_;
            tag_ = o.tag_;
            o.tag_ = Tag::Null;
            o.bits_ = 0;
            if (is_heap(t)) decref(old);
        }
        return *this;
    }

    Tag tag() const { return tag_; }
    bool is(Tag t) const { return tag_ == t; }
    bool is_null() const { return tag_ == Tag::Null; }
    bool is_int() const { return tag_ == Tag::Int; }
    bool is_float() const { return tag_ == Tag::Float; }
    bool is_number() const { return tag_ == Tag::Int || tag_ == Tag::Float; }
    bool is_object() const { return is_heap(tag_); }

    SQInteger i() const { return i_; }
    SQInteger &i_ref() { return i_; }
    SQFloat f() const { return f_; }
    SQFloat &f_ref() { return f_; }
    bool b() const { return i_ != 0; }
    void *p() const { return p_; }
    uint64_t bits() const { return bits_; }
    GcObject *obj() const { return obj_; }
    String *str() const { return (String *)obj_; }
    Table *table() const { return (Table *)obj_; }
    Array *array() const { return (Array *)obj_; }
    Closure *closure() const { return (Closure *)obj_; }
    NativeFn *native() const { return (NativeFn *)obj_; }
    Generator *gen() const { return (Generator *)obj_; }
    Class *cls() const { return (Class *)obj_; }
    Instance *inst() const { return (Instance *)obj_; }
    WeakRef *weakref() const { return (WeakRef *)obj_; }
    UserData *udata() const { return (UserData *)obj_; }
    Proto *proto() const { return (Proto *)obj_; }
    SQVM *thread() const { return (SQVM *)(void *)obj_; }

    // Numbers convert; NaN and out-of-range floats give INT64_MIN like the x86 conversion.
    SQInteger to_int() const { return tag_ == Tag::Float ? float_to_int(f_) : i_; }
    SQFloat to_float() const { return tag_ == Tag::Int ? (SQFloat)i_ : f_; }
    // The negated range test also catches NaN, because every comparison with NaN is false. The
    // upper bound is exclusive since 2^63 does not fit an SQInteger, while -2^63 does. For
    // example, 1e19f and NaN both give INT64_MIN.
    static SQInteger float_to_int(SQFloat f) {
        if (!(f >= -9223372036854775808.0f && f < 9223372036854775808.0f)) return INT64_MIN;
        return (SQInteger)f;
    }
    // Clamped to the integer range instead, NaN as 0, where the sign must survive (a comparator).
    static SQInteger float_to_int_saturated(SQFloat f) {
        // For example, 1e19f gives INT64_MAX and -1e19f gives INT64_MIN. A comparator's sign stays
        // right, where float_to_int would turn a huge positive value negative.
        if (std::isnan(f)) return 0;
        if (f >= 9223372036854775808.0f) return INT64_MAX;
        if (f < -9223372036854775808.0f) return INT64_MIN;
        return (SQInteger)f;
    }

    // Only null, zero integers, false and zero floats are false; -0.0 also compares equal to 0.0.
    // NaN and every heap value, an empty string or empty table included, are true.
    bool falsy() const {
        switch (tag_) {
        case Tag::Null: return true;
        case Tag::Int: case Tag::Bool: return i_ == 0;
        case Tag::Float: return f_ == 0.0f;
        default: return false;
        }
    }

    // Each setter saves the old tag and pointer, then overwrites, then releases. The Value is
    // already in its new state if the release frees objects.
    void clear() { Tag t = tag_; GcObject *o = obj_; tag_ = Tag::Null; bits_ = 0; if (is_heap(t)) decref(o); }
    void set_int(SQInteger i) { Tag t = tag_; GcObject *o = obj_; tag_ = Tag::Int; i_ = i; if (is_heap(t)) decref(o); }
    // The bits are zeroed before the float is stored, so the unused half of the union is zero. Two
    // equal floats then have equal bits_ for same().
    void set_float(SQFloat f) { Tag t = tag_; GcObject *o = obj_; tag_ = Tag::Float; bits_ = 0; f_ = f; if (is_heap(t)) decref(o); }
    void set_bool(bool b) { Tag t = tag_; GcObject *o = obj_; tag_ = Tag::Bool; i_ = b; if (is_heap(t)) decref(o); }

    // Same type and same bits: identity for objects, value for scalars (floats by bit pattern).
    bool same(const Value &o) const { return tag_ == o.tag_ && bits_ == o.bits_; }

private:
    // bits_ spans the whole union and is what copying, moving and same() use, whichever member is
    // live.
    union {
        SQInteger i_;
        SQFloat f_;
        void *p_;
        GcObject *obj_;
        uint64_t bits_;
    };
    Tag tag_;
};

// vm.cpp moves Values between the stack and generators with memcpy and empties slots with memset.
// That relies on this layout and on an all-zero Value reading as Tag::Null, the first tag.
static_assert(sizeof(Value) == 16);

const char *type_name(Tag t);
inline const char *type_name(const Value &v) { return type_name(v.tag()); }

}  // namespace sqi
