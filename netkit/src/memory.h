// ENet's memory: small blocks kept in per-thread caches. A relay turn
// allocates and frees a command per message and peer, hundreds at a time, more
// than the system allocator's own caches hold.
#pragma once

#include <cstddef>

namespace netkit::memory {

// A block of at least size bytes, aligned as malloc aligns; null when out of memory.
void* Allocate(std::size_t size);
// Takes back a block of Allocate (on any thread), or null.
void Free(void* block);

// Blocks kept for reuse on the calling thread (for tests).
std::size_t CachedOnThisThread();

}  // namespace netkit::memory
