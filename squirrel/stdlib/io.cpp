// The io library: the file class over C streams, the standard streams, and loading scripts from
// files as source text or bytecode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "sqstdio.h"
#include "stdutil.h"
#include "stream.h"

namespace sqstd {
namespace {

// own decides whether close() calls fclose. After close() the handle is null and valid() reports
// false.
class File final : public Stream {
public:
    File(FILE *f, bool own) : f_(f), own_(own) {}
    ~File() override { close(); }

    void close() {
        if (f_ && own_) fclose(f_);
        f_ = nullptr;
    }
    FILE *handle() const { return f_; }

    bool valid() const override { return f_ != nullptr; }
    SQInteger read(void *buffer, SQInteger size) override {
        return static_cast<SQInteger>(fread(buffer, 1, static_cast<size_t>(size), f_));
    }
    SQInteger write(const void *buffer, SQInteger size) override {
        SQInteger n = static_cast<SQInteger>(fwrite(buffer, 1, static_cast<size_t>(size), f_));
        // A short write clears the stream's error and end-of-file flags so they do not linger; the
        // short count still reports the failure.
        if (n != size) clearerr(f_);
        return n;
    }
    bool flush() override { return fflush(f_) == 0; }
    SQInteger tell() override { return ftell(f_); }
    // Seeks to the end and back to the saved position. If the position cannot be read, it returns
    // 0; if the seek fails, it returns the current position.
    SQInteger len() override {
        long at = ftell(f_);
        if (at < 0 || fseek(f_, 0, SEEK_END) != 0) return at < 0 ? 0 : at;
        long size = ftell(f_);
        fseek(f_, at, SEEK_SET);
        return size;
    }
    // sqstd_fseek maps the script's origin constants and rejects unknown ones.
    bool seek(SQInteger offset, int origin) override { return sqstd_fseek(f_, offset, origin) == 0; }

private:
    FILE *f_;
    bool own_;
};

// Returns null unless the value at idx is an instance tagged as a file. The stored pointer is a
// Stream, so it is converted to that before being cast down to File.
File *self(HSQUIRRELVM v, SQInteger idx = 1) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &p, kFileTypeTag))) return nullptr;
    return static_cast<File *>(static_cast<Stream *>(p));
}

// A mode starting with 'r' or containing '+' reads; sqstd_fopen then requires a regular file.
bool readsFile(const char *mode) { return mode[0] == 'r' || strchr(mode, '+') != nullptr; }

SQInteger fileConstructor(HSQUIRRELVM v) {
    FILE *f = nullptr;
    bool own = true;
    // A path and a mode open a new owned stream. A user pointer and a bool wrap an existing FILE,
    // the bool granting ownership; sqstd_createfile builds instances this way.
    if (sq_gettype(v, 2) == OT_STRING && sq_gettype(v, 3) == OT_STRING) {
        const SQChar *path = nullptr, *mode = nullptr;
        sq_getstring(v, 2, &path);
        sq_getstring(v, 3, &mode);
        f = static_cast<FILE *>(sqstd_fopen(path, mode));
        if (!f) return sq_throwerror(v, "cannot open file");
    } else if (sq_gettype(v, 2) == OT_USERPOINTER) {
        SQUserPointer p = nullptr;
        sq_getuserpointer(v, 2, &p);
        SQBool b = SQFalse;
        sq_tobool(v, 3, &b);
        f = static_cast<FILE *>(p);
        own = b != SQFalse;
        if (!f) return sq_throwerror(v, "wrong parameter");
    } else {
        return sq_throwerror(v, "wrong parameter");
    }
    try {
        if (SQ_FAILED(attachStream(v, 1, new File(f, own), kFileTypeTag))) return SQ_ERROR;
    } catch (const std::bad_alloc &) {
        if (own) fclose(f);
        return sq_throwerror(v, "out of memory");
    }
    return 0;
}

SQInteger fileClose(HSQUIRRELVM v) {
    File *f = self(v);
    if (!f) return SQ_ERROR;
    f->close();
    return 0;
}

constexpr char kFileName[] = "file";

