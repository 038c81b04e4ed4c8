// The blob library: a growable byte buffer with a position, indexable byte by byte, plus the
// bit-casting and byte-swapping helpers.
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "sqstdblob.h"
#include "sqstdio.h"
#include "stdutil.h"
#include "stream.h"

namespace sqstd {
namespace {

// A Stream held in a byte vector. pos_ stays between 0 and len(): seek checks it, write moves it
// only forward, and resize pulls it back when shrinking.
class Blob final : public Stream {
public:
    explicit Blob(SQInteger size) : bytes_(static_cast<size_t>(size)) {}
    // Only the bytes are copied. The copy's position starts at 0.
    Blob(const Blob &other) : bytes_(other.bytes_) {}

    bool valid() const override { return true; }
    SQInteger read(void *buffer, SQInteger size) override {
        // Reads as much as is left. Example: with len 10, pos 8 and size 5, 2 bytes are read.
        SQInteger n = size < len() - pos_ ? size : len() - pos_;
        if (n <= 0) return 0;
        memcpy(buffer, bytes_.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    // The source may be this blob's own bytes (b.writeblob(b)): growing moves them, so they are
    // found again by offset, and the copy may overlap.
    SQInteger write(const void *buffer, SQInteger size) override {
        if (size <= 0) return 0;
        const unsigned char *from = static_cast<const unsigned char *>(buffer);
        // Grows only when the write runs past the end. Example: with pos 4, len 6 and size 5, the
        // blob grows to 9.
        if (pos_ + size > len()) {
            // std::less gives a total order even for pointers into unrelated buffers, which the
            // built-in < does not guarantee.
            std::less<const unsigned char *> before;
            bool own = !bytes_.empty() && !before(from, bytes_.data()) && before(from, bytes_.data() + bytes_.size());
            size_t offset = own ? static_cast<size_t>(from - bytes_.data()) : 0;
            bytes_.resize(static_cast<size_t>(pos_ + size));
            if (own) from = bytes_.data() + offset;
        }
        // memmove, because for a blob's own bytes the source and destination may overlap.
        memmove(bytes_.data() + pos_, from, static_cast<size_t>(size));
        pos_ += size;
        return size;
    }
    bool flush() override { return true; }
    SQInteger tell() override { return pos_; }
    SQInteger len() override { return static_cast<SQInteger>(bytes_.size()); }
    bool seek(SQInteger offset, int origin) override {
        // Any origin other than SEEK_SET or SEEK_CUR counts from the end. The offset must land in
        // [0, len]. Example: with len 10, SEEK_END with -3 gives 7, while +1 is refused.
        SQInteger base = origin == SQ_SEEK_SET ? 0 : origin == SQ_SEEK_CUR ? pos_ : len();
        if (offset < -base || offset > len() - base) return false;
        pos_ = base + offset;
        return true;
    }

    void resize(SQInteger size) {
        bytes_.resize(static_cast<size_t>(size));
        // Shrinking below the position moves the position to the new end.
        if (pos_ > size) pos_ = size;
    }
    unsigned char *data() { return bytes_.data(); }
    // Reverses each whole group of N bytes. A trailing partial group is left as it is: with 5
    // bytes and N = 2, byte 4 is untouched.
    template <size_t N>
    void swapUnits() {
        for (size_t at = 0; at + N <= bytes_.size(); at += N)
            for (size_t i = 0; i < N / 2; ++i) std::swap(bytes_[at + i], bytes_[at + N - 1 - i]);
    }

private:
    std::vector<unsigned char> bytes_;
    SQInteger pos_ = 0;
};

// Bytes; beyond this a script gets an error rather than the system's memory.
constexpr SQInteger kMaxBlob = SQInteger{1} << 31;

// Returns null when the object is not a blob, and the type check sets the error. It also returns
// null when the instance has no stream attached, and throws "the blob is invalid". The user
// pointer holds a Stream*, hence the two casts.
Blob *self(HSQUIRRELVM v, SQInteger idx = 1) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, kBlobTypeTag))) return nullptr;
    if (!p) sq_throwerror(v, "the blob is invalid");
    return static_cast<Blob *>(static_cast<Stream *>(p));
}

