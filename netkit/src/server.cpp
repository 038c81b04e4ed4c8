// The server endpoint: connection indexes, the handshake's server side, the
// recipients rule, closing connections, and the datagram hooks with the ban test.
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "address_index.h"
#include "banlist.h"
#include "bundle.h"
#include "endpoint.h"
#include "handshake.h"
#include "netkit/password_guard.h"

namespace netkit {
namespace {

using SteadyClock = std::chrono::steady_clock;

// On the network clock: a peer that has not answered the challenge by then is
// sent away; one whose ENet connect has not completed by then (it never
// acknowledged) is dropped without a word.
constexpr std::uint32_t kHandshakeMs = 2000;
// The deadlines are checked in every round that brought a connect, else this often.
constexpr std::uint32_t kDeadlineScanMs = 500;
// Room beyond the connection indexes for peers short of acceptance: a burst of
// one connect from each of hundreds of addresses, and the burst before it, still
// leave room for newcomers. A peer is some 3 KB while it holds its channels.
constexpr std::size_t kSparePeers = 512;
// Connections from one address that may be short of acceptance at once.
constexpr unsigned kDefaultHalfOpenPerAddress = 4;

bool HalfOpen(const ENetPeer& peer) {
    switch (peer.state) {
    case ENET_PEER_STATE_CONNECTING:
    case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
    case ENET_PEER_STATE_CONNECTION_PENDING:
    case ENET_PEER_STATE_CONNECTION_SUCCEEDED: return true;
    default: return false;
    }
}
constexpr std::size_t kMaxPeers = 4000;
// ENet's session numbers, in the datagram header's two bits.
constexpr unsigned kSessionMask = ENET_PROTOCOL_HEADER_SESSION_MASK >> ENET_PROTOCOL_HEADER_SESSION_SHIFT;

// Held: connected while admissions are held, its challenge not yet sent. Admitted:
// past the handshake, its 18 event not yet handed out; nothing is sent to it
// before, so the server never reaches a connection it has not heard of.
struct Connection {
    enum class State { Held, Challenged, Admitted, Accepted, Closing, Refused };
    State state = State::Challenged;
    ENetPeer* peer = nullptr;
    PlayerID id;
    int index = -1;
    handshake::Challenge challenge;
    std::uint32_t challengedAt = 0;  // network clock
    Bundle bundle;
    bool listed = false;  // in Impl::bundled

    // Still in the handshake: a place short of acceptance that may yet pass.
    bool Handshaking() const { return state == State::Held || state == State::Challenged; }
};

// An index stays Releasing from the peer's departure until Receive has handed
// out its disconnection event, so the server never sees it reused early. The one
// exception is a newcomer that replaces the connection of its own address and
// port: it may take that index at once, its 18 event queued after the 21.
struct Slot {
    enum class State { Free, Used, Releasing };
    State state = State::Free;
    PlayerID id;
    Connection* connection = nullptr;
    unsigned pending = 0;  // its connection events not yet handed out
};

// When a connect attempt was first seen. ENet hands a freed peer to the next
// newcomer, often before a scan has seen it free, so a mark holds only for the
// attempt it was made for: the same address, port and ENet connect id.
struct ConnectMark {
    enet_uint32 host = 0;
    enet_uint16 port = 0;
    enet_uint32 connectID = 0;
    std::uint32_t seenAt = 0;  // network clock
    bool set = false;

    bool Holds(const ENetPeer& peer) const {
        return set && peer.address.host == host && peer.address.port == port && peer.connectID == connectID;
    }
    static ConnectMark Of(const ENetPeer& peer, std::uint32_t now) {
        return {peer.address.host, peer.address.port, peer.connectID, now, true};
    }
};

std::uint64_t AddressKey(const ENetAddress& a) { return (static_cast<std::uint64_t>(a.host) << 16) | a.port; }
std::uint64_t AddressKey(const PlayerID& id) {
    return (static_cast<std::uint64_t>(id.binaryAddress) << 16) | id.port;
}

}  // namespace

struct Server::Impl final : Endpoint {
    using Endpoint::host_;
    using Endpoint::mutex_;