const SQRegFunction kFileMethods[] = {
    {"constructor", fileConstructor, 3, "x"},
    {"close", fileClose, 1, "x"},
    {"_typeof", typeName<kFileName>, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

// A missing trailing argument counts as false.
SQBool optionalBool(HSQUIRRELVM v, SQInteger idx) {
    SQBool b = SQFalse;
    if (sq_gettop(v) >= idx) sq_getbool(v, idx, &b);
    return b;
}

SQInteger ioDofile(HSQUIRRELVM v) {
    const SQChar *path = nullptr;
    sq_getstring(v, 2, &path);
    SQBool printerror = optionalBool(v, 3);
    sq_push(v, 1);  // the script runs with this call's this
    // retval leaves the script's result on top, which the return of 1 hands to the caller.
    if (SQ_FAILED(sqstd_dofile(v, path, SQTrue, printerror))) return SQ_ERROR;
    return 1;
}

SQInteger ioLoadfile(HSQUIRRELVM v) {
    const SQChar *path = nullptr;
    sq_getstring(v, 2, &path);
    // The compiled closure is returned without being called.
    if (SQ_FAILED(sqstd_loadfile(v, path, optionalBool(v, 3)))) return SQ_ERROR;
    return 1;
}

SQInteger ioWriteclosuretofile(HSQUIRRELVM v) {
    const SQChar *path = nullptr;
    sq_getstring(v, 2, &path);
    // sqstd_writeclosuretofile expects the closure on top.
    sq_push(v, 3);
    if (SQ_FAILED(sqstd_writeclosuretofile(v, path))) return SQ_ERROR;
    return 1;
}

const SQRegFunction kIoFunctions[] = {
    {"dofile", ioDofile, -2, ".sb"},
    {"loadfile", ioLoadfile, -2, ".sb"},
    {"writeclosuretofile", ioWriteclosuretofile, 3, ".sc"},
    {nullptr, nullptr, 0, nullptr},
};

struct Buffer {
    const unsigned char *data;
    size_t size, at;
};

SQInteger readBuffer(SQUserPointer up, SQUserPointer out, SQInteger size) {
    Buffer *b = static_cast<Buffer *>(up);
    // Asking for more bytes than remain returns -1, failing the read instead of copying past the
    // data.
    if (size < 0 || static_cast<size_t>(size) > b->size - b->at) return -1;
    memcpy(out, b->data + b->at, static_cast<size_t>(size));
    b->at += static_cast<size_t>(size);
    return size;
}

SQInteger writeFile(SQUserPointer up, SQUserPointer data, SQInteger size) {
    return static_cast<SQInteger>(fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE *>(up)));
}

void createStdStream(HSQUIRRELVM v, const char *name, FILE *f) {
    // The target table must be on top. The key and the instance go above it, so the slot is set at
    // -3. On failure, only the key is left to pop.
    sq_pushstring(v, name, -1);
    if (SQ_SUCCEEDED(sqstd_createfile(v, f, SQFalse)))
        sq_newslot(v, -3, SQFalse);
    else
        sq_pop(v, 1);
}

} // namespace
} // namespace sqstd

extern "C" {

SQFILE sqstd_fopen(const SQChar *path, const SQChar *mode) {
    if (!path || !mode) return nullptr;
    // The first letter must be 'r', 'w' or 'a'; '+' adds reading and writing, and 'x' exclusive
    // creation. For example, "a+" gives O_CREAT | O_APPEND | O_RDWR.
    int flags;
    switch (mode[0]) {
    case 'r': flags = 0; break;
    case 'w': flags = O_CREAT | O_TRUNC; break;
    case 'a': flags = O_CREAT | O_APPEND; break;
    default: return nullptr;
    }
    bool update = strchr(mode, '+') != nullptr;
    flags |= update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (strchr(mode, 'x')) flags |= O_EXCL;
    // Opened without blocking (a FIFO would wait for its other end); kept for reading only when
    // it is a regular file.
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    // A reading mode on anything but a regular file, such as a FIFO, fails; writing modes accept
    // other kinds of file.
    if (fstat(fd, &st) != 0 || (sqstd::readsFile(mode) && !S_ISREG(st.st_mode))) {
        ::close(fd);
        return nullptr;
    }
    // Blocking is restored so later reads and writes wait as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // fdopen gets the same mode, 'b' included. If it fails, the descriptor is closed here.
    FILE *f = fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
    return static_cast<SQInteger>(fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count),
                                        static_cast<FILE *>(file)));
}

SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
    return static_cast<SQInteger>(fwrite(buffer, static_cast<size_t>(size), static_cast<size_t>(count),
                                         static_cast<FILE *>(file)));
}

SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin) {
    int whence;
    switch (origin) {
    case SQ_SEEK_SET: whence = SEEK_SET; break;
    case SQ_SEEK_CUR: whence = SEEK_CUR; break;
    case SQ_SEEK_END: whence = SEEK_END; break;
    // An unknown origin returns -1 without moving the stream.
    default: return -1;
    }
    return fseek(static_cast<FILE *>(file), static_cast<long>(offset), whence);
}

