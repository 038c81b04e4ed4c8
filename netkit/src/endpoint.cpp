// The shared endpoint: Receive's loop over the ENet host, packets, the mapping
// of reliabilities and channels onto ENet, and the datagram hook.
#include "endpoint.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "memory.h"
#include "send_batch.h"

namespace netkit {
namespace {

// The endpoint whose host is being serviced on this thread: ENet's datagram
// hook carries no user pointer.
thread_local Endpoint* servicing = nullptr;

// Bounds one round of socket work so a flood cannot keep Receive forever.
constexpr int kMaxEventsPerPump = 4096;
constexpr std::size_t kMaxMessageSize = 1024 * 1024;

}  // namespace

Packet* PacketAccess::Wrap(ENetPacket* carrier, PlayerID from, PlayerIndex index, PacketKind kind) {
    auto* p = new Packet;
    p->playerId = from;
    p->playerIndex = index;
    p->length = static_cast<unsigned int>(carrier->dataLength);
    p->bitSize = p->length * 8;
    p->data = carrier->data;
    p->carrier_ = carrier;
    p->kind_ = static_cast<unsigned char>(kind);
    return p;
}

Packet* PacketAccess::Event(unsigned char id, PlayerID from, PlayerIndex index, PacketKind kind) {
    auto* p = new Packet;
    p->playerId = from;
    p->playerIndex = index;
    p->event_[0] = id;
    p->data = p->event_;
    p->length = 1;
    p->bitSize = 8;
    p->kind_ = static_cast<unsigned char>(kind);
    return p;
}

void PacketAccess::Free(Packet* packet) {
    if (packet == nullptr) return;
    if (packet->carrier_ != nullptr) enet_packet_destroy(static_cast<ENetPacket*>(packet->carrier_));
    delete packet;
}

bool IsEnetConnect(const unsigned char* data, std::size_t length) {
    if (length < 2) return false;
    std::size_t offset = (data[0] & 0x80) ? 4 : 2;
    return length > offset && (data[offset] & 0x0F) == ENET_PROTOCOL_COMMAND_CONNECT;
}

Incoming Classify(const unsigned char* data, std::size_t length) {
    if (length == 0) return Incoming::Drop;
    if (data[0] >= ID_FIRST_USER_MESSAGE) return Incoming::Message;
    if (data[0] == ID_TIMESTAMP) return length > 5 && data[5] >= ID_FIRST_USER_MESSAGE ? Incoming::Message : Incoming::Drop;
    if (data[0] == ID_RPC) return Incoming::Rpc;
    return Incoming::Drop;
}

bool InitializeLibraries() {
    static const bool ok = [] {
        ENetCallbacks callbacks{};
        callbacks.malloc = &memory::Allocate;
        callbacks.free = &memory::Free;
        return enet_initialize_with_callbacks(ENET_VERSION, &callbacks) == 0 && sodium_init() >= 0;
    }();
    return ok;
}

bool ValidSendClass(PacketPriority priority, PacketReliability reliability, int channel) {
    return priority >= SYSTEM_PRIORITY && priority <= LOW_PRIORITY && reliability >= UNRELIABLE &&
           reliability <= RELIABLE_SEQUENCED && channel >= 0 && channel < kOrderingChannels;
}

// Unreliable: unsequenced; unreliable sequenced: ENet's plain unreliable,
// which drops what arrives after a newer one; every reliable class: ENet's
// reliable, ordered within its channel, split and rejoined above the MTU.
enet_uint32 EnetFlags(PacketReliability reliability) {
    if (reliability == UNRELIABLE) return ENET_PACKET_FLAG_UNSEQUENCED;
    if (reliability == UNRELIABLE_SEQUENCED) return 0;
    return ENET_PACKET_FLAG_RELIABLE;
}

ENetPacket* NewEnetPacket(const void* data, std::size_t length, PacketReliability reliability) {
    return enet_packet_create(data, length, EnetFlags(reliability));
}

ENetPacket* NewRpcPacket(const char* name, const BitStream& parameters, PacketReliability reliability) {
    std::size_t nameLength = std::strlen(name);
    std::size_t bits = parameters.GetNumberOfBitsUsed();
    ENetPacket* packet = NewEnetPacket(nullptr, RpcWireSize(nameLength, bits), reliability);
    if (packet != nullptr) EncodeRpc(packet->data, std::string_view(name, nameLength), parameters.GetData(), bits);
    return packet;
}

void Endpoint::SetTimeout(std::uint32_t ms) {
    std::lock_guard lock(mutex_);
    timeoutMs_ = ms;
    if (host_ == nullptr) return;
    for (std::size_t i = 0; i < host_->peerCount; ++i) ApplyTimeout(&host_->peers[i]);
}

void Endpoint::ApplyTimeout(ENetPeer* peer) const {
    if (timeoutMs_ != 0) enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, timeoutMs_, timeoutMs_);
}

