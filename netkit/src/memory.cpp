// Per-thread caches of small blocks in size classes of 64 bytes. A block
// carries its class in a 16-byte header, so any thread can take it back; a
// thread's cache goes back to the system when the thread ends.
#include "memory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace netkit::memory {
namespace {

constexpr std::size_t kHeader = 16;  // keeps malloc's alignment
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 8;  // blocks up to 512 bytes are kept
constexpr std::size_t kKeepPerClass = 1024;
constexpr std::uint8_t kUncached = 0xFF;

struct Header {
    std::uint8_t sizeClass;
};
static_assert(sizeof(Header) <= kHeader);

constexpr std::size_t ClassBytes(std::size_t c) { return (c + 1) * kStep; }

// The free blocks are listed in arrays, not linked through themselves: taking
// one then reads no memory that has gone cold since it was freed.
struct Cache {
    Header* blocks[kClasses][kKeepPerClass];
    std::size_t counts[kClasses] = {};

    ~Cache() {
        for (std::size_t c = 0; c < kClasses; ++c)
            for (std::size_t i = 0; i < counts[c]; ++i) std::free(blocks[c][i]);
    }
};

// Plain thread-locals, safe to read at any time; the owner's constructor and
// destructor publish and withdraw the cache (frees after the thread's end go
// straight to the system).
thread_local Cache* tlsCache = nullptr;
thread_local bool tlsEnded = false;

struct CacheOwner {
    std::unique_ptr<Cache> cache{new (std::nothrow) Cache};
    CacheOwner() { tlsCache = cache.get(); }
    ~CacheOwner() {
        tlsCache = nullptr;
        tlsEnded = true;
    }
};

Cache* ThisThread() {
    if (tlsCache == nullptr && !tlsEnded) {
        thread_local CacheOwner owner;
    }
    return tlsCache;
}

void* UserPart(Header* h) { return reinterpret_cast<unsigned char*>(h) + kHeader; }

}  // namespace

void* Allocate(std::size_t size) {
    std::size_t c = size == 0 ? 0 : (size - 1) / kStep;
    if (c >= kClasses) {
        auto* h = static_cast<Header*>(std::malloc(kHeader + size));
        if (h == nullptr) return nullptr;
        h->sizeClass = kUncached;
        return UserPart(h);
    }
    Cache* cache = ThisThread();
    Header* h = nullptr;
    if (cache != nullptr && cache->counts[c] > 0) {
        h = cache->blocks[c][--cache->counts[c]];
        ASAN_UNPOISON_MEMORY_REGION(UserPart(h), ClassBytes(c));
    } else {
        h = static_cast<Header*>(std::malloc(kHeader + ClassBytes(c)));
        if (h == nullptr) return nullptr;
        h->sizeClass = static_cast<std::uint8_t>(c);
    }
    return UserPart(h);
}

void Free(void* block) {
    if (block == nullptr) return;
    auto* h = reinterpret_cast<Header*>(static_cast<unsigned char*>(block) - kHeader);
    std::size_t c = h->sizeClass;
    Cache* cache = c < kClasses ? ThisThread() : nullptr;
    if (cache == nullptr || cache->counts[c] >= kKeepPerClass) {
        std::free(h);
        return;
    }
    // A stale pointer into a kept block still trips the address sanitizer.
    ASAN_POISON_MEMORY_REGION(block, ClassBytes(c));
    cache->blocks[c][cache->counts[c]++] = h;
}

std::size_t CachedOnThisThread() {
    Cache* cache = ThisThread();
    std::size_t n = 0;
    if (cache != nullptr)
        for (std::size_t count : cache->counts) n += count;
    return n;
}

}  // namespace netkit::memory
