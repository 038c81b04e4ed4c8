// The methods every stream has (read and write numbers and blobs, seek, tell, len, eos, flush),
// registered once on class stream and inherited by blob and file.
#include "stream.h"

#include <cstring>
#include <new>
#include <vector>

#include "sqstdblob.h"
#include "sqstdio.h"
#include "stdutil.h"

namespace sqstd {
namespace {

const char *const kIoError = "io error";
const char *const kNoData = "no data left to read";

// Returns the Stream bound to `this` (slot 1), or null, and the caller then returns SQ_ERROR. The
// tag check refuses instances whose class does not carry the stream tag, either directly or
// through a base class.
Stream *self(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, reinterpret_cast<SQUserPointer>(uintptr_t{SQSTD_STREAM_TYPE_TAG}))))
        return nullptr;
    Stream *s = static_cast<Stream *>(p);
    // An instance whose constructor never attached a stream, or whose stream reports itself not
    // valid, is refused with a script error.
    if (!s || !s->valid()) {
        sq_throwerror(v, "the stream is invalid");
        return nullptr;
    }
    return s;
}

// Sizes of the number codes of readn/writen; 0 for an unknown code.
int codeSize(SQInteger code) {
    // The size both rejects an unknown code before any I/O and gives the byte count to read or
    // write. Each width has a signed/unsigned pair or an integer/float pair.
    switch (code) {
    case 'c':
    case 'b': return 1;
    case 's':
    case 'w': return 2;
    case 'i':
    case 'f': return 4;
    case 'l':
    case 'd': return 8;
    default: return 0;
    }
}

SQInteger streamReadn(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    // The script calls readn(code), so the code is argument 2.
    SQInteger code = getIntegerArg(v, 2);
    int size = codeSize(code);
    if (!size) return sq_throwerror(v, "invalid format");
    // Eight bytes hold the widest code, 'l' or 'd'.
    unsigned char buf[8] = {};
    // A short read, such as 3 of 4 bytes near the end, raises an io error instead of building a
    // partial value.
    if (s->read(buf, size) != size) return sq_throwerror(v, kIoError);
    switch (code) {
    // 'c' sign-extends and 'b' does not: byte 0xff reads as -1 with 'c' and as 255 with 'b'.
    case 'c': sq_pushinteger(v, static_cast<int8_t>(buf[0])); break;
    case 'b': sq_pushinteger(v, buf[0]); break;
    case 's': {
        // memcpy takes the bytes in host order without any alignment requirement on buf.
        int16_t x;
        memcpy(&x, buf, 2);
        sq_pushinteger(v, x);
        break;
    }
    case 'w': {
        uint16_t x;
        memcpy(&x, buf, 2);
        sq_pushinteger(v, x);
        break;
    }
    case 'i': {
        int32_t x;
        memcpy(&x, buf, 4);
        sq_pushinteger(v, x);
        break;
    }
    case 'l': {
        int64_t x;
        memcpy(&x, buf, 8);
        sq_pushinteger(v, x);
        break;
    }
    case 'f': {
        float x;
        memcpy(&x, buf, 4);
        sq_pushfloat(v, x);
        break;
    }
    case 'd': {
        double x;
        memcpy(&x, buf, 8);
        sq_pushfloat(v, static_cast<SQFloat>(x));
        break;
    }
    }
    return 1;
}

