// The client endpoint: connecting, answering the server's challenge, turning
// refusals into events, and sending to the server.
#include <sodium.h>

#include <chrono>
#include <string>
#include <vector>

#include "bundle.h"
#include "endpoint.h"
#include "handshake.h"

namespace netkit {

// Client connection state machine over the shared Endpoint. Idle moves to Connecting when the
// connect is sent, then to Answered when the MAC reply is sent, then to Connected once the
// acceptance is decoded. A disconnect, or the server's ban reply before acceptance, returns it to
// Idle. Public entry points take mutex_; the ENet callbacks run inside Receive's pump, which
// already holds it.
struct Client::Impl final : Endpoint {
    using Endpoint::host_;
    using Endpoint::mutex_;

    enum class State { Idle, Connecting, Answered, Connected };
    State state = State::Idle;
    ENetPeer* peer = nullptr;
    PlayerID server;
    PlayerIndex index = 0;
    std::string password;
    // The acceptance travels on the handshake channel, so the server's first
    // messages may overtake it; they wait here until it arrives.
    std::vector<Packet*> early;
    // Set inside ENet's datagram hook and consumed by OnTurn after the pump, so the peer is not
    // reset while ENet is processing.
    bool bannedReplySeen = false;

    // Takes the lock before destroying the host and freeing queued packets.
    ~Impl() override {
        std::lock_guard lock(mutex_);
        Reset();
    }

    void DropEarly() {
        for (Packet* p : early) PacketAccess::Free(p);
        early.clear();
    }

    void ClearPassword() {
        // Zeroes the characters first, so the secret does not linger in the string's storage after
        // clear.
        sodium_memzero(password.data(), password.size());
        password.clear();
    }

    // Back to idle; the lock is held. Events already queued stay receivable.
    void EndConnection(unsigned char eventId) {
        // The event is pushed before anything is torn down, and the host stays open, so the
        // application still receives why the connection ended. Messages held for an acceptance
        // that never came are freed.
        Push(PacketAccess::Event(eventId, server, index, PacketKind::Message));
        DropEarly();
        ClearPassword();
        state = State::Idle;
        peer = nullptr;
    }

    // Unlike EndConnection, this destroys the host, which also frees every packet still waiting in
    // the inbox.
    void Reset() {
        DropEarly();
        ClearPassword();
        DestroyHost();
        state = State::Idle;
        peer = nullptr;
    }

    bool Connect(const char* hostName, unsigned short port, const char* pw, const char* localAddress,
                 unsigned short localPort) {
        std::lock_guard lock(mutex_);
        // Only allowed from Idle. Reset then destroys a host left over from a connection ended by
        // EndConnection.
        if (state != State::Idle || hostName == nullptr) return false;
        Reset();
        ENetAddress address{};
        if (enet_address_set_host(&address, hostName) != 0) return false;
        address.port = port;
        ENetAddress local{ENET_HOST_ANY, localPort};
        bool named = localAddress != nullptr && *localAddress != '\0';
        if (named && enet_address_set_host_ip(&local, localAddress) != 0) return false;
        // The socket is bound only when a local address or port is given; otherwise OpenHost
        // receives null. One peer slot is enough for a client.
        bool bound = named || localPort != 0;
        if (!OpenHost(bound ? &local : nullptr, 1)) return false;
        // ENet seeds connect ids from the host's address and the clock's second, so a
        // client back on its port at once could repeat its last one, and the server
        // would take the connect for a copy of the old connection's.
        host_->randomSeed = randombytes_random();
        peer = enet_host_connect(host_, &address, kEnetChannels, handshake::kProtocolMagic);
        // The host was opened just above, so it is destroyed again before failing.
        if (peer == nullptr) {
            Reset();
            return false;
        }
        ApplyTimeout(peer);
        server = ToPlayerID(address);
        password = pw != nullptr ? pw : "";
        state = State::Connecting;
        // Sends the connect now rather than at the next Receive.
        enet_host_flush(host_);
        return true;
    }

