#include "bundle.h"

namespace netkit {

ENetPacket* Bundle::Take() {
    if (count_ == 0) return nullptr;
    constexpr std::size_t kFirst = 1 + kLengthBytes;
    // Take turns the bundle into one ENet packet, dropping the ID byte and 2-byte length when only
    // one message was added, then empties it for reuse.
    ENetPacket* packet = count_ == 1 ? enet_packet_create(bytes_ + kFirst, size_ - kFirst, flags_)
                                     : enet_packet_create(bytes_, size_, flags_);
    count_ = 0;
    size_ = 1;
    return packet;
}

}  // namespace netkit
