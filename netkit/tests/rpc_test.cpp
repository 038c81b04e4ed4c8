// The RPC message layout: what decodes, and every malformed header refused without a read
// past the message (each message sits in a buffer of exactly its length).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "netkit/netkit.h"
#include "rpc_table.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Encoded(const std::string& name, const Bytes& payload, std::size_t bits)
{
    Bytes out(netkit::RpcWireSize(name.size(), bits));
    netkit::EncodeRpc(out.data(), name, payload.data(), bits);
    return out;
}

TEST(RpcLayout, RoundTrip)
{
    Bytes message = Encoded("Chat", {0xAB, 0x01}, 9);
    netkit::RpcView view;
    ASSERT_TRUE(netkit::DecodeRpc(message.data(), message.size(), view));
    EXPECT_EQ(view.name, "Chat");
    EXPECT_EQ(view.bitLength, 9u);
    EXPECT_EQ(view.payload[0], 0xAB);
    EXPECT_EQ(view.payload[1], 0x01);
}

TEST(RpcLayout, MalformedHeadersAreRefused)
{
    const Bytes good = Encoded("Chat", {0xAB, 0x01}, 9);
    auto with = [&](std::size_t at, unsigned char value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes message;
    } cases[] = {
        {"shorter than a header", Bytes(good.begin(), good.begin() + 5)},
        {"not an RPC", with(0, static_cast<unsigned char>(netkit::ID_RPC + 1))},
        {"empty name", with(1, 0)},
        // The name would run past the message: its length byte is checked before the bit
        // length behind the name is read.
        {"name longer than the message", with(1, 200)},
        {"name ends inside the bit length", with(1, static_cast<unsigned char>(good.size() - 4))},
        {"payload one byte short", Bytes(good.begin(), good.end() - 1)},
        {"payload one byte long", [&] { Bytes b = good; b.push_back(0); return b; }()},
        {"bit length over 2^31", with(2 + 4 + 3, 0x80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes exact(c.message); // exactly its length, so a read past it is reported
        exact.shrink_to_fit();
        netkit::RpcView view;
        EXPECT_FALSE(netkit::DecodeRpc(exact.data(), exact.size(), view));
    }
}

} // namespace
