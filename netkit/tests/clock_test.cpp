// The network clock: real time moves forward, manual time moves only by hand.
#include <gtest/gtest.h>

#include "netkit/netkit.h"

namespace {

TEST(Clock, ManualTimeMovesOnlyByHandAndWrapsLikeTheRealOne) {
    netkit::SetManualTime(0xFFFFFFF0u);
    EXPECT_EQ(netkit::GetTime(), 0xFFFFFFF0u);
    netkit::AdvanceManualTime(0x20);
    std::uint32_t now = netkit::GetTime();
    EXPECT_EQ(now, 0x10u);
    EXPECT_EQ(now - 0xFFFFFFF0u, 0x20u);  // intervals survive the wrap
    netkit::UseRealTime();
    std::uint32_t a = netkit::GetTime();
    std::uint32_t b = netkit::GetTime();
    EXPECT_LT(b - a, 0x80000000u);  // never runs backwards
}

}  // namespace