    BanList bans;
    std::vector<Slot> slots;
    unsigned short allowed = 0;
    unsigned short port = 0;
    std::optional<std::string> password;
    QueryHook queryHook;
    BannedHook bannedHook;
    // Addresses with an ENet connection: their datagrams skip the ban test, so
    // a banned player's own connection can still be closed cleanly.
    std::unordered_map<std::uint64_t, int> live;
    // The used index of each peer address and port (one at most: a newcomer
    // replaces the old one), so sends find their connection without a scan.
    AddressIndex usedIndex;
    // Connections whose bundle may hold messages.
    std::vector<Connection*> bundled;
    struct BannedAttempt {
        std::string ip;
        PlayerID from;
    };
    std::vector<BannedAttempt> bannedAttempts;
    std::uint32_t lastDeadlineScan = 0;
    bool connectsArrived = false;  // in this round of socket work
    std::shared_ptr<PasswordGuard> guard = std::make_shared<PasswordGuard>();
    HoldHook holdHook;
    // Holds started during a round, told by AfterPump.
    std::vector<std::pair<std::string, std::uint32_t>> holdsStarted;
    unsigned halfOpenPerAddress = kDefaultHalfOpenPerAddress;
    bool holding = false;  // see HoldAdmissions
    // Each ENet peer's mark, while it is short of acceptance.
    std::vector<ConnectMark> connectSeen;

    ~Impl() override {
        std::lock_guard lock(mutex_);
        Close();
        ClearPassword();
    }

    void ClearPassword() {
        if (password) sodium_memzero(password->data(), password->size());
        password.reset();
    }

    // Everything goes; the lock is held.
    void Close() {
        if (host_ != nullptr) {
            for (std::size_t i = 0; i < host_->peerCount; ++i) {
                delete static_cast<Connection*>(host_->peers[i].data);
                host_->peers[i].data = nullptr;
            }
        }
        DestroyHost();
        slots.clear();
        live.clear();
        usedIndex.Clear();
        bundled.clear();
        bannedAttempts.clear();
        holdsStarted.clear();
        port = 0;
    }

    bool Start(unsigned short allowedConnections, unsigned short listenPort, const char* bindAddress) {
        std::lock_guard lock(mutex_);
        if (host_ != nullptr) return false;
        ENetAddress address{ENET_HOST_ANY, listenPort};
        if (bindAddress != nullptr && *bindAddress != '\0' && enet_address_set_host_ip(&address, bindAddress) != 0)
            return false;
        std::size_t peers = std::min<std::size_t>(std::max<std::size_t>(allowedConnections, 64) + kSparePeers, kMaxPeers);
        if (!OpenHost(&address, peers)) return false;
        connectSeen.assign(peers, ConnectMark{});
        ENetAddress bound{};
        port = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : listenPort;
        slots.assign(peers - kSparePeers, Slot{});
        usedIndex.Reserve(slots.size());
        allowed = static_cast<unsigned short>(std::min<std::size_t>(allowedConnections, slots.size()));
        ApplyDuplicateLimit();
        return true;
    }

    void Disconnect(std::uint32_t waitMs) {
        std::lock_guard lock(mutex_);
        if (host_ == nullptr) return;
        FlushBundles();
        auto open = [&] {
            for (std::size_t i = 0; i < host_->peerCount; ++i)
                if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return true;
            return false;
        };
        for (std::size_t i = 0; i < host_->peerCount; ++i)
            if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                enet_peer_disconnect(&host_->peers[i], handshake::kShutdown);
        enet_host_flush(host_);
        auto until = SteadyClock::now() + std::chrono::milliseconds(waitMs);
        ENetEvent event;
        while (open() && SteadyClock::now() < until) {
            if (ServiceOnce(event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                delete static_cast<Connection*>(event.peer->data);
                event.peer->data = nullptr;
            }
        }
        Close();
    }

    // ---- events from ENet

    void OnEvent(ENetEvent& event) override {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: OnConnect(event.peer, event.data); break;
        case ENET_EVENT_TYPE_RECEIVE: OnReceive(event.peer, event.channelID, event.packet); break;
        case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event.peer, event.data); break;
        case ENET_EVENT_TYPE_NONE: break;
        }
    }