    // Polls in 5 ms steps for up to waitMs, destroying received packets, until ENet reports the
    // disconnect. A waitMs of 0 skips the loop. The later variant, used only when Connected, lets
    // queued outgoing packets go first. Reset at the end discards any events not yet received.
    void Disconnect(std::uint32_t waitMs, bool afterDelivery = false) {
        std::lock_guard lock(mutex_);
        if (host_ == nullptr) return;
        if (peer != nullptr && state != State::Idle) {
            if (afterDelivery && state == State::Connected)
                enet_peer_disconnect_later(peer, handshake::kNotice);
            else
                enet_peer_disconnect(peer, handshake::kNotice);
            enet_host_flush(host_);
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
            ENetEvent event;
            while (std::chrono::steady_clock::now() < until) {
                int r = ServiceOnce(event, 5);
                if (r > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                if (r > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT) break;
            }
        }
        Reset();
    }

    void OnEvent(ENetEvent& event) override {
        switch (event.type) {
        // Nothing is sent on connect, because the server sends the challenge first.
        case ENET_EVENT_TYPE_CONNECT: KeepThrottleOpen(event.peer); break;  // the server speaks first
        case ENET_EVENT_TYPE_RECEIVE: OnReceive(event.channelID, event.packet); break;
        case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event.data); break;
        case ENET_EVENT_TYPE_NONE: break;
        }
    }

    void OnReceive(enet_uint8 channel, ENetPacket* packet) {
        // Channel 0 carries the handshake; user channel n travels on ENet channel n+1. Data that
        // arrives before Answered is destroyed.
        if (channel == 0) {
            OnHandshake(packet->data, packet->dataLength);
        } else if (state == State::Connected || state == State::Answered) {
            // The received bundle is destroyed after Split. Each part is copied into its own
            // packet, and a part whose allocation fails is dropped.
            if (packet->dataLength > 0 && packet->data[0] == ID_BUNDLE) {
                // Each message gets its own packet; a broken tail is dropped.
                Bundle::Split(packet->data, packet->dataLength, [&](const unsigned char* data, std::size_t length) {
                    if (ENetPacket* part = enet_packet_create(data, length, 0)) Take(part);
                });
            } else {
                Take(packet);
                return;
            }
        }
        enet_packet_destroy(packet);
    }

    // Owns the packet from here.
    void Take(ENetPacket* packet) {
        // Empty packets and reserved IDs are dropped; RPC packets are tagged so Receive runs them
        // instead of returning them.
        Incoming kind = Classify(packet->data, packet->dataLength);
        if (kind == Incoming::Drop) {
            enet_packet_destroy(packet);
            return;
        }
        Packet* p = PacketAccess::Wrap(packet, server, index, kind == Incoming::Rpc ? PacketKind::Rpc : PacketKind::Message);
        // While still Answered, messages are held in early with an index set before acceptance.
        if (state == State::Connected) Push(p);
        else early.push_back(p);
    }

    void OnHandshake(const unsigned char* data, std::size_t length) {
        // A malformed challenge is ignored and the state stays Connecting. Otherwise the MAC of
        // the password and nonce is sent reliably on channel 0.
        if (state == State::Connecting) {
            auto challenge = handshake::DecodeChallenge(data, length);
            if (!challenge) return;
            unsigned char mac[handshake::kMacSize];
            handshake::ComputeMac(password, challenge->nonce, mac);
            unsigned char message[handshake::kResponseSize];
            handshake::EncodeResponse(mac, message);
            enet_peer_send(peer, 0, enet_packet_create(message, sizeof message, ENET_PACKET_FLAG_RELIABLE));
            state = State::Answered;
        } else if (state == State::Answered) {
            auto accepted = handshake::DecodeAccepted(data, length);
            if (!accepted) return;
            state = State::Connected;
            index = *accepted;
            ClearPassword();
            // The acceptance event is queued before the held messages, so the application sees it
            // first. Each held message gets the real index.
            Push(PacketAccess::Event(ID_CONNECTION_ACCEPTED, server, index, PacketKind::Message));
            for (Packet* p : early) {
                p->playerIndex = index;
                Push(p);
            }
            early.clear();
        }
    }

    void OnDisconnect(std::uint32_t code) {
        // A second disconnect after EndConnection is ignored. The password and full-server codes
        // win in any state. Once Connected, a nonzero code means the server disconnected and 0
        // means the link was lost; every other case is a failed attempt.
        if (state == State::Idle) return;
        unsigned char id = ID_CONNECTION_ATTEMPT_FAILED;
        if (code == handshake::kWrongPassword) id = ID_INVALID_PASSWORD;
        else if (code == handshake::kServerFull) id = ID_SERVER_FULL;
        else if (state == State::Connected) id = code != 0 ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST;
        EndConnection(id);
    }

