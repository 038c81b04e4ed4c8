// The RPC handler table and the RPC wire form.
#include "rpc_table.h"

#include <cstring>

namespace netkit {

// The handler is moved into a shared entry before the lock is taken; registering an existing name
// replaces its entry, while a caller already holding the old one from Find keeps it alive.
bool RpcTable::Register(const char* name, RPCFunction handler) {
    if (!ValidRpcName(name) || !handler) return false;
    auto entry = std::make_shared<const RPCFunction>(std::move(handler));
    std::lock_guard lock(mutex_);
    handlers_[name] = std::move(entry);
    return true;
}

bool RpcTable::Unregister(const char* name) {
    if (!ValidRpcName(name)) return false;
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(std::string_view(name));
    if (it == handlers_.end()) return false;
    handlers_.erase(it);
    return true;
}

// The transparent Hash and std::equal_to<> let a string_view be looked up without building a
// std::string.
std::shared_ptr<const RPCFunction> RpcTable::Find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : it->second;
}

bool ValidRpcName(const char* name) {
    if (name == nullptr) return false;
    // strnlen stops at 256, so a longer name reports 256 and fails without being read further.
    std::size_t n = strnlen(name, 256);
    return n >= 1 && n <= 255;
}

std::size_t RpcWireSize(std::size_t nameLength, std::size_t bitLength) {
    // Example: name "ping" (4 bytes) and 9 bits gives 2 + 4 + 4 + 2 = 12 bytes.
    return 2 + nameLength + 4 + (bitLength + 7) / 8;
}

void EncodeRpc(unsigned char* out, std::string_view name, const unsigned char* payload, std::size_t bitLength) {
    out[0] = ID_RPC;
    out[1] = static_cast<unsigned char>(name.size());
    std::memcpy(out + 2, name.data(), name.size());
    unsigned char* p = out + 2 + name.size();
    auto bits = static_cast<std::uint32_t>(bitLength);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
    if (bitLength != 0) std::memcpy(p + 4, payload, (bitLength + 7) / 8);
}

bool DecodeRpc(const unsigned char* data, std::size_t length, RpcView& out) {
    // Six is the fixed part (id, name length, four bit-length bytes); an empty name is refused, as
    // ValidRpcName does.
    if (length < 6 || data[0] != ID_RPC || data[1] == 0) return false;
    std::size_t nameLength = data[1];
    if (length < 6 + nameLength) return false;
    const unsigned char* p = data + 2 + nameLength;
    std::uint32_t bits = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    // The payload must be exactly the bytes the bit length needs.
    if (bits > 0x7FFFFFFFu || length - (6 + nameLength) != (static_cast<std::size_t>(bits) + 7) / 8) return false;
    // The view points into data, so it is valid only while that buffer lives.
    out.name = std::string_view(reinterpret_cast<const char*>(data + 2), nameLength);
    out.payload = p + 4;
    out.bitLength = bits;
    return true;
}

}  // namespace netkit