    void SendControl(ENetPeer* peer, const unsigned char* data, std::size_t length) {
        enet_peer_send(peer, 0, enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE));
    }

    void OnConnect(ENetPeer* peer, std::uint32_t data) {
        // A peer with fewer channels could never send on the ones calls and sync use.
        if (data != handshake::kProtocolMagic || peer->channelCount < kEnetChannels) {
            enet_peer_disconnect_now(peer, handshake::kProtocolMismatch);
            return;
        }
        if (BannedNow(*peer)) {  // banned after its first datagram passed the test
            enet_peer_reset(peer);
            return;
        }
        auto* c = new (std::nothrow) Connection;
        if (c == nullptr) {
            enet_peer_reset(peer);
            return;
        }
        c->peer = peer;
        c->id = ToPlayerID(peer->address);
        peer->data = c;
        ++live[AddressKey(peer->address)];
        ApplyTimeout(peer);
        KeepThrottleOpen(peer);
        if (holding)
            c->state = Connection::State::Held;  // ENet keeps it alive meanwhile
        else
            Challenge(c);
    }

    // The challenge carries the password state of the moment it is sent, and the
    // time to answer runs from then.
    void Challenge(Connection* c) {
        c->state = Connection::State::Challenged;
        c->challenge = handshake::NewChallenge(password.has_value());
        c->challengedAt = GetTime();
        unsigned char message[handshake::kChallengeSize];
        handshake::EncodeChallenge(c->challenge, message);
        SendControl(c->peer, message, sizeof message);
    }

    // A held peer banned meanwhile goes as a connect banned after its first datagram
    // does; no longer connected, its next datagram meets the ban test and its reply.
    void HoldAdmissions(bool hold) {
        holding = hold;
        if (hold || host_ == nullptr) return;
        bool any = false;
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& peer = host_->peers[i];
            auto* c = static_cast<Connection*>(peer.data);
            if (c == nullptr || c->state != Connection::State::Held) continue;
            if (BannedNow(peer)) {
                Forget(peer);
                continue;
            }
            Challenge(c);
            any = true;
        }
        if (any) enet_host_flush(host_);
    }

    bool BannedNow(const ENetPeer& peer) const {
        if (bans.Empty()) return false;
        char ip[16];
        FormatIP(ToPlayerID(peer.address), ip);
        return bans.Matches(ip);
    }

    void OnReceive(ENetPeer* peer, enet_uint8 channel, ENetPacket* packet) {
        auto* c = static_cast<Connection*>(peer->data);
        if (c != nullptr && channel == 0 && c->state == Connection::State::Challenged) {
            OnResponse(c, packet->data, packet->dataLength);
        } else if (c != nullptr && channel != 0 &&
                   (c->state == Connection::State::Accepted || c->state == Connection::State::Admitted)) {
            switch (Classify(packet->data, packet->dataLength)) {
            case Incoming::Rpc:
                Push(PacketAccess::Wrap(packet, c->id, static_cast<PlayerIndex>(c->index), PacketKind::Rpc));
                return;
            case Incoming::Message:
                Push(PacketAccess::Wrap(packet, c->id, static_cast<PlayerIndex>(c->index), PacketKind::Message));
                return;
            case Incoming::Drop: break;
            }
        }
        enet_packet_destroy(packet);
    }

    void Refuse(Connection* c, handshake::Code code) {
        c->state = Connection::State::Refused;
        enet_peer_disconnect(c->peer, code);
    }

    // The lowest free index below the limit while fewer connections than the
    // limit are open, whatever their indexes (a lowered limit leaves open ones
    // above it); -1 when full. The index of a connection being replaced counts
    // as free.
    int AdmissionIndex(int replaced) const {
        std::size_t open = 0;
        int lowest = -1;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            bool free = slots[i].state == Slot::State::Free || static_cast<int>(i) == replaced;
            if (!free) ++open;
            else if (lowest < 0 && i < allowed) lowest = static_cast<int>(i);
        }
        return open < allowed ? lowest : -1;
    }

    void PushEvent(unsigned char id, const Connection* c, PacketKind kind) {
        ++slots[c->index].pending;
        Push(PacketAccess::Event(id, c->id, static_cast<PlayerIndex>(c->index), kind));
    }

    void OnResponse(Connection* c, const unsigned char* data, std::size_t length) {
        bool wellFormed = length == handshake::kResponseSize && data[0] == handshake::kResponse;
        if (!wellFormed) return Refuse(c, handshake::kProtocolMismatch);
        if (password && !PasswordAccepted(c, data, length)) return Refuse(c, handshake::kWrongPassword);
        // Only the holder of this address and port could answer the challenge, so
        // the connection it had is over (a client back after a crash): it goes
        // first, as lost, and takes its ENet peer along, so neither its own later
        // timeout nor its retransmissions to this address can follow.
        int replaced = usedIndex.Find(AddressKey(c->id));
        if (replaced >= 0) Drop(slots[replaced].connection);
        int index = AdmissionIndex(replaced);
        if (index < 0) return Refuse(c, handshake::kServerFull);
        Slot& s = slots[index];
        s.state = Slot::State::Used;
        s.id = c->id;
        s.connection = c;
        usedIndex.Set(AddressKey(c->id), index);
        c->state = Connection::State::Admitted;
        c->index = index;
        unsigned char message[handshake::kAcceptedSize];
        handshake::EncodeAccepted(static_cast<std::uint16_t>(index), message);
        SendControl(c->peer, message, sizeof message);
        PushEvent(ID_NEW_INCOMING_CONNECTION, c, PacketKind::Admission);
    }

    // The end of a connection past the handshake: its index waits for its event
    // to be handed out.
    void Release(Connection* c, unsigned char event) {
        Slot& s = slots[c->index];
        s.state = Slot::State::Releasing;
        s.connection = nullptr;
        if (usedIndex.Find(AddressKey(c->id)) == c->index) usedIndex.Erase(AddressKey(c->id));
        PushEvent(event, c, PacketKind::Release);
    }

    // Ends a connection past the handshake at once and without a word: a notice
    // would go to the address, which is now the newcomer's.
    void Drop(Connection* c) {
        Release(c, c->state == Connection::State::Closing ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST);
        ENetPeer* peer = c->peer;
        Unlive(peer->address);
        if (c->listed) bundled.erase(std::find(bundled.begin(), bundled.end(), c));
        peer->data = nullptr;
        delete c;
        enet_peer_reset(peer);
        connectSeen[static_cast<std::size_t>(peer - host_->peers)] = {};
    }

    // Through the guard: an address it holds back is refused unchecked.
    bool PasswordAccepted(const Connection* c, const unsigned char* data, std::size_t length) {
        auto matches = [&] { return handshake::ResponseMatches(data, length, *password, c->challenge.nonce); };
        if (!guard) return matches();
        PasswordGuard::Outcome outcome = guard->Attempt(c->id.binaryAddress, matches);
        if (outcome.holdStartedMs != 0) holdsStarted.emplace_back(IPString(c->id), outcome.holdStartedMs);
        return outcome.right;
    }

    void OnDisconnect(ENetPeer* peer, std::uint32_t data) {
        auto* c = static_cast<Connection*>(peer->data);
        if (c == nullptr) return;
        Unlive(peer->address);
        if (c->state == Connection::State::Admitted || c->state == Connection::State::Accepted ||
            c->state == Connection::State::Closing) {
            // ENet reports 0 for a timeout; our peers always say why they leave.
            bool notice = c->state == Connection::State::Closing || data != 0;
            Release(c, notice ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST);
        }
        if (c->listed) bundled.erase(std::find(bundled.begin(), bundled.end(), c));
        peer->data = nullptr;
        delete c;
    }

    void Unlive(const ENetAddress& address) {
        auto it = live.find(AddressKey(address));
        if (it != live.end() && --it->second <= 0) live.erase(it);
    }

    // An index's events come out in the order they were queued, so once none is
    // left the slot's state is the last one's: its connection may be sent to, or
    // its index is free.
    void OnHandOut(Packet* packet) override {
        PacketKind kind = PacketAccess::Kind(packet);
        if ((kind != PacketKind::Admission && kind != PacketKind::Release) || packet->playerIndex >= slots.size())
            return;
        Slot& s = slots[packet->playerIndex];
        if (s.pending > 0 && --s.pending > 0) return;
        if (s.state == Slot::State::Releasing)
            s = Slot{};
        else if (s.state == Slot::State::Used && s.connection->state == Connection::State::Admitted)
            s.connection->state = Connection::State::Accepted;
    }

    // A connect is first seen in the round it arrived, so its deadline and its
    // age (for MakeRoomForConnect) run from then.
    void OnTurn() override {
        std::uint32_t now = GetTime();
        if (!connectsArrived && now - lastDeadlineScan < kDeadlineScanMs) return;
        connectsArrived = false;
        lastDeadlineScan = now;
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& peer = host_->peers[i];
            auto* c = static_cast<Connection*>(peer.data);
            if (c != nullptr && c->state == Connection::State::Challenged && now - c->challengedAt > kHandshakeMs)
                Refuse(c, handshake::kHandshakeTimeout);
            ConnectMark& seen = connectSeen[i];
            if (!ShortOfAcceptance(peer))
                seen = {};
            else if (!seen.Holds(peer))
                seen = ConnectMark::Of(peer, now);
            else if (c == nullptr && now - seen.seenAt > kHandshakeMs)
                Forget(peer);  // else it would hold its peer for ENet's full timeout
        }
    }

    // Peers holding a place that is not a connection: ENet's connecting ones,
    // ours held or waiting for the challenge's answer, and refusals on their way out.
    static bool ShortOfAcceptance(const ENetPeer& peer) {
        auto* c = static_cast<const Connection*>(peer.data);
        if (c == nullptr) return HalfOpen(peer);
        return c->Handshaking() || c->state == Connection::State::Refused;
    }

    // Frees a peer that never became a connection, without a word to it.
    void Forget(ENetPeer& peer) {
        if (auto* c = static_cast<Connection*>(peer.data)) {
            Unlive(peer.address);
            delete c;
            peer.data = nullptr;
        }
        enet_peer_reset(&peer);
        connectSeen[static_cast<std::size_t>(&peer - host_->peers)] = {};
    }

    // ENet drops a connect when no peer is free, and a table full of half-open
    // peers would turn every newcomer away until their deadlines pass: the one
    // short of acceptance that has waited longest makes way instead.
    void MakeRoomForConnect() {
        std::uint32_t now = GetTime();
        ENetPeer* oldest = nullptr;
        std::uint32_t longest = 0;
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& peer = host_->peers[i];
            if (peer.state == ENET_PEER_STATE_DISCONNECTED) return;
            if (!ShortOfAcceptance(peer)) continue;
            // Not yet marked for this attempt: it came since the last scan.
            std::uint32_t waited = connectSeen[i].Holds(peer) ? now - connectSeen[i].seenAt : 0;
            if (oldest == nullptr || waited > longest) {
                oldest = &peer;
                longest = waited;
            }
        }
        if (oldest != nullptr) Forget(*oldest);
    }

    // ENet's own limit on peers per address: every player slot may share one
    // address, beyond that only the half-open allowance.
    void ApplyDuplicateLimit() {
        if (host_ != nullptr) host_->duplicatePeers = allowed + halfOpenPerAddress;
    }

    // Peers of this address not yet accepted: ENet's connecting ones and ours
    // held or waiting for the challenge's answer.
    unsigned HalfOpenFrom(enet_uint32 host) const {
        unsigned n = 0;
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            const ENetPeer& peer = host_->peers[i];
            if (peer.address.host != host) continue;
            auto* c = static_cast<const Connection*>(peer.data);
            if (c != nullptr ? c->Handshaking() : HalfOpen(peer)) ++n;
        }
        return n;
    }

    // ---- datagram hooks

    int OnDatagram(const ENetAddress& from, const unsigned char* data, std::size_t length) override {
        PlayerID sender = ToPlayerID(from);
        if (queryHook) queryHook(sender, data, length, DatagramReply(host_->socket, sender));
        bool connect = IsEnetConnect(data, length);
        // A connect beyond the address's half-open allowance is dropped unseen.
        if (connect && HalfOpenFrom(from.host) >= halfOpenPerAddress) return 1;
        if (Banned(from)) return 1;  // ENet never sees it
        ENetProtocolConnect command;
        if (connect && ReadConnect(data, length, command)) {
            EndEarlierAttempt(from, command);
            MakeRoomForConnect();
            connectsArrived = true;
            if (live.contains(AddressKey(from))) SeparateSessions(from, command);
        }
        return 0;
    }

    // The connect command after the header, as IsEnetConnect reads it; false when the
    // datagram is too short to hold one (ENet drops it then).
    static bool ReadConnect(const unsigned char* data, std::size_t length, ENetProtocolConnect& command) {
        std::size_t offset = (data[0] & 0x80) ? 4 : 2;
        if (length < offset + sizeof command) return false;
        std::memcpy(&command, data + offset, sizeof command);
        return true;
    }

    // A server peer whose datagrams reach that client peer: the same address and port,
    // and the client's peer number the connect gave.
    static bool ToClientPeer(const ENetPeer& peer, const ENetAddress& from, const ENetProtocolConnect& command) {
        return peer.state != ENET_PEER_STATE_DISCONNECTED && peer.address.host == from.host &&
               peer.address.port == from.port && peer.outgoingPeerID == ENET_NET_TO_HOST_16(command.outgoingPeerID);
    }

    // An ENet peer runs one connection at a time, so a connect from a client peer ends
    // the attempt it (or a dead process on that port before it) made there last. That
    // attempt's server peer goes now without a word if ENet connected it (held, or as far
    // as the challenge): its repeats (pings, the challenge, then the refusal) would reach
    // the newcomer, whose ENet takes anything for its own while it connects, and a refusal
    // later too once such peers hold every session number. A peer that never
    // acknowledged ENet's connect stays, bounded by the allowance as before: it only
    // repeats ENet's answer, which a connected client ignores. An accepted connection
    // stays until the newcomer has passed (OnResponse); a copy of the connect (the same
    // id) is ENet's to ignore.
    void EndEarlierAttempt(const ENetAddress& from, const ENetProtocolConnect& command) {
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& peer = host_->peers[i];
            auto* c = static_cast<const Connection*>(peer.data);
            if (c != nullptr && (c->Handshaking() || c->state == Connection::State::Refused) &&
                ToClientPeer(peer, from, command) && peer.connectID != command.connectID)
                Forget(peer);
        }
    }

    // A client back on its port in a new process has a peer of the old one's number, so
    // the old connection's retransmissions, which go on to that address until the
    // newcomer is past the handshake, would pass its ENet's check if the two
    // connections' session numbers matched. ENet derives the new one from the free peer
    // the connect lands on (the first) and from the connect's own; that peer is set so
    // the number differs from those of the connections reaching that client peer. Once
    // EndEarlierAttempt has run, that is the old connection alone, so a number is always
    // free.
    void SeparateSessions(const ENetAddress& from, const ENetProtocolConnect& connect) {
        ENetPeer* next = nullptr;
        unsigned taken = 0;  // one bit per session number
        for (std::size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& peer = host_->peers[i];
            if (peer.state == ENET_PEER_STATE_DISCONNECTED) {
                if (next == nullptr) next = &peer;
            } else if (peer.data != nullptr && ToClientPeer(peer, from, connect)) {
                taken |= 1u << (peer.outgoingSessionID & kSessionMask);
            }
        }
        if (next == nullptr) return;
        for (unsigned seed = 0; seed <= kSessionMask; ++seed) {
            unsigned base = connect.incomingSessionID == 0xFF ? seed : connect.incomingSessionID;
            unsigned chosen = (base + 1) & kSessionMask;
            if (chosen == seed) chosen = (chosen + 1) & kSessionMask;
            if ((taken & (1u << chosen)) == 0) {
                next->outgoingSessionID = static_cast<enet_uint8>(seed);
                return;
            }
        }
    }

    // The ban test, skipped for addresses with an ENet connection; a banned
    // sender is noted for the banned hook and reply.
    bool Banned(const ENetAddress& from) {
        if (bans.Empty() || live.contains(AddressKey(from))) return false;
        char ip[16];
        FormatIP(ToPlayerID(from), ip);
        if (!bans.Matches(ip)) return false;
        bannedAttempts.push_back({ip, ToPlayerID(from)});
        return true;
    }

    // The hooks may run code that calls back into this endpoint, so they run
    // here, unlocked.
    void AfterPump() override {
        ReportHolds();
        ReportBannedAttempts();
    }

    void ReportHolds() {
        std::vector<std::pair<std::string, std::uint32_t>> holds;
        HoldHook hook;
        {
            std::lock_guard lock(mutex_);
            if (holdsStarted.empty()) return;
            holds.swap(holdsStarted);
            hook = holdHook;
        }
        if (hook)
            for (const auto& [ip, ms] : holds) hook(ip.c_str(), ms);
    }

    // Still before each datagram's banned reply.
    void ReportBannedAttempts() {
        std::vector<BannedAttempt> attempts;
        BannedHook hook;
        {
            std::lock_guard lock(mutex_);
            if (bannedAttempts.empty()) return;
            attempts.swap(bannedAttempts);
            hook = bannedHook;
        }
        static constexpr unsigned char kBannedReply[2] = {ID_CONNECTION_BANNED, 0};
        for (const auto& a : attempts) {
            if (hook) hook(a.ip.c_str());
            std::lock_guard lock(mutex_);
            if (host_ != nullptr) DatagramReply(host_->socket, a.from)(kBannedReply, sizeof kBannedReply);
        }
    }

    // ---- sending

    Connection* Accepted(PlayerID id) const {
        int index = usedIndex.Find(AddressKey(id));
        if (index < 0) return nullptr;
        Connection* c = slots[index].connection;
        return c->state == Connection::State::Accepted ? c : nullptr;
    }

    // ---- bundles

    // A message bundled for a peer stays in send order with everything else
    // queued for it: any other send to the peer lets the bundle go first.
    void FlushBundle(Connection* c) {
        if (c->bundle.Empty()) return;
        int channel = c->bundle.Channel();
        ENetPacket* packet = c->bundle.Take();
        if (packet != nullptr && enet_peer_send(c->peer, channel + 1, packet) != 0) enet_packet_destroy(packet);
    }

    void FlushBundles() {
        for (Connection* c : bundled) {
            FlushBundle(c);
            c->listed = false;
        }
        bundled.clear();
    }

    void BeforeFlush() override { FlushBundles(); }

    void AddToBundle(Connection* c, const unsigned char* data, std::size_t length, int channel, enet_uint32 flags) {
        if (!c->bundle.Takes(length, channel, flags)) FlushBundle(c);
        c->bundle.Add(data, length, channel, flags);
        if (!c->listed) {
            c->listed = true;
            bundled.push_back(c);
        }
    }

    // ---- the recipients rule, in one place for bundled and whole sends

    template <typename ToConnection>
    bool ForRecipients(PlayerID target, bool broadcast, ToConnection&& to) {
        if (!broadcast) {
            Connection* c = Accepted(target);
            return c != nullptr && to(c);
        }
        for (const Slot& s : slots) {
            if (s.state != Slot::State::Used || s.connection->state != Connection::State::Accepted) continue;
            if (target == UNASSIGNED_PLAYER_ID || !(s.id == target)) to(s.connection);
        }
        return true;
    }

    bool SendWhole(Connection* c, int channel, ENetPacket* packet) {
        FlushBundle(c);
        return enet_peer_send(c->peer, channel + 1, packet) == 0;
    }

    // Every recipient's queue holds a reference to the one packet.
    bool Deliver(ENetPacket* packet, int channel, PlayerID target, bool broadcast) {
        if (packet == nullptr) return false;
        bool sent = ForRecipients(target, broadcast, [&](Connection* c) { return SendWhole(c, channel, packet); });
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
        return sent;
    }

    bool DeliverBytes(const unsigned char* data, std::size_t length, PacketReliability reliability, int channel,
                      PlayerID target, bool broadcast) {
        if (!Bundles(reliability, length))
            return Deliver(NewEnetPacket(data, length, reliability), channel, target, broadcast);
        enet_uint32 flags = EnetFlags(reliability);
        return ForRecipients(target, broadcast, [&](Connection* c) {
            AddToBundle(c, data, length, channel, flags);
            return true;
        });
    }

    std::size_t DeliverToEach(const unsigned char* data, std::size_t length, PacketReliability reliability,
                              int channel, std::span<const PlayerID> targets) {
        std::size_t sent = 0;
        if (Bundles(reliability, length)) {
            enet_uint32 flags = EnetFlags(reliability);
            for (const PlayerID& target : targets)
                if (Connection* c = Accepted(target)) {
                    AddToBundle(c, data, length, channel, flags);
                    ++sent;
                }
            return sent;
        }
        ENetPacket* packet = NewEnetPacket(data, length, reliability);
        if (packet == nullptr) return 0;
        for (const PlayerID& target : targets)
            if (Connection* c = Accepted(target)) sent += SendWhole(c, channel, packet);
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
        return sent;
    }

    static bool Bundles(PacketReliability reliability, std::size_t length) {
        return IsUnreliable(reliability) && length <= Bundle::kMaxMessage;
    }
};

