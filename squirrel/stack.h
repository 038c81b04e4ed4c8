// How deep the compiler and the bytecode reader and writer may recurse: nested source costs C
// stack per level, and they run on whatever thread calls them (main, network, a plug-in's own).
#pragma once

#include <cstdint>

namespace sqi {

class StackGuard {
public:
    StackGuard();  // the budget starts at the caller's frame
    // The frame, not a local: the sanitizer may keep locals on a stack of its own.
    bool exhausted() const { return (uintptr_t)__builtin_frame_address(0) < floor_; }

private:
    uintptr_t floor_;
};

}  // namespace sqi
