// The password guard on a clock driven by hand: when a hold starts, how long it
// lasts and doubles, what clears it, that other addresses never notice, and that
// its table stays within its bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netkit/netkit.h"
#include "netkit/password_guard.h"

namespace {

using netkit::GuardRule;
using netkit::PasswordGuard;

constexpr std::uint32_t A = 0x0200007F;  // 127.0.0.2
constexpr std::uint32_t B = 0x0300007F;  // 127.0.0.3
// The clock counts milliseconds, so kS turns seconds into clock units: 60 * kS is a 60 s span.
constexpr std::uint32_t kS = 1000;

enum Expect {
    kIn,    // checked and right
    kOut,   // checked and wrong
    kHeld,  // refused without being checked
};

// One Attempt, made once the manual clock reads the scenario's start plus `at`. holdStarted is the
// hold length this attempt should report, and 0 means it starts none.
struct Step {
    std::uint32_t at;  // ms after the scenario's start
    std::uint32_t address;
    bool right;
    Expect expect;
    std::uint32_t holdStarted = 0;
};

// n wrong passwords from address at `at`, the last starting a hold of holdStarted.
std::vector<Step> Wrongs(unsigned n, std::uint32_t at, std::uint32_t address = A, std::uint32_t holdStarted = 0,
                         Expect expect = kOut) {
    // All n steps share one time, and only the last carries holdStarted, since only the try that
    // reaches the limit starts a hold. Wrongs(5, 0, A, 60 * kS) gives four steps expecting 0, then
    // one expecting 60000.
    std::vector<Step> steps(n, Step{at, address, false, expect});
    if (holdStarted != 0) steps.back().holdStarted = holdStarted;
    return steps;
}

// `a` is taken by value, so calls can nest inside one another without touching any named vector.
std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Scenario {
    const char* name;
    GuardRule rule;
    std::vector<Step> steps;
};

// The scenarios that use this value-initialised rule expect five tries in a 60 s window, a first
// hold of 60 s, and doubling up to 900 s.
const GuardRule kDefault{};

// In the doubling case, the hold from 0 ends at 60 s. A wrong try then starts 120 s, ending at
// 180. The next starts 240, ending at 420, then 480, ending at 900. After that the holds are
// capped at 900, ending at 1800 and then 2700. So 2699 s is still held and 2700 s gets in.
std::vector<Scenario> Scenarios() {
    return {
        {"four wrong, then the right one gets in", kDefault, Then(Wrongs(4, 0), {{1, A, true, kIn}})},
        {"five wrong, then the right one is refused unchecked", kDefault,
         Then(Wrongs(5, 0, A, 60 * kS), {{1, A, true, kHeld}, {59 * kS, A, false, kHeld}})},
        {"the hold ends after 60 s", kDefault,
         Then(Wrongs(5, 0, A, 60 * kS), {{60 * kS - 1, A, true, kHeld}, {60 * kS, A, true, kIn}})},
        {"the window slides: five within 60 s hold, five over 60 s do not", kDefault,
         {{0, A, false, kOut},
          {15 * kS, A, false, kOut},
          {30 * kS, A, false, kOut},
          {45 * kS, A, false, kOut},
          {60 * kS, A, false, kOut},  // the first one has just left the window
          {61 * kS, A, false, kOut, 60 * kS},
          {62 * kS, A, true, kHeld}}},
        {"attempts during a hold neither count nor lengthen it", kDefault,
         Then(Wrongs(5, 0, A, 60 * kS), Then(Wrongs(20, 30 * kS, A, 0, kHeld), {{60 * kS, A, true, kIn}}))},
        {"a wrong one after a hold doubles it, up to 900 s", kDefault,
         Then(Wrongs(5, 0, A, 60 * kS), {{60 * kS, A, false, kOut, 120 * kS},
                                         {179 * kS, A, true, kHeld},
                                         {180 * kS, A, false, kOut, 240 * kS},
                                         {420 * kS, A, false, kOut, 480 * kS},
                                         {900 * kS, A, false, kOut, 900 * kS},
                                         {1800 * kS, A, false, kOut, 900 * kS},
                                         {2699 * kS, A, true, kHeld},
                                         {2700 * kS, A, true, kIn}})},
        {"900 s quiet after a hold: the next hold is 60 s again", kDefault,
         Then(Wrongs(5, 0, A, 60 * kS), Then(Wrongs(5, 960 * kS, A, 60 * kS), {{1019 * kS, A, true, kHeld}}))},
        {"a right password after a hold clears the record", kDefault,
         Then(Then(Wrongs(5, 0, A, 60 * kS), {{60 * kS, A, true, kIn}}),
              Then(Wrongs(4, 61 * kS, A), {{61 * kS, A, false, kOut, 60 * kS}}))},
        {"a right password before the hold clears the count", kDefault,
         Then(Then(Wrongs(4, 0), {{1, A, true, kIn}}), Then(Wrongs(4, 2), {{3, A, true, kIn}}))},
        {"another address is never affected", kDefault,
         Then(Wrongs(5, 0, A, 60 * kS),
              Then(Then(Wrongs(4, 1, B), {{2, B, true, kIn}, {3, A, true, kHeld}}), {{4, B, true, kIn}}))},
        {"one try: the first wrong one holds", {1, 60 * kS, 60 * kS, 900 * kS},
         {{0, A, false, kOut, 60 * kS}, {1, A, true, kHeld}}},
        {"a maximum below the hold: no doubling", {5, 60 * kS, 60 * kS, 10 * kS},
         Then(Wrongs(5, 0, A, 60 * kS), {{60 * kS, A, false, kOut, 60 * kS}})},
        {"no tries: never held", {0, 60 * kS, 60 * kS, 900 * kS}, Then(Wrongs(50, 0), {{1, A, true, kIn}})},
        {"no window: never held", {5, 0, 60 * kS, 900 * kS}, Then(Wrongs(50, 0), {{1, A, true, kIn}})},
        {"no hold: never held", {5, 60 * kS, 0, 900 * kS}, Then(Wrongs(50, 0), {{1, A, true, kIn}})},
    };
}

// Every scenario also runs across the clock's wrap.
class PasswordGuardRule : public ::testing::TestWithParam<std::uint32_t> {
protected:
    // Puts the clock back on real time so that later tests never run on the manual one.
    void TearDown() override { netkit::UseRealTime(); }
};

TEST_P(PasswordGuardRule, Scenarios) {
    // Each scenario gets a new guard, so no record carries over between scenarios.
    for (const Scenario& s : Scenarios()) {
        PasswordGuard guard(s.rule);
        std::uint32_t start = GetParam();
        netkit::SetManualTime(start);
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            const Step& step = s.steps[i];
            // The addition wraps modulo 2^32. With the second parameter, the same expectations
            // must hold when the clock rolls over partway through a scenario.
            netkit::SetManualTime(start + step.at);
            bool checked = false;
            // The checker only records that it ran and returns the step's answer. A held attempt
            // must not call it.
            PasswordGuard::Outcome o = guard.Attempt(step.address, [&] {
                checked = true;
                return step.right;
            });
            std::string where = std::string(s.name) + ", step " + std::to_string(i);
            EXPECT_EQ(o.right, step.expect == kIn) << where;
            EXPECT_EQ(checked, step.expect != kHeld) << where;
            // This is compared on every step, so every step that starts no hold has to report 0.
            EXPECT_EQ(o.holdStartedMs, step.holdStarted) << where;
        }
    }
}