// ---------------------------------------------------------------- ServerEndpoint

std::size_t ServerEndpoint::SendToEach(const BitStream& message, PacketPriority priority,
                                       PacketReliability reliability, int channel, std::span<const PlayerID> targets) {
    std::size_t sent = 0;
    for (const PlayerID& target : targets) sent += Send(message, priority, reliability, channel, target, false);
    return sent;
}

std::size_t ServerEndpoint::RPCToEach(const char* name, const BitStream& parameters, PacketPriority priority,
                                      PacketReliability reliability, int channel, std::span<const PlayerID> targets) {
    std::size_t sent = 0;
    for (const PlayerID& target : targets) sent += RPC(name, parameters, priority, reliability, channel, target, false);
    return sent;
}

// ---------------------------------------------------------------- Server

Server::Server() : impl_(std::make_unique<Impl>()) {}
Server::~Server() { impl_->Disconnect(0); }

std::unique_ptr<Server> Server::Create() {
    if (!InitializeLibraries()) return nullptr;
    return std::unique_ptr<Server>(new Server);
}

bool Server::Start(unsigned short allowedConnections, unsigned short port, const char* bindAddress) {
    return impl_->Start(allowedConnections, port, bindAddress);
}

void Server::Disconnect(std::uint32_t waitMs) { impl_->Disconnect(waitMs); }