    int OnDatagram(const ENetAddress& from, const unsigned char* data, std::size_t length) override {
        // Matches only the 2-byte ban reply from the server's address while the handshake is
        // pending. Returning 1 swallows the datagram; 0 lets ENet parse it.
        bool bannedReply = length == 2 && data[0] == ID_CONNECTION_BANNED && data[1] == 0;
        if (!bannedReply || state == State::Connected || state == State::Idle || !(ToPlayerID(from) == server))
            return 0;
        bannedReplySeen = true;  // acted on after ENet's pass, not inside it
        return 1;
    }

    void OnTurn() override {
        if (!bannedReplySeen) return;
        bannedReplySeen = false;
        if (peer != nullptr && state != State::Idle && state != State::Connected) {
            // The peer is reset without notice, because the server has already refused the
            // connection.
            enet_peer_reset(peer);
            EndConnection(ID_CONNECTION_BANNED);
        }
    }

    // Called with the lock held. A null packet from a failed allocation returns false. On a failed
    // send, the packet is destroyed only if ENet holds no reference to it.
    bool Deliver(ENetPacket* packet, int channel) {
        if (packet == nullptr) return false;
        if (state != State::Connected || enet_peer_send(peer, channel + 1, packet) != 0) {
            if (packet->referenceCount == 0) enet_packet_destroy(packet);
            return false;
        }
        return true;
    }
};

Client::Client() : impl_(std::make_unique<Impl>()) {}
// Waits for nothing: any queued events are discarded.
Client::~Client() { impl_->Disconnect(0); }

std::unique_ptr<Client> Client::Create() {
    // Returns null when ENet or libsodium fails to initialise.
    if (!InitializeLibraries()) return nullptr;
    return std::unique_ptr<Client>(new Client);
}

bool Client::Connect(const char* host, unsigned short port, const char* password, const char* localAddress,
                     unsigned short localPort) {
    return impl_->Connect(host, port, password, localAddress, localPort);
}

void Client::Disconnect(std::uint32_t waitMs) { impl_->Disconnect(waitMs); }
void Client::DisconnectAfterDelivery(std::uint32_t waitMs) { impl_->Disconnect(waitMs, true); }

bool Client::IsConnected() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->state == Impl::State::Connected;
}

PlayerIndex Client::GetIndex() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->index;
}

PlayerID Client::GetServerID() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->server;
}

// Returns -1 unless Connected; otherwise ENet's last round-trip time in milliseconds.
int Client::GetLastPing() const {
    std::lock_guard lock(impl_->mutex_);
    if (impl_->state != Impl::State::Connected) return -1;
    return static_cast<int>(impl_->peer->lastRoundTripTime);
}

Packet* Client::Receive() { return impl_->Receive(); }
void Client::DeallocatePacket(Packet* packet) { impl_->Deallocate(packet); }

bool Client::RegisterAsRemoteProcedureCall(const char* name, RPCFunction handler) {
    return impl_->Rpcs().Register(name, std::move(handler));
}

bool Client::UnregisterAsRemoteProcedureCall(const char* name) { return impl_->Rpcs().Unregister(name); }

bool Client::Send(const BitStream& message, PacketPriority priority, PacketReliability reliability, int channel) {
    return Send(message.GetData(), message.GetNumberOfBytesUsed(), priority, reliability, channel);
}

bool Client::Send(const unsigned char* data, std::size_t length, PacketPriority priority,
                  PacketReliability reliability, int channel) {
    // Null or empty data and an out-of-range priority, reliability or channel are refused before
    // the lock is taken.
    if (data == nullptr || length == 0 || !ValidSendClass(priority, reliability, channel)) return false;
    std::lock_guard lock(impl_->mutex_);
    return impl_->Deliver(NewEnetPacket(data, length, reliability), channel);
}

bool Client::RPC(const char* name, const BitStream& parameters, PacketPriority priority,
                 PacketReliability reliability, int channel) {
    if (!ValidRpcName(name) || !ValidSendClass(priority, reliability, channel)) return false;
    std::lock_guard lock(impl_->mutex_);
    return impl_->Deliver(NewRpcPacket(name, parameters, reliability), channel);
}

void Client::SetTimeoutTime(std::uint32_t ms) { impl_->SetTimeout(ms); }
void Client::SetIncomingLoss(double share, std::uint32_t seed) { impl_->SetLoss(share, seed); }

}  // namespace netkit
