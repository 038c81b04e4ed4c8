// Remote procedure calls: the table of handlers by exact name, and the wire
// form {24, name length, name, bit length u32 LE, payload bytes}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "netkit/netkit.h"

namespace netkit {

class RpcTable {
public:
    bool Register(const char* name, RPCFunction handler);
    bool Unregister(const char* name);
    // Shared so a handler may unregister itself, or be replaced, while it runs.
    std::shared_ptr<const RPCFunction> Find(std::string_view name) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const RPCFunction>, Hash, std::equal_to<>> handlers_;
};

// A valid RPC name: 1 to 255 bytes.
bool ValidRpcName(const char* name);
// Bytes of the wire form for a name of nameLength bytes and bitLength bits.
std::size_t RpcWireSize(std::size_t nameLength, std::size_t bitLength);
// Writes the wire form to out, which holds RpcWireSize bytes.
void EncodeRpc(unsigned char* out, std::string_view name, const unsigned char* payload, std::size_t bitLength);

struct RpcView {
    std::string_view name;
    const unsigned char* payload = nullptr;
    std::uint32_t bitLength = 0;
};
// Checks every length against the message; false for anything malformed.
bool DecodeRpc(const unsigned char* data, std::size_t length, RpcView& out);

}  // namespace netkit
