#include "bundle.h"

#include <cstring>

namespace netkit {

void Bundle::Add(const unsigned char* data, std::size_t length, int channel, enet_uint32 flags) {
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

ENetPacket* Bundle::Take() {
    if (count_ == 0) return nullptr;
    constexpr std::size_t kFirst = 1 + kLengthBytes;
    ENetPacket* packet = count_ == 1 ? enet_packet_create(bytes_ + kFirst, size_ - kFirst, flags_)
                                     : enet_packet_create(bytes_, size_, flags_);
    count_ = 0;
    size_ = 1;
    return packet;
}

}  // namespace netkit
