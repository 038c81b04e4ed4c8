// The stream interface shared by blobs and files, and the class family (stream, blob, file)
// whose script methods are written once over it.
#pragma once

#include <cstdint>

#include "squirrel.h"

namespace sqstd {

class Stream {
public:
    virtual ~Stream() = default;
    virtual bool valid() const = 0;
    virtual SQInteger read(void *buffer, SQInteger size) = 0;         // bytes read
    virtual SQInteger write(const void *buffer, SQInteger size) = 0;  // bytes written
    virtual bool flush() = 0;
    virtual SQInteger tell() = 0;
    virtual SQInteger len() = 0;
    // origin is SQ_SEEK_SET, SQ_SEEK_CUR or SQ_SEEK_END; false when the target is refused.
    virtual bool seek(SQInteger offset, int origin) = 0;
};

// Type tags of the classes; the stream tag is public (SQSTD_STREAM_TYPE_TAG).
inline SQUserPointer const kBlobTypeTag = reinterpret_cast<SQUserPointer>(uintptr_t{0x80000002});
inline SQUserPointer const kFileTypeTag = reinterpret_cast<SQUserPointer>(uintptr_t{0x80000001});

// Creates class `name` derived from class stream (made first if the registry lacks it), stores it
// in the registry under registryKey and publishes it, and stream, in the table on top of the stack.
void registerStreamClass(HSQUIRRELVM v, const char *name, const char *registryKey, SQUserPointer tag,
                         const SQRegFunction *methods);

// Release hook of every stream instance.
SQInteger releaseStream(SQUserPointer p, SQInteger size);

// Binds s to the instance at idx (replacing and freeing any stream it had). An
// instance of another class (a constructor called on a foreign `this`) is refused
// and s is freed: what it holds is not a stream.
SQRESULT attachStream(HSQUIRRELVM v, SQInteger idx, Stream *s, SQUserPointer tag);

} // namespace sqstd