SQInteger blobConstructor(HSQUIRRELVM v) {
    // The size is optional and defaults to 0. A float size is truncated.
    SQInteger size = sq_gettop(v) > 1 ? getIntegerArg(v, 2) : 0;
    if (size < 0) return sq_throwerror(v, "cannot create blob with negative size");
    if (size > kMaxBlob) return sq_throwerror(v, "not enough memory for the blob");
    // The vector allocation may throw bad_alloc. The catch turns it into a script error instead of
    // letting it cross into the VM.
    try {
        if (SQ_FAILED(attachStream(v, 1, new Blob(size), kBlobTypeTag))) return SQ_ERROR;
    } catch (const std::bad_alloc &) {
        return sq_throwerror(v, "out of memory");
    }
    return 0;
}

SQInteger blobResize(HSQUIRRELVM v) {
    Blob *b = self(v);
    if (!b) return SQ_ERROR;
    SQInteger size = getIntegerArg(v, 2);
    if (size < 0) return sq_throwerror(v, "cannot resize blob to a negative size");
    if (size > kMaxBlob) return sq_throwerror(v, "not enough memory for the blob");
    try {
        b->resize(size);
    } catch (const std::bad_alloc &) {
        return sq_throwerror(v, "out of memory");
    }
    return 0;
}

SQInteger blobSwap2(HSQUIRRELVM v) {
    Blob *b = self(v);
    if (!b) return SQ_ERROR;
    b->swapUnits<2>();
    return 0;
}

SQInteger blobSwap4(HSQUIRRELVM v) {
    Blob *b = self(v);
    if (!b) return SQ_ERROR;
    b->swapUnits<4>();
    return 0;
}

bool isNumber(HSQUIRRELVM v, SQInteger idx) {
    SQObjectType t = sq_gettype(v, idx);
    return t == OT_INTEGER || t == OT_FLOAT;
}

// A byte index, or -1 (with the error set) when out of range.
SQInteger byteIndex(HSQUIRRELVM v, Blob *b) {
    SQInteger i = getIntegerArg(v, 2);
    if (i < 0 || i >= b->len()) {
        sq_throwerror(v, "index out of range");
        return -1;
    }
    return i;
}

SQInteger blobGet(HSQUIRRELVM v) {
    Blob *b = self(v);
    if (!b) return SQ_ERROR;
    if (!isNumber(v, 2)) {  // not a byte: the lookup goes on and ends as a missing index
        sq_pushnull(v);
        return sq_throwobject(v);
    }
    SQInteger i = byteIndex(v, b);
    if (i < 0) return SQ_ERROR;
    // Pushes the byte as an integer from 0 to 255.
    sq_pushinteger(v, b->data()[i]);
    return 1;
}

SQInteger blobSet(HSQUIRRELVM v) {
    Blob *b = self(v);
    if (!b) return SQ_ERROR;
    if (!isNumber(v, 2)) {
        sq_pushnull(v);
        return sq_throwobject(v);
    }
    SQInteger i = byteIndex(v, b);
    if (i < 0) return SQ_ERROR;
    // Only the low 8 bits are stored: 257 stores 1, and -1 stores 255.
    b->data()[i] = static_cast<unsigned char>(getIntegerArg(v, 3));
    // The assigned value is pushed back as the result of the assignment.
    sq_push(v, 3);
    return 1;
}

SQInteger blobNexti(HSQUIRRELVM v) {
    Blob *b = self(v);
    if (!b) return SQ_ERROR;
    // A null key starts iteration at 0. Example: with len 3 the keys are 0, 1, 2, and returning 0
    // without a value ends the loop.
    SQInteger next = sq_gettype(v, 2) == OT_NULL ? 0 : getIntegerArg(v, 2) + 1;
    if (next < 0 || next >= b->len()) return 0;
    sq_pushinteger(v, next);
    return 1;
}

SQInteger blobCloned(HSQUIRRELVM v) {
    // The source blob is argument 2. The new instance at 1 gets a copy of its bytes.
    Blob *original = self(v, 2);
    if (!original) return SQ_ERROR;
    try {
        if (SQ_FAILED(attachStream(v, 1, new Blob(*original), kBlobTypeTag))) return SQ_ERROR;
    } catch (const std::bad_alloc &) {
        return sq_throwerror(v, "out of memory");
    }
    return 0;
}

constexpr char kBlobName[] = "blob";

