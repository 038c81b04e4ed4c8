// The engine behind format(), printf() and sqstd_format: C-style conversions checked against the
// values given, so a script's text never reaches snprintf as a format and no argument is overread.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "squirrel.h"

namespace sqstd {

struct FormatArg {
    enum class Kind { Integer, Float, Bool, String, Other };
    Kind kind = Kind::Other;
    SQInteger integer = 0;        // Integer, and Bool as 0 or 1
    double real = 0;              // Float
    const char *text = nullptr;   // String, zero-terminated
};

// The text being built: short results stay in the object itself, longer ones move to the heap.
class FormatOut {
public:
    FormatOut() = default;
    FormatOut(const FormatOut &) = delete;
    FormatOut &operator=(const FormatOut &) = delete;

    void append(const char *s, size_t n) {
        if (n > cap_ - size_) grow(n);
        memcpy(data_ + size_, s, n);
        size_ += n;
    }
    void push(char c) {
        if (size_ == cap_) grow(1);
        data_[size_++] = c;
    }
    void fill(size_t n, char c) {
        if (n > cap_ - size_) grow(n);
        memset(data_ + size_, c, n);
        size_ += n;
    }
    // Room for n more characters, to be committed with commit().
    char *reserve(size_t n) {
        if (n > cap_ - size_) grow(n);
        return data_ + size_;
    }
    void commit(size_t n) { size_ += n; }
    const char *data() const { return data_; }
    size_t size() const { return size_; }

private:
    void grow(size_t n);

    char inline_[256];
    char *data_ = inline_;
    size_t size_ = 0, cap_ = sizeof inline_;
    std::unique_ptr<char[]> heap_;
};

// The values a format consumes, read one at a time as the conversions need them.
class FormatArgs {
public:
    virtual size_t size() const = 0;
    virtual FormatArg at(size_t i) const = 0;

protected:
    ~FormatArgs() = default;
};

// Appends fmt[0, len) formatted with args to out. Returns null, or the error message to raise.
const char *formatText(const char *fmt, size_t len, const FormatArgs &args, FormatOut &out);
const char *formatText(const char *fmt, size_t len, std::span<const FormatArg> args, std::string &out);

} // namespace sqstd
