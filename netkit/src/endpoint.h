// What the server and client endpoints share: the ENet host under one lock,
// the inbox that Receive drains, sends mapped onto ENet, and RPC dispatch.
#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "netkit/netkit.h"
#include "receive_batch.h"
#include "rpc_table.h"

namespace netkit {

// Admission marks the connection event whose hand-out opens a connection to
// sends; Release the one whose hand-out frees a connection index.
enum class PacketKind : unsigned char { Message, Rpc, Admission, Release };

struct PacketAccess {
    // A packet over an ENet packet's bytes, which it then owns.
    static Packet* Wrap(ENetPacket* carrier, PlayerID from, PlayerIndex index, PacketKind kind);
    // A one-byte kit event.
    static Packet* Event(unsigned char id, PlayerID from, PlayerIndex index, PacketKind kind);
    static void Free(Packet* packet);
    static PacketKind Kind(const Packet* packet) { return static_cast<PacketKind>(packet->kind_); }
};

// How a message from a peer is taken: kit ids are not the peer's to send.
enum class Incoming { Drop, Rpc, Message };
Incoming Classify(const unsigned char* data, std::size_t length);
// Whether a raw datagram's first command is ENet's connect (header: peer id with
// flags, the sent time when flagged; then the command byte, low 4 bits).
bool IsEnetConnect(const unsigned char* data, std::size_t length);

// ENet and libsodium, once per process; false when either fails.
bool InitializeLibraries();

inline PlayerID ToPlayerID(const ENetAddress& a) { return PlayerID{a.host, a.port}; }

// Kit channel c travels on ENet channel c + 1; channel 0 carries the handshake.
inline constexpr std::size_t kEnetChannels = 1 + kOrderingChannels;
bool ValidSendClass(PacketPriority priority, PacketReliability reliability, int channel);
// ENet's packet flags for a reliability.
enet_uint32 EnetFlags(PacketReliability reliability);
inline bool IsUnreliable(PacketReliability r) { return r == UNRELIABLE || r == UNRELIABLE_SEQUENCED; }
// An ENet packet of length bytes (copied from data unless it is null).
ENetPacket* NewEnetPacket(const void* data, std::size_t length, PacketReliability reliability);
// The ENet packet of an RPC call.
ENetPacket* NewRpcPacket(const char* name, const BitStream& parameters, PacketReliability reliability);

class Endpoint {
public:
    virtual ~Endpoint() = default;

    Packet* Receive();
    void Deallocate(Packet* packet) { PacketAccess::Free(packet); }
    RpcTable& Rpcs() { return rpcs_; }
    void SetTimeout(std::uint32_t ms);
    void SetLoss(double share, std::uint32_t seed);

protected:
    // The rest runs with mutex_ held unless it says otherwise.
    bool OpenHost(const ENetAddress* address, std::size_t peerCount);
    // Destroys the host and drops every message not yet handed out.
    void DestroyHost();
    // One pass of ENet's service loop with this endpoint's datagram hook armed.
    int ServiceOnce(ENetEvent& event, std::uint32_t timeoutMs);
    void ApplyTimeout(ENetPeer* peer) const;
    // Once ENet reports a peer connected (the connect exchange carries the
    // throttle settings and both sides check them).
    static void KeepThrottleOpen(ENetPeer* peer);
    void Push(Packet* packet) { inbox_.push_back(packet); }

    virtual void OnEvent(ENetEvent& event) = 0;
    // Every datagram the socket receives; return 1 to drop it.
    virtual int OnDatagram(const ENetAddress& from, const unsigned char* data, std::size_t length) = 0;
    virtual void OnHandOut(Packet*) {}
    virtual void OnTurn() {}
    // Just before what is queued leaves at the end of a round.
    virtual void BeforeFlush() {}
    // Called without the lock after each round of socket work.
    virtual void AfterPump() {}

    mutable std::mutex mutex_;
    ENetHost* host_ = nullptr;

private:
    void Pump();
    void RunRpc(Packet* packet);
    bool LoseThisDatagram();
    static int Intercept(ENetHost* host, ENetEvent* event);

    std::deque<Packet*> inbox_;
    ReceiveRing ring_;
    // Set while Receive hands out what one round of socket work brought in;
    // the round's sends leave together once it is all handed out.
    bool handingOut_ = false;
    RpcTable rpcs_;
    std::uint32_t timeoutMs_ = 0;
    double lossShare_ = 0.0;
    std::uint64_t lossState_ = 0;
};

}  // namespace netkit
