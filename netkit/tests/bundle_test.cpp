// Bundles on their own: what Take makes of one and of several messages, when a
// message can join, and how Split treats broken layouts.
#include <gtest/gtest.h>

#include <vector>

#include "bundle.h"
#include "endpoint.h"

namespace {

using netkit::Bundle;
using netkit::ID_BUNDLE;
using Bytes = std::vector<unsigned char>;

// Takes the packet the bundle built, copies its bytes and destroys it, so the caller owns what
// Take returns; an empty result means Take gave null.
Bytes Taken(Bundle& b) {
    ENetPacket* p = b.Take();
    if (p == nullptr) return {};
    Bytes bytes(p->data, p->data + p->dataLength);
    enet_packet_destroy(p);
    return bytes;
}

// Collects each message Split hands to the callback, in order; whole, when given, receives Split's
// result.
std::vector<Bytes> Parts(const Bytes& bundle, bool* whole = nullptr) {
    std::vector<Bytes> parts;
    bool ok = Bundle::Split(bundle.data(), bundle.size(),
                            [&](const unsigned char* d, std::size_t n) { parts.emplace_back(d, d + n); });
    if (whole != nullptr) *whole = ok;
    return parts;
}

class Bundles : public ::testing::Test {
protected:
    // Every test needs the library setup to succeed before bundles make packets.
    void SetUp() override { ASSERT_TRUE(netkit::InitializeLibraries()); }
};

TEST_F(Bundles, ALoneMessageTravelsAsItselfAndSeveralSplitBackInOrder) {
    Bundle b;
    EXPECT_EQ(b.Take(), nullptr);
    const Bytes first = {200, 1, 2, 3};
    b.Add(first.data(), first.size(), 0, 0);
    // A lone message comes back as its own bytes, with no bundle id or length, and Take leaves the
    // bundle empty.
    EXPECT_EQ(Taken(b), first);
    EXPECT_TRUE(b.Empty());

    std::vector<Bytes> sent = {{200}, Bytes(300, 201), {202, 9}};
    for (const Bytes& m : sent) b.Add(m.data(), m.size(), 4, ENET_PACKET_FLAG_UNSEQUENCED);
    Bytes bundle = Taken(b);
    // One ID_BUNDLE byte, then each message as a kLengthBytes length followed by its bytes: 1 + 3
    // * kLengthBytes + 304.
    EXPECT_EQ(bundle.size(), 1 + 3 * Bundle::kLengthBytes + 1 + 300 + 2);
    EXPECT_EQ(bundle[0], ID_BUNDLE);
    bool whole = false;
    EXPECT_EQ(Parts(bundle, &whole), sent);
    EXPECT_TRUE(whole);
}

TEST_F(Bundles, AMessageJoinsOnlyItsOwnChannelAndKindAndWhileItFits) {
    Bundle b;
    EXPECT_TRUE(b.Takes(Bundle::kMaxMessage, 3, 0));
    const Bytes m(100, 200);
    b.Add(m.data(), m.size(), 3, 0);
    // Once a message is in, only the same channel (3) and the same flags (0) may join.
    EXPECT_FALSE(b.Takes(1, 4, 0));
    EXPECT_FALSE(b.Takes(1, 3, ENET_PACKET_FLAG_UNSEQUENCED));
    // room is what kMaxBytes leaves after the id, the first message's length and its 100 bytes,
    // minus the next message's own length prefix; room fits, room + 1 does not, and filling it
    // makes a bundle of exactly kMaxBytes.
    std::size_t room = Bundle::kMaxBytes - (1 + Bundle::kLengthBytes + m.size()) - Bundle::kLengthBytes;
    EXPECT_TRUE(b.Takes(room, 3, 0));
    EXPECT_FALSE(b.Takes(room + 1, 3, 0));
    const Bytes filler(room, 201);
    b.Add(filler.data(), filler.size(), 3, 0);
    Bytes full = Taken(b);
    EXPECT_EQ(full.size(), Bundle::kMaxBytes);
    EXPECT_EQ(Parts(full), (std::vector<Bytes>{m, filler}));
}

TEST_F(Bundles, BrokenLayoutsStopAtTheFault) {
    struct Case {
        Bytes bundle;
        std::size_t taken;
        bool whole;
    } cases[] = {
        {{}, 0, false},
        {{ID_BUNDLE}, 0, true},                     // empty, harmless
        {{200, 1, 0, 200}, 0, false},               // not a bundle
        {{ID_BUNDLE, 1}, 0, false},                 // half a length
        {{ID_BUNDLE, 0, 0, 200}, 0, false},         // zero length
        {{ID_BUNDLE, 3, 0, 200, 1}, 0, false},      // runs past the end
        {{ID_BUNDLE, 0xFF, 0xFF, 200}, 0, false},   // far past the end
        {{ID_BUNDLE, 1, 0, 200, 2, 0, 201}, 1, false},  // good, then short
        {{ID_BUNDLE, 1, 0, 200, 1, 0, 201}, 2, true},
    };
    // The layouts use two length bytes, low byte first ({1, 0} is 1); Split hands out every
    // message read before a fault, so taken counts those, and whole tells whether it reached the
    // end cleanly.
    for (const Case& c : cases) {
        // whole starts opposite the expected value, so the check shows Split set it.
        bool whole = !c.whole;
        EXPECT_EQ(Parts(c.bundle, &whole).size(), c.taken) << testing::PrintToString(c.bundle);
        EXPECT_EQ(whole, c.whole) << testing::PrintToString(c.bundle);
    }
}

}  // namespace