SQInteger sqstd_ftell(SQFILE file) { return ftell(static_cast<FILE *>(file)); }
SQInteger sqstd_fflush(SQFILE file) { return fflush(static_cast<FILE *>(file)); }
SQInteger sqstd_fclose(SQFILE file) { return fclose(static_cast<FILE *>(file)); }
SQInteger sqstd_feof(SQFILE file) { return feof(static_cast<FILE *>(file)); }

SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own) {
    // Calls the class registered under "std_file" with the root table as this and the pointer and
    // ownership as arguments. On success only the instance remains; on failure the stack returns
    // to its height on entry.
    SQInteger top = sq_gettop(v);
    if (!sqstd::pushFromRegistry(v, "std_file")) return sq_throwerror(v, "the io library is not registered");
    sq_pushroottable(v);
    sq_pushuserpointer(v, file);
    sq_pushbool(v, own);
    if (SQ_FAILED(sq_call(v, 3, SQTrue, SQFalse))) {
        sq_settop(v, top);
        return SQ_ERROR;
    }
    // Removes the class below the new instance.
    sq_remove(v, -2);
    return SQ_OK;
}

SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file) {
    sqstd::File *f = sqstd::self(v, idx);
    // A closed file yields a null handle.
    if (!f) return SQ_ERROR;
    *file = f->handle();
    return SQ_OK;
}

SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror) {
    // Reading goes through sqstd_fopen, so the path must name a regular file; its content is
    // gathered in 8192-byte chunks.
    FILE *f = static_cast<FILE *>(sqstd_fopen(filename, "rb"));
    if (!f) return sq_throwerror(v, "cannot open the file");
    std::string text;
    char chunk[8192];
    size_t n;
    try {
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    } catch (const std::bad_alloc &) {
        fclose(f);
        return sq_throwerror(v, "out of memory");
    }
    // ferror must be read before fclose. A read error fails the load rather than compiling partial
    // text.
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) return sq_throwerror(v, "io error");
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
    // Content starting with two 0xFA bytes is read as a compiled closure from memory through
    // readBuffer.
    if (text.size() >= 2 && bytes[0] == 0xFA && bytes[1] == 0xFA) {
        sqstd::Buffer b{bytes, text.size(), 0};
        return sq_readclosure(v, sqstd::readBuffer, &b);
    }
    // Otherwise a UTF-8 byte order mark is skipped, and the rest is compiled as source named after
    // the file.
    size_t skip = text.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    return sq_compilebuffer(v, text.data() + skip, static_cast<SQInteger>(text.size() - skip), filename, printerror);
}

SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror) {
    if (SQ_FAILED(sqstd_loadfile(v, filename, printerror))) return SQ_ERROR;
    // Passes the this that the caller left below the closure as the only argument. Afterwards the
    // closure is removed, leaving the result above that this when retval is set.
    sq_push(v, -2);
    if (SQ_FAILED(sq_call(v, 1, retval, SQTrue))) {
        sq_pop(v, 1);
        return SQ_ERROR;
    }
    sq_remove(v, retval ? -2 : -1);
    return 1;
}

SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename) {
    FILE *f = static_cast<FILE *>(sqstd_fopen(filename, "wb"));
    if (!f) return sq_throwerror(v, "cannot open the file");
    SQRESULT r;
    // By the time this is reported, the file has already been created or truncated.
    if (sq_gettype(v, -1) == OT_NATIVECLOSURE)
        r = sq_throwerror(v, "wrong argument type, expected 'function' got 'function'");
    else
        r = sq_writeclosure(v, sqstd::writeFile, f);
    // A failing fclose is reported only if writing succeeded, so the earlier error is the one
    // raised.
    if (fclose(f) != 0 && SQ_SUCCEEDED(r)) r = sq_throwerror(v, "io error");
    return r;
}

SQRESULT sqstd_register_iolib(HSQUIRRELVM v) {
    // The class must come first, because creating the standard streams looks it up under
    // "std_file".
    sqstd::registerStreamClass(v, "file", "std_file", sqstd::kFileTypeTag, sqstd::kFileMethods);
    // Standard streams are wrapped without ownership, so closing them never calls fclose.
    sqstd::createStdStream(v, "stdin", stdin);
    sqstd::createStdStream(v, "stdout", stdout);
    sqstd::createStdStream(v, "stderr", stderr);
    sqstd::registerFunctions(v, sqstd::kIoFunctions);
    return SQ_OK;
}

} // extern "C"
