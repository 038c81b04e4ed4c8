// The network clock: 32-bit milliseconds from process start, which tests may
// take over by hand.
#include <atomic>
#include <chrono>

#include "netkit/netkit.h"

namespace netkit {
namespace {

const auto processStart = std::chrono::steady_clock::now();
std::atomic<bool> manual{false};
std::atomic<std::uint32_t> manualNow{0};

}  // namespace

std::uint32_t GetTime() {
    if (manual.load(std::memory_order_acquire)) return manualNow.load(std::memory_order_relaxed);
    auto elapsed = std::chrono::steady_clock::now() - processStart;
    // Wraps after 49 days, which unsigned differences tolerate.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SetManualTime(std::uint32_t ms) {
    manualNow.store(ms, std::memory_order_relaxed);
    manual.store(true, std::memory_order_release);
}

void AdvanceManualTime(std::uint32_t ms) { manualNow.fetch_add(ms, std::memory_order_relaxed); }

void UseRealTime() { manual.store(false, std::memory_order_release); }

}  // namespace netkit
