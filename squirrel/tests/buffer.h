// An in-memory stream for sq_writeclosure and sq_readclosure, for the tests.
#pragma once

#include <squirrel.h>

#include <cstring>
#include <vector>

// Holds bytes appended by write_buf and read forward from pos by read_buf; pos never resets on its
// own.
struct Buffer {
    std::vector<unsigned char> bytes;
    size_t pos = 0;
};

inline SQInteger write_buf(SQUserPointer up, SQUserPointer data, SQInteger n) {
    auto *b = (Buffer *)up;
    b->bytes.insert(b->bytes.end(), (unsigned char *)data, (unsigned char *)data + n);
    return n;
}

inline SQInteger read_buf(SQUserPointer up, SQUserPointer data, SQInteger n) {
    auto *b = (Buffer *)up;
    // A read past the end copies nothing, leaves pos unchanged and returns -1: with 8 bytes and
    // pos 6, asking for 4 fails.
    if (b->pos + (size_t)n > b->bytes.size()) return -1;
    memcpy(data, b->bytes.data() + b->pos, (size_t)n);
    b->pos += (size_t)n;
    return n;
}