// ENet's throttle drops unreliable messages when round trips vary, which on a
// busy host they do all the time: unreliable here means lost by the network
// only, so the throttle never goes down.
void Endpoint::KeepThrottleOpen(ENetPeer* peer) { peer->packetThrottleDeceleration = 0; }

void Endpoint::SetLoss(double share, std::uint32_t seed) {
    std::lock_guard lock(mutex_);
    lossShare_ = std::clamp(share, 0.0, 1.0);
    lossState_ = 0x9E3779B97F4A7C15ull ^ seed;
}

bool Endpoint::LoseThisDatagram() {
    if (lossShare_ <= 0.0) return false;
    // xorshift64*: deterministic per seed, so a failing run can be repeated.
    lossState_ ^= lossState_ >> 12;
    lossState_ ^= lossState_ << 25;
    lossState_ ^= lossState_ >> 27;
    std::uint64_t r = lossState_ * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(r >> 11) / 9007199254740992.0 < lossShare_;
}

bool Endpoint::OpenHost(const ENetAddress* address, std::size_t peerCount) {
    host_ = enet_host_create(address, peerCount, kEnetChannels, 0, 0);
    if (host_ == nullptr) return false;
    host_->intercept = &Endpoint::Intercept;
    // ENet's defaults let one peer make the host buffer 32 MB per message.
    host_->maximumPacketSize = kMaxMessageSize;
    host_->maximumWaitingData = 4 * kMaxMessageSize;
    return true;
}

void Endpoint::DestroyHost() {
    for (Packet* p : inbox_) PacketAccess::Free(p);
    inbox_.clear();
    handingOut_ = false;
    ring_.Clear();  // its datagrams came from this host's socket
    if (host_ != nullptr) enet_host_destroy(host_);
    host_ = nullptr;
}

int Endpoint::ServiceOnce(ENetEvent& event, std::uint32_t timeoutMs) {
    Endpoint* outer = servicing;
    servicing = this;
    ReceiveBatch reading(host_->socket, ring_);
    int r = enet_host_service(host_, &event, timeoutMs);
    servicing = outer;
    return r;
}

int Endpoint::Intercept(ENetHost* host, ENetEvent*) {
    Endpoint* self = servicing;
    if (self == nullptr || self->host_ != host) return 0;
    if (self->LoseThisDatagram()) return 1;
    return self->OnDatagram(host->receivedAddress, host->receivedData, host->receivedDataLength);
}

void Endpoint::Pump() {
    ENetEvent event;
    ring_.BeginRound();
    for (int i = 0; i < kMaxEventsPerPump && ServiceOnce(event, 0) > 0; ++i) OnEvent(event);
    ring_.EndRound();
    OnTurn();
}

Packet* Endpoint::Receive() {
    for (;;) {
        Packet* next = nullptr;
        bool pumped = false;
        {
            std::lock_guard lock(mutex_);
            if (host_ == nullptr) return nullptr;
            SendBatch batch(host_->socket);
            if (inbox_.empty() && !handingOut_) {
                Pump();
                pumped = true;
            }
            if (!inbox_.empty()) {
                next = inbox_.front();
                inbox_.pop_front();
                OnHandOut(next);
                handingOut_ = true;
            } else {
                // What arrived meanwhile waits for the next call, so that what
                // the handlers sent leaves now, in one datagram per peer.
                BeforeFlush();
                enet_host_flush(host_);
                handingOut_ = false;
            }
        }
        if (pumped) AfterPump();
        if (next == nullptr || PacketAccess::Kind(next) != PacketKind::Rpc) return next;
        RunRpc(next);
        PacketAccess::Free(next);
    }
}

void Endpoint::RunRpc(Packet* packet) {
    RpcView call;
    if (!DecodeRpc(packet->data, packet->length, call)) return;
    auto handler = rpcs_.Find(call.name);
    if (!handler) return;
    char name[256];
    std::memcpy(name, call.name.data(), call.name.size());
    name[call.name.size()] = '\0';
    RPCParameters parameters;
    parameters.input = call.payload;
    parameters.numberOfBitsOfData = static_cast<std::int32_t>(call.bitLength);
    parameters.sender = packet->playerId;
    parameters.senderIndex = packet->playerIndex;
    parameters.functionName = name;
    (*handler)(&parameters);
}

}  // namespace netkit