unsigned short Server::GetPort() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->port;
}

bool Server::IsActive() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->host_ != nullptr;
}

Packet* Server::Receive() { return impl_->Receive(); }
void Server::DeallocatePacket(Packet* packet) { impl_->Deallocate(packet); }

bool Server::RegisterAsRemoteProcedureCall(const char* name, RPCFunction handler) {
    return impl_->Rpcs().Register(name, std::move(handler));
}

bool Server::UnregisterAsRemoteProcedureCall(const char* name) { return impl_->Rpcs().Unregister(name); }

void Server::SetQueryHook(QueryHook hook) {
    std::lock_guard lock(impl_->mutex_);
    impl_->queryHook = std::move(hook);
}

void Server::SetBannedHook(BannedHook hook) {
    std::lock_guard lock(impl_->mutex_);
    impl_->bannedHook = std::move(hook);
}

void Server::SetPasswordGuard(std::shared_ptr<PasswordGuard> guard) {
    std::lock_guard lock(impl_->mutex_);
    impl_->guard = std::move(guard);
}

void Server::SetHoldHook(HoldHook hook) {
    std::lock_guard lock(impl_->mutex_);
    impl_->holdHook = std::move(hook);
}

void Server::SetTimeoutTime(std::uint32_t ms) { impl_->SetTimeout(ms); }
void Server::SetIncomingLoss(double share, std::uint32_t seed) { impl_->SetLoss(share, seed); }