// In the masks, x is an instance, n a number and . any type. A count of -1 allows extra arguments,
// so the size in the constructor is optional.
const SQRegFunction kBlobMethods[] = {
    {"constructor", blobConstructor, -1, "xn"},
    {"resize", blobResize, 2, "xn"},
    {"swap2", blobSwap2, 1, "x"},
    {"swap4", blobSwap4, 1, "x"},
    {"_set", blobSet, 3, "x.n"},
    {"_get", blobGet, 2, "x."},
    {"_nexti", blobNexti, 2, "x"},
    {"_cloned", blobCloned, 2, "xx"},
    {"_typeof", typeName<kBlobName>, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

// The conversion keeps the low 32 bits of the integer, modulo 2^32.
uint32_t low32(HSQUIRRELVM v) { return static_cast<uint32_t>(getIntegerArg(v, 2)); }

SQInteger castf2i(HSQUIRRELVM v) {
    // The argument is narrowed to a 32-bit float. Its bits are pushed as a signed int32, so a set
    // sign bit gives a negative number.
    float f = getFloatArg(v, 2);
    int32_t bits;
    memcpy(&bits, &f, 4);
    sq_pushinteger(v, bits);
    return 1;
}

SQInteger casti2f(HSQUIRRELVM v) {
    uint32_t bits = low32(v);
    float f;
    memcpy(&f, &bits, 4);
    sq_pushfloat(v, f);
    return 1;
}

SQInteger swap2(HSQUIRRELVM v) {
    uint16_t x = static_cast<uint16_t>(low32(v));
    // Keeps the low 16 bits and swaps the two bytes: 0x1234 gives 0x3412.
    sq_pushinteger(v, static_cast<uint16_t>((x >> 8) | (x << 8)));
    return 1;
}

SQInteger swap4(HSQUIRRELVM v) {
    sq_pushinteger(v, __builtin_bswap32(low32(v)));
    return 1;
}

SQInteger swapfloat(HSQUIRRELVM v) {
    // Narrowed to a 32-bit float, its four bytes reversed, then pushed again as a float.
    float f = getFloatArg(v, 2);
    uint32_t bits;
    memcpy(&bits, &f, 4);
    bits = __builtin_bswap32(bits);
    memcpy(&f, &bits, 4);
    sq_pushfloat(v, f);
    return 1;
}

const SQRegFunction kBlobFunctions[] = {
    {"castf2i", castf2i, 2, ".n"},
    {"casti2f", casti2f, 2, ".n"},
    {"swap2", swap2, 2, ".n"},
    {"swap4", swap4, 2, ".n"},
    {"swapfloat", swapfloat, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace
} // namespace sqstd

extern "C" {

// Calls the class stored in the registry under "std_blob", with the root table as this and the
// size as the argument. On failure the stack is restored to its old top. On success the class is
// removed, leaving the new blob on top.
SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size) {
    SQInteger top = sq_gettop(v);
    if (!sqstd::pushFromRegistry(v, "std_blob")) return nullptr;
    sq_pushroottable(v);
    sq_pushinteger(v, size);
    SQUserPointer data = nullptr;
    if (SQ_FAILED(sq_call(v, 2, SQTrue, SQFalse)) || SQ_FAILED(sqstd_getblob(v, -1, &data))) {
        sq_settop(v, top);
        return nullptr;
    }
    sq_remove(v, -2);
    return data;
}

// The pointer is into the vector. Any growth, by resize or by a write past the end, can move the
// bytes and leave it dangling.
SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr) {
    sqstd::Blob *b = sqstd::self(v, idx);
    if (!b) return SQ_ERROR;
    *ptr = b->data();
    return SQ_OK;
}

SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx) {
    SQUserPointer p = nullptr;
    // Unlike self, this sets no error. A non-blob or an empty instance gives -1.
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, sqstd::kBlobTypeTag)) || !p) return -1;
    return static_cast<sqstd::Blob *>(static_cast<sqstd::Stream *>(p))->len();
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v) {
    sqstd::registerStreamClass(v, "blob", "std_blob", sqstd::kBlobTypeTag, sqstd::kBlobMethods);
    sqstd::registerFunctions(v, sqstd::kBlobFunctions);
    return SQ_OK;
}

} // extern "C"