// The script calls writen(value, code), so the value is argument 2 and the code is argument 3, the
// reverse of readn.
SQInteger streamWriten(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    SQInteger code = getIntegerArg(v, 3);
    int size = codeSize(code);
    if (!size) return sq_throwerror(v, "invalid format");
    unsigned char buf[8];
    SQInteger i = getIntegerArg(v, 2);
    switch (code) {
    case 'c':
    // Only the low byte is kept, so 300 (0x12c) is written as 44 (0x2c).
    case 'b': buf[0] = static_cast<unsigned char>(i); break;
    case 's':
    case 'w': {
        // 's' and 'w' write the same bytes. For example, -1 becomes 0xffff, which reads back as -1
        // with 's' and 65535 with 'w'.
        uint16_t x = static_cast<uint16_t>(i);
        memcpy(buf, &x, 2);
        break;
    }
    case 'i': {
        uint32_t x = static_cast<uint32_t>(i);
        memcpy(buf, &x, 4);
        break;
    }
    case 'l': memcpy(buf, &i, 8); break;
    case 'f': {
        // getFloatArg also accepts an integer argument, and narrowing to float drops precision
        // beyond 24 bits.
        float x = getFloatArg(v, 2);
        memcpy(buf, &x, 4);
        break;
    }
    case 'd': {
        // An integer goes straight to double. Routing it through SQFloat could lose bits if
        // SQFloat is float.
        double x = sq_gettype(v, 2) == OT_INTEGER ? static_cast<double>(i) : static_cast<double>(getFloatArg(v, 2));
        memcpy(buf, &x, 8);
        break;
    }
    }
    if (s->write(buf, size) != size) return sq_throwerror(v, kIoError);
    return 0;
}