// With the second start, the clock wraps 100 s in, which falls inside the longer scenarios' holds
// and windows.
INSTANTIATE_TEST_SUITE_P(PasswordGuard, PasswordGuardRule, ::testing::Values(1000u, 0xFFFFFFFFu - 100 * kS));

class PasswordGuardTable : public ::testing::Test {
protected:
    // Every table test starts its clock at 5000 ms.
    void SetUp() override { netkit::SetManualTime(5000); }
    void TearDown() override { netkit::UseRealTime(); }
    // Makes n wrong attempts from one address and ignores their outcomes.
    static void Wrong(PasswordGuard& guard, std::uint32_t address, unsigned n = 1) {
        for (unsigned i = 0; i < n; ++i) guard.Attempt(address, [] { return false; });
    }
};

TEST_F(PasswordGuardTable, AFloodOfAddressesStaysWithinTheBoundAndHoldsOutlastIt) {
    // The second argument bounds how many address records the guard keeps, as the EXPECT_LE below
    // checks.
    PasswordGuard guard(GuardRule{}, 8);
    Wrong(guard, A, 5);
    ASSERT_TRUE(guard.IsHeld(A));
    // A thousand distinct addresses, each with one wrong try, push the table far past its bound of
    // 8.
    for (std::uint32_t i = 0; i < 1000; ++i) Wrong(guard, 0x0A000000u + i);
    EXPECT_LE(guard.Tracked(), 8u);
    EXPECT_TRUE(guard.IsHeld(A)) << "a record that holds is the last to go";

    // Once their window has passed, the idle records go at the next attempt.
    netkit::AdvanceManualTime(60 * kS);
    Wrong(guard, B);
    EXPECT_EQ(guard.Tracked(), 2u) << "the one just out of its hold, and the newcomer";
    // After a further 960 s, A's record has stayed quiet long enough to be dropped, leaving only
    // B.
    netkit::AdvanceManualTime(960 * kS);
    Wrong(guard, B);
    EXPECT_EQ(guard.Tracked(), 1u);
    EXPECT_FALSE(guard.IsHeld(A));
}

// With room for two, A's hold started 10 ms before B's and so ends first. A is therefore the
// record given up for the third address.
TEST_F(PasswordGuardTable, ATableFullOfHoldsGivesUpTheOneThatEndsFirst) {
    PasswordGuard guard(GuardRule{}, 2);
    Wrong(guard, A, 5);
    netkit::AdvanceManualTime(10);
    Wrong(guard, B, 5);
    Wrong(guard, 0x0400007F);
    EXPECT_EQ(guard.Tracked(), 2u);
    EXPECT_FALSE(guard.IsHeld(A));
    EXPECT_TRUE(guard.IsHeld(B));
}

TEST_F(PasswordGuardTable, ANewRuleStartsEveryRecordAfresh) {
    PasswordGuard guard;
    Wrong(guard, A, 5);
    ASSERT_TRUE(guard.IsHeld(A));
    // Changing the rule drops every record, so A stops being held and nothing is tracked. The new
    // rule's three tries then hold again.
    guard.SetRule({3, 10 * kS, 20 * kS, 100 * kS});
    EXPECT_FALSE(guard.IsHeld(A));
    EXPECT_EQ(guard.Tracked(), 0u);
    Wrong(guard, A, 3);
    EXPECT_TRUE(guard.IsHeld(A));

    // Values beyond the limits are clamped: tries to kMaxTries, and the window and maximum hold to
    // kMaxSpanMs.
    guard.SetRule({1000, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
    GuardRule r = guard.Rule();
    EXPECT_EQ(r.tries, PasswordGuard::kMaxTries);
    EXPECT_EQ(r.windowMs, PasswordGuard::kMaxSpanMs);
    EXPECT_EQ(r.holdMaxMs, PasswordGuard::kMaxSpanMs);
}

}  // namespace