bool Server::Send(const BitStream& message, PacketPriority priority, PacketReliability reliability, int channel,
                  PlayerID target, bool broadcast) {
    return Send(message.GetData(), message.GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
}

bool Server::Send(const unsigned char* data, std::size_t length, PacketPriority priority,
                  PacketReliability reliability, int channel, PlayerID target, bool broadcast) {
    if (data == nullptr || length == 0 || !ValidSendClass(priority, reliability, channel)) return false;
    std::lock_guard lock(impl_->mutex_);
    if (impl_->host_ == nullptr) return false;
    return impl_->DeliverBytes(data, length, reliability, channel, target, broadcast);
}

bool Server::RPC(const char* name, const BitStream& parameters, PacketPriority priority,
                 PacketReliability reliability, int channel, PlayerID target, bool broadcast) {
    if (!ValidRpcName(name) || !ValidSendClass(priority, reliability, channel)) return false;
    std::lock_guard lock(impl_->mutex_);
    if (impl_->host_ == nullptr) return false;
    return impl_->Deliver(NewRpcPacket(name, parameters, reliability), channel, target, broadcast);
}

std::size_t Server::SendToEach(const BitStream& message, PacketPriority priority, PacketReliability reliability,
                               int channel, std::span<const PlayerID> targets) {
    std::size_t length = message.GetNumberOfBytesUsed();
    if (length == 0 || targets.empty() || !ValidSendClass(priority, reliability, channel)) return 0;
    std::lock_guard lock(impl_->mutex_);
    if (impl_->host_ == nullptr) return 0;
    return impl_->DeliverToEach(message.GetData(), length, reliability, channel, targets);
}

std::size_t Server::RPCToEach(const char* name, const BitStream& parameters, PacketPriority priority,
                              PacketReliability reliability, int channel, std::span<const PlayerID> targets) {
    if (!ValidRpcName(name) || targets.empty() || !ValidSendClass(priority, reliability, channel)) return 0;
    std::lock_guard lock(impl_->mutex_);
    if (impl_->host_ == nullptr) return 0;
    ENetPacket* packet = NewRpcPacket(name, parameters, reliability);
    if (packet == nullptr) return 0;
    std::size_t sent = 0;
    for (const PlayerID& target : targets)
        if (Connection* c = impl_->Accepted(target)) sent += impl_->SendWhole(c, channel, packet);
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
    return sent;
}

void Server::CloseConnection(PlayerID target) {
    std::lock_guard lock(impl_->mutex_);
    if (impl_->host_ == nullptr) return;
    Connection* c = impl_->Accepted(target);
    if (c == nullptr) return;
    c->state = Connection::State::Closing;
    impl_->FlushBundle(c);
    // ENet sends what is queued for the peer before its disconnect command.
    enet_peer_disconnect_later(c->peer, handshake::kClosed);
    enet_host_flush(impl_->host_);
}

int Server::GetIndexFromPlayerID(PlayerID id) const {
    std::lock_guard lock(impl_->mutex_);
    for (auto wanted : {Slot::State::Used, Slot::State::Releasing})
        for (std::size_t i = 0; i < impl_->slots.size(); ++i)
            if (impl_->slots[i].state == wanted && impl_->slots[i].id == id) return static_cast<int>(i);
    return -1;
}

PlayerID Server::GetPlayerIDFromIndex(int index) const {
    std::lock_guard lock(impl_->mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= impl_->slots.size()) return UNASSIGNED_PLAYER_ID;
    const Slot& s = impl_->slots[index];
    return s.state == Slot::State::Free ? UNASSIGNED_PLAYER_ID : s.id;
}

int Server::GetLastPing(PlayerID id) const {
    std::lock_guard lock(impl_->mutex_);
    Connection* c = impl_->Accepted(id);
    return c == nullptr ? -1 : static_cast<int>(c->peer->lastRoundTripTime);
}

void Server::HoldAdmissions(bool hold) {
    std::lock_guard lock(impl_->mutex_);
    impl_->HoldAdmissions(hold);
}

void Server::SetHalfOpenPerAddress(unsigned limit) {
    std::lock_guard lock(impl_->mutex_);
    impl_->halfOpenPerAddress = std::max(limit, 1u);
    impl_->ApplyDuplicateLimit();
}

void Server::SetAllowedPlayers(unsigned short allowed) {
    std::lock_guard lock(impl_->mutex_);
    impl_->allowed = impl_->host_ == nullptr
                         ? allowed
                         : static_cast<unsigned short>(std::min<std::size_t>(allowed, impl_->slots.size()));
    impl_->ApplyDuplicateLimit();
}

unsigned short Server::GetAllowedPlayers() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->allowed;
}

void Server::SetPassword(const char* password) {
    std::lock_guard lock(impl_->mutex_);
    impl_->ClearPassword();
    if (password != nullptr) impl_->password.emplace(password);
}

bool Server::HasPassword() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->password.has_value();
}

void Server::AddToBanList(const char* address) { impl_->bans.Add(address); }
void Server::RemoveFromBanList(const char* address) { impl_->bans.Remove(address); }
void Server::ClearBanList() { impl_->bans.Clear(); }
void Server::ReplaceBanList(const std::vector<std::string>& entries) { impl_->bans.Replace(entries); }
bool Server::IsBanned(const char* dottedIP) const { return impl_->bans.Matches(dottedIP); }

}  // namespace netkit