SQInteger streamReadblob(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    SQInteger wanted = getIntegerArg(v, 2);
    // The request is clamped to what remains: with len 10, tell 4 and 100 wanted, it reads 6.
    SQInteger left = s->len() - s->tell();
    if (wanted > left) wanted = left;  // never allocate more than the stream holds
    // A zero or negative size, or a stream already at its end, raises "no data" without allocating
    // anything.
    if (wanted <= 0) return sq_throwerror(v, kNoData);
    std::vector<unsigned char> bytes;
    // The allocation failure is turned into a script error so that no C++ exception leaves the
    // native call.
    try {
        bytes.resize(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc &) {
        return sq_throwerror(v, "out of memory");
    }
    // The blob is sized by the bytes actually read, which can be fewer than wanted. Those bytes
    // are already consumed if creating the blob then fails.
    SQInteger got = s->read(bytes.data(), wanted);
    if (got <= 0) return sq_throwerror(v, kNoData);
    SQUserPointer p = sqstd_createblob(v, got);
    if (!p) return sq_throwerror(v, "readblob needs the blob library");
    memcpy(p, bytes.data(), static_cast<size_t>(got));
    return 1;
}

SQInteger streamWriteblob(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    SQUserPointer data = nullptr;
    // The source must be a blob. A zero-size blob writes nothing and the method returns 0.
    if (SQ_FAILED(sqstd_getblob(v, 2, &data))) return sq_throwerror(v, "invalid parameter");
    SQInteger size = sqstd_getblobsize(v, 2);
    if (size > 0 && s->write(data, size) != size) return sq_throwerror(v, kIoError);
    sq_pushinteger(v, size);
    return 1;
}

SQInteger streamSeek(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    SQInteger offset = getIntegerArg(v, 2);
    // Without an origin argument, the offset counts from the beginning. 'b', 'c' and 'e' select
    // the beginning, the current position and the end.
    int origin = SQ_SEEK_SET;
    if (sq_gettop(v) > 2) {
        switch (getIntegerArg(v, 3)) {
        case 'b': origin = SQ_SEEK_SET; break;
        case 'c': origin = SQ_SEEK_CUR; break;
        case 'e': origin = SQ_SEEK_END; break;
        default: return sq_throwerror(v, "invalid origin");
        }
    }
    // A refused seek does not throw: the script gets -1, and 0 on success.
    sq_pushinteger(v, s->seek(offset, origin) ? 0 : -1);
    return 1;
}

SQInteger streamTell(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    sq_pushinteger(v, s->tell());
    return 1;
}

SQInteger streamLen(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    sq_pushinteger(v, s->len());
    return 1;
}

SQInteger streamEos(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    // Returning 0 pushes nothing, so eos() gives null before the end. At tell == len (for example
    // 10 of 10) it gives 1.
    if (s->tell() != s->len()) return 0;
    sq_pushinteger(v, 1);
    return 1;
}

SQInteger streamFlush(HSQUIRRELVM v) {
    Stream *s = self(v);
    if (!s) return SQ_ERROR;
    if (!s->flush()) return sq_throwerror(v, kIoError);
    sq_pushinteger(v, 1);
    return 1;
}

// Parameter counts include `this`, and a negative count means at least that many. In the masks, x
// is an instance and n is a number.
const SQRegFunction kStreamMethods[] = {
    {"readblob", streamReadblob, 2, "xn"},
    {"readn", streamReadn, 2, "xn"},
    {"writeblob", streamWriteblob, -2, "xx"},
    {"writen", streamWriten, 3, "xnn"},
    {"seek", streamSeek, -2, "xnn"},
    {"tell", streamTell, 1, "x"},
    {"len", streamLen, 1, "x"},
    {"eos", streamEos, 1, "x"},
    {"flush", streamFlush, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

// Sets target[name] = the value on top unless target already has name; pops the value.
void publish(HSQUIRRELVM v, SQInteger target, const char *name, bool overwrite) {
    // rawget replaces the key with the value only if it is found. Restoring the top removes
    // whatever it left. target must be an absolute index, because the pushes here shift relative
    // ones.
    SQInteger top = sq_gettop(v);
    sq_pushstring(v, name, -1);
    bool present = SQ_SUCCEEDED(sq_rawget(v, target));
    sq_settop(v, top);
    // With overwrite set, an existing slot is replaced anyway. Without it, the value on top is
    // just dropped.
    if (present && !overwrite) {
        sq_pop(v, 1);
        return;
    }
    sq_pushstring(v, name, -1);
    // newslot consumes the key and this copy. The final pop removes the caller's value, so the
    // stack ends one below where it started.
    sq_push(v, -2);
    sq_newslot(v, target, SQFalse);
    sq_pop(v, 1);
}

// Stores the value on top in the registry under key (the value stays).
void storeInRegistry(HSQUIRRELVM v, const char *key) {
    sq_pushregistrytable(v);
    sq_pushstring(v, key, -1);
    // After the registry and the key are pushed, the value sits at -3. newslot on the registry
    // (also -3 then) pops the key and the copy.
    sq_push(v, -3);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

} // namespace

void registerStreamClass(HSQUIRRELVM v, const char *name, const char *registryKey, SQUserPointer tag,
                         const SQRegFunction *methods) {
    // This is the absolute index of the table that receives the classes.
    SQInteger target = sq_gettop(v);
    // The base class is built once per VM and kept in the registry, so blob and file share one
    // `stream` class whichever registers first. Either branch leaves it on top.
    if (!pushFromRegistry(v, "std_stream")) {
        sq_newclass(v, SQFalse);
        sq_settypetag(v, -1, reinterpret_cast<SQUserPointer>(uintptr_t{SQSTD_STREAM_TYPE_TAG}));
        registerFunctions(v, kStreamMethods);
        storeInRegistry(v, "std_stream");
    }
    // publish pops the copy, which leaves the original on top as the base that sq_newclass(v,
    // SQTrue) consumes.
    sq_push(v, -1);
    // An existing `stream` slot is kept, while the derived class's name always replaces any
    // earlier slot.
    publish(v, target, "stream", false);
    sq_newclass(v, SQTrue);
    sq_settypetag(v, -1, tag);
    registerFunctions(v, methods);
    storeInRegistry(v, registryKey);
    publish(v, target, name, true);
    // The stack is dropped back to the target table, whatever is left on it.
    sq_settop(v, target);
}

SQInteger releaseStream(SQUserPointer p, SQInteger) {
    // The delete goes through the virtual destructor, so a blob or file frees its own resources.
    delete static_cast<Stream *>(p);
    return 1;
}

SQRESULT attachStream(HSQUIRRELVM v, SQInteger idx, Stream *s, SQUserPointer tag) {
    SQUserPointer old = nullptr;
    // On a foreign `this` the new stream is deleted here, so the caller never needs to free it.
    if (SQ_FAILED(sq_getinstanceup(v, idx, &old, tag))) {
        delete s;
        return SQ_ERROR;
    }
    // The new pointer and the hook are set before the old stream is deleted, so the instance never
    // points at freed memory. old is null on a first construction, and deleting null does nothing.
    sq_setinstanceup(v, idx, s);
    sq_setreleasehook(v, idx, releaseStream);
    delete static_cast<Stream *>(old);
    return SQ_OK;
}

} // namespace sqstd
