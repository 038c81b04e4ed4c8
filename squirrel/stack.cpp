// The stack budget of the calling thread, from its real bounds: a fixed depth limit would be too
// low for the main thread or too high for a thread with a small stack, and sanitizer builds spend
// several times more stack per frame.
#include "stack.h"

#include <pthread.h>

#include <algorithm>

namespace sqi {

namespace {

struct Bounds {
    uintptr_t lo = 0, hi = 0;
};

// Found once per thread: on the main thread glibc reads /proc/self/maps for it.
const Bounds &thread_bounds() {
    thread_local Bounds b = [] {
        Bounds r;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return r;
        void *addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr) {
            r.lo = (uintptr_t)addr;
            r.hi = r.lo + size;
        }
        pthread_attr_destroy(&attr);
        return r;
    }();
    return b;
}

}  // namespace

StackGuard::StackGuard() {
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    const Bounds &b = thread_bounds();
    if (b.lo && here > b.lo && here <= b.hi) {
        // Kept free below: the unwinding of the error and a signal handler that lands meanwhile. A
        // main thread without a stack limit reports the room down to the next mapping, and the
        // kernel keeps a guard gap (1 MiB) above that.
        uintptr_t reserve = std::clamp<uintptr_t>((b.hi - b.lo) / 8, 16 * 1024, 2 * 1024 * 1024);
        floor_ = b.lo + reserve;
    } else {
        const uintptr_t budget = 128 * 1024;  // a stack of its own (a coroutine's): its size is unknown
        floor_ = here > budget ? here - budget : 0;
    }
}

}  // namespace sqi
