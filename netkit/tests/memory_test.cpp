// ENet's block caches: sizes and alignment, reuse on the thread that freed a
// block, blocks freed on another thread, and threads that end with blocks kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "memory.h"

namespace {

using namespace netkit;

TEST(Memory, EverySizeIsUsableAndAligned) {
    for (std::size_t size : {0, 1, 63, 64, 65, 200, 512, 513, 5000, 70000}) {
        auto* block = static_cast<unsigned char*>(memory::Allocate(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        std::memset(block, 0xA5, size);
        memory::Free(block);
    }
    memory::Free(nullptr);
}

TEST(Memory, AFreedSmallBlockIsTakenAgainByItsSizeClass) {
    void* a = memory::Allocate(100);
    std::size_t cached = memory::CachedOnThisThread();
    memory::Free(a);
    EXPECT_EQ(memory::CachedOnThisThread(), cached + 1);
    void* b = memory::Allocate(128);  // the same class of 65 to 128 bytes
    EXPECT_EQ(b, a);
    EXPECT_EQ(memory::CachedOnThisThread(), cached);
    memory::Free(b);

    void* large = memory::Allocate(4096);  // not kept
    cached = memory::CachedOnThisThread();
    memory::Free(large);
    EXPECT_EQ(memory::CachedOnThisThread(), cached);
}

TEST(Memory, BlocksMayBeFreedOnAnotherThreadAndOutliveIt) {
    std::vector<void*> blocks;
    for (int i = 0; i < 500; ++i) blocks.push_back(memory::Allocate(static_cast<std::size_t>(i)));
    std::size_t keptThere = 0;
    std::thread other([&] {
        for (void* b : blocks) memory::Free(b);
        keptThere = memory::CachedOnThisThread();
        for (int i = 0; i < 100; ++i) blocks[i] = memory::Allocate(40);
    });
    other.join();  // its cache goes back to the system
    EXPECT_GT(keptThere, 0u);
    for (int i = 0; i < 100; ++i) {
        std::memset(blocks[i], 1, 40);
        memory::Free(blocks[i]);
    }
}

}  // namespace
