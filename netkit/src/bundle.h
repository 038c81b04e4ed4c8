// Bundles: a server endpoint's unreliable messages for one peer in one round
// travel as one ENet packet, so ENet handles one command per peer per round
// instead of one per message. Layout in docs/netkit-protocol.md, section 3.1.
#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace netkit {

inline constexpr unsigned char ID_BUNDLE = 25;

class Bundle {
public:
    // The whole bundle stays within one datagram, so ENet never splits it.
    static constexpr std::size_t kMaxBytes = 1200;
    static constexpr std::size_t kLengthBytes = 2;
    // The largest message a bundle takes; larger ones travel alone.
    static constexpr std::size_t kMaxMessage = kMaxBytes - 1 - kLengthBytes;

    bool Empty() const { return count_ == 0; }
    // True when a message of this length, channel and kind can join.
    bool Takes(std::size_t length, int channel, enet_uint32 flags) const {
        return Empty() || (channel == channel_ && flags == flags_ && size_ + kLengthBytes + length <= kMaxBytes);
    }
    int Channel() const { return channel_; }
    // Length at most kMaxMessage, and Takes() said yes.
    void Add(const unsigned char* data, std::size_t length, int channel, enet_uint32 flags) {
        if (count_ == 0) {
            bytes_[0] = ID_BUNDLE;
            size_ = 1;
            channel_ = channel;
            flags_ = flags;
        }
        bytes_[size_] = static_cast<unsigned char>(length & 0xFF);
        bytes_[size_ + 1] = static_cast<unsigned char>(length >> 8);
        std::memcpy(bytes_ + size_ + kLengthBytes, data, length);
        size_ += kLengthBytes + length;
        ++count_;
    }
    // What was added as one ENet packet (a lone message as itself), then empty
    // again; null when empty or out of memory.
    ENetPacket* Take();

    // Hands each message of a received bundle to take(data, length) in order;
    // false, after the messages before the fault, when the layout is broken.
    template <typename F>
    static bool Split(const unsigned char* data, std::size_t length, F&& take) {
        if (length == 0 || data[0] != ID_BUNDLE) return false;
        std::size_t at = 1;
        while (at < length) {
            if (length - at < kLengthBytes) return false;
            std::size_t part = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
            at += kLengthBytes;
            if (part == 0 || part > length - at) return false;
            take(data + at, part);
            at += part;
        }
        return true;
    }

private:
    unsigned char bytes_[kMaxBytes];
    std::size_t size_ = 1;
    unsigned count_ = 0;
    int channel_ = 0;
    enet_uint32 flags_ = 0;
};

}  // namespace netkit
