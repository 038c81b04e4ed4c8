// netkit: reliable UDP server and client endpoints on ENet, remote procedure
// calls by name, the ban list, address helpers and the network clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "netkit/bitstream.h"

namespace netkit {

// ---------------------------------------------------------------- time

// Milliseconds since the process started, 32 bits: compare two readings by
// their unsigned difference, never by order.
std::uint32_t GetTime();
// For tests: stop the clock at ms and from then on move it only by hand;
// UseRealTime goes back to the process clock.
void SetManualTime(std::uint32_t ms);
void AdvanceManualTime(std::uint32_t ms);
void UseRealTime();

// ---------------------------------------------------------------- addresses

// A peer's address: IPv4 in network byte order, port in host byte order.
struct PlayerID {
    std::uint32_t binaryAddress = 0xFFFFFFFFu;
    std::uint16_t port = 0xFFFFu;
    friend bool operator==(const PlayerID&, const PlayerID&) = default;
};
// "No peer": the target of a broadcast to everyone, and what lookups return
// for an unknown index.
inline constexpr PlayerID UNASSIGNED_PLAYER_ID{};

// A connection index of a server endpoint, 0 to allowed connections - 1.
using PlayerIndex = std::uint16_t;

// Writes the dotted IPv4 text of id (at most 15 characters and a zero) to text.
void FormatIP(PlayerID id, char text[16]);
// The dotted text, as a string.
std::string IPString(PlayerID id);
// Makes a PlayerID from dotted IPv4 text and a port; false for bad text.
bool MakePlayerID(const char* dottedIP, std::uint16_t port, PlayerID& out);

// ---------------------------------------------------------------- messages

// First byte of every message. 0-78 belong to the kit: a peer's message that
// starts below 79 is dropped, except a time-stamp prefix (26, then 4 bytes of
// time) whose own id at byte 5 is 79 or above.
enum MessageID : unsigned char {
    ID_CONNECTION_ACCEPTED = 16,         // client: the server let us in
    ID_CONNECTION_ATTEMPT_FAILED = 17,   // client: no answer, or another protocol
    ID_NEW_INCOMING_CONNECTION = 18,     // server: a peer passed the handshake
    ID_SERVER_FULL = 19,                 // client: refused, no free connection
    ID_DISCONNECTION_NOTIFICATION = 20,  // the other side closed the connection
    ID_CONNECTION_LOST = 21,             // the other side stopped answering
    ID_INVALID_PASSWORD = 22,            // client: refused, wrong password
    ID_CONNECTION_BANNED = 23,           // client: the server's {23, 0} datagram
    ID_RPC = 24,                         // on the wire only: a remote procedure call
    ID_TIMESTAMP = 26,                   // prefix: 1 id byte and a 32-bit time
    ID_FIRST_USER_MESSAGE = 79,
};

// Checked, then carried in send order: ENet keeps one queue per peer, and all
// that is queued leaves at the latest when Receive next returns null.
enum PacketPriority : int { SYSTEM_PRIORITY, HIGH_PRIORITY, MEDIUM_PRIORITY, LOW_PRIORITY };

// Reliable and reliable-sequenced messages are delivered like reliable ordered
// ones: in order within their channel, none lost.
enum PacketReliability : int {
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED,
};

// Ordering channels 0 to kOrderingChannels - 1; order holds within a channel only.
inline constexpr int kOrderingChannels = 32;

// A received message or connection event. The endpoint that returned it owns
// it until DeallocatePacket.
struct Packet {
    PlayerID playerId;             // the sender (on a client: the server)
    PlayerIndex playerIndex = 0;   // the sender's connection index (server side)
    unsigned int length = 0;       // bytes at data
    unsigned int bitSize = 0;      // length * 8
    unsigned char* data = nullptr; // data[0] is the message id

private:
    friend struct PacketAccess;
    void* carrier_ = nullptr;      // the ENet packet holding data, when there is one
    unsigned char kind_ = 0;
    unsigned char event_[1] = {};  // the byte of a kit event
};

// What a remote procedure call handler receives; valid during the call only.
struct RPCParameters {
    const unsigned char* input = nullptr;  // the payload
    std::int32_t numberOfBitsOfData = 0;   // its exact length in bits
    PlayerID sender;                       // the caller's address
    PlayerIndex senderIndex = 0;           // its connection index (server side)
    const char* functionName = nullptr;
};
using RPCFunction = std::function<void(RPCParameters*)>;

// Answers one received datagram raw, outside the reliability layer.
class DatagramReply {
public:
    DatagramReply(int socket, PlayerID to) : socket_(socket), to_(to) {}
    // Sends length bytes as one UDP datagram to the sender of the datagram.
    void operator()(const void* data, std::size_t length) const;
    PlayerID To() const { return to_; }

private:
    int socket_;
    PlayerID to_;
};

// Sees every datagram a server endpoint's socket receives, before anything
// else. It runs inside Receive with the endpoint locked: it may answer through
// reply but must not call the endpoint.
using QueryHook =
    std::function<void(PlayerID from, const unsigned char* data, std::size_t length, const DatagramReply& reply)>;
// Told of every datagram from a banned address (dotted text), just before the
// {23, 0} reply; runs inside Receive with the endpoint unlocked.
using BannedHook = std::function<void(const char* dottedIP)>;
// Told once per hold that a password guard starts (see password_guard.h): the
// address's dotted text and the hold's length; runs inside Receive with the
// endpoint unlocked.
using HoldHook = std::function<void(const char* dottedIP, std::uint32_t holdMs)>;

class PasswordGuard;

// ---------------------------------------------------------------- server endpoint

// What the server's handlers and senders use of a server endpoint. Every call
// is safe from any thread. The calls that send return false for bad arguments
// (priority, reliability or channel out of range, an empty message, an RPC
// name that is empty or longer than 255 bytes), when the endpoint is not
// running, or when a single target is not a connection. A message may be up
// to 1 MiB.
class ServerEndpoint {
public:
    virtual ~ServerEndpoint() = default;

    // Whether Start succeeded and Disconnect has not been called since.
    virtual bool IsActive() const = 0;

    // Recipients: broadcast off = target only; broadcast on with
    // UNASSIGNED_PLAYER_ID = every connection; broadcast on with a target =
    // every connection but the target. Only connections past the handshake
    // (and its password check) whose 18 event Receive has handed out receive
    // anything.
    virtual bool Send(const BitStream& message, PacketPriority priority, PacketReliability reliability, int channel,
                      PlayerID target, bool broadcast) = 0;
    virtual bool Send(const unsigned char* data, std::size_t length, PacketPriority priority,
                      PacketReliability reliability, int channel, PlayerID target, bool broadcast) = 0;
    // Calls the handler registered under exactly this name at the recipients,
    // with the stream's bits (the receiver sees the same bit length).
    virtual bool RPC(const char* name, const BitStream& parameters, PacketPriority priority,
                     PacketReliability reliability, int channel, PlayerID target, bool broadcast) = 0;
    // The same message to each target in turn, as a Send with broadcast off to
    // each would deliver it, at less cost than those sends. Returns how many targets were connections (the others are
    // skipped), 0 for bad arguments or when the endpoint is not running.
    virtual std::size_t SendToEach(const BitStream& message, PacketPriority priority, PacketReliability reliability,
                                   int channel, std::span<const PlayerID> targets);
    // One remote procedure call to each target in turn, encoded once (reliable
    // calls share one copy of the bytes); returns as SendToEach does.
    virtual std::size_t RPCToEach(const char* name, const BitStream& parameters, PacketPriority priority,
                                  PacketReliability reliability, int channel, std::span<const PlayerID> targets);

    // Closes a connection once what is already queued for it has been
    // delivered; its disconnection event (20) follows through Receive.
    virtual void CloseConnection(PlayerID target) = 0;

    // The connection index of a peer, -1 when it is not connected.
    virtual int GetIndexFromPlayerID(PlayerID id) const = 0;
    // The peer at a connection index, UNASSIGNED_PLAYER_ID when none.
    virtual PlayerID GetPlayerIDFromIndex(int index) const = 0;
    // The last measured round trip to a peer in ms, -1 when it is not connected.
    virtual int GetLastPing(PlayerID id) const = 0;

    // Connections accepted from now on: a newcomer gets in only while fewer
    // than this many are open, whatever their indexes; open ones above the
    // limit stay. While running, at most the larger of Start's value and 64.
    virtual void SetAllowedPlayers(unsigned short allowed) = 0;
    virtual unsigned short GetAllowedPlayers() const = 0;
    // Sets the connection password (the empty text is a password too) or, with
    // null, clears it. Applies to connections that start the handshake later.
    virtual void SetPassword(const char* password) = 0;
    virtual bool HasPassword() const = 0;

    // The ban list (its own lock). An address is 1 to 15 characters; an entry
    // matches an address when the two are equal, or when at the first place
    // where both have a character and they differ the entry holds '*'.
    virtual void AddToBanList(const char* address) = 0;       // once per text
    virtual void RemoveFromBanList(const char* address) = 0;  // whole-text match
    virtual void ClearBanList() = 0;
    // The list becomes exactly these entries, in one step: matching goes on
    // against the old list while the new one is built.
    virtual void ReplaceBanList(const std::vector<std::string>& entries) {
        ClearBanList();
        for (const std::string& e : entries) AddToBanList(e.c_str());
    }
    virtual bool IsBanned(const char* dottedIP) const = 0;

    // Dotted IPv4 text of id into 16 bytes, and its port when port is not null.
    static void GetPlayerIPFromID(PlayerID id, char text[16], unsigned short* port);
};

// The real server endpoint: one ENet host on one UDP port.
class Server final : public ServerEndpoint {
public:
    // Null when the network library cannot be initialised.
    static std::unique_ptr<Server> Create();
    ~Server() override;

    // Opens the port (0 = any free port; bindAddress null or empty = all
    // addresses) for at most allowedConnections connections; false when the
    // port cannot be opened or the endpoint already runs. Beyond the
    // connections the peer table has 512 places for peers short of acceptance:
    // each gets 2 s of GetTime to acknowledge ENet's connect and 2 s more to
    // answer the challenge, and when every place is taken a new connect makes
    // the one that has waited longest give way.
    bool Start(unsigned short allowedConnections, unsigned short port, const char* bindAddress);
    // Tells every peer the connection ends, waits up to waitMs for them to
    // confirm, then closes the port. Messages not yet received are dropped.
    void Disconnect(std::uint32_t waitMs);
    // The UDP port actually bound, 0 when not running.
    unsigned short GetPort() const;

    // Does the socket work on the calling thread, runs the RPC handlers of
    // what arrived (without the endpoint's lock: they may send), and returns
    // the next message or connection event, or null when there is none. What
    // one round of socket work brought in is handed out whole, then null: at
    // that null everything sent meanwhile leaves, and what arrived meanwhile
    // waits for the next call.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);

    // One handler per exact name; registering a name again replaces it.
    // False for an empty name, one above 255 bytes, or an empty handler.
    bool RegisterAsRemoteProcedureCall(const char* name, RPCFunction handler);
    bool UnregisterAsRemoteProcedureCall(const char* name);

    // See QueryHook and BannedHook; an empty function removes the hook.
    void SetQueryHook(QueryHook hook);
    void SetBannedHook(BannedHook hook);

    // Wrong connection passwords are counted by this guard, and an address it
    // holds back is refused as a wrong password is, its answer unchecked. By
    // default a guard of the endpoint's own with the default rule; null: none.
    // Endpoints (and other logins) that guard one secret may share a guard.
    void SetPasswordGuard(std::shared_ptr<PasswordGuard> guard);
    // See HoldHook; an empty function removes the hook.
    void SetHoldHook(HoldHook hook);

    // A peer that stays silent this long is lost (21); ENet's default otherwise.
    void SetTimeoutTime(std::uint32_t ms);
    // Tests only: drops this share (0 to 1) of received datagrams, as a bad
    // network would, from a pseudo-random sequence seeded with seed.
    void SetIncomingLoss(double share, std::uint32_t seed);

    bool IsActive() const override;
    bool Send(const BitStream& message, PacketPriority priority, PacketReliability reliability, int channel,
              PlayerID target, bool broadcast) override;
    bool Send(const unsigned char* data, std::size_t length, PacketPriority priority, PacketReliability reliability,
              int channel, PlayerID target, bool broadcast) override;
    bool RPC(const char* name, const BitStream& parameters, PacketPriority priority, PacketReliability reliability,
             int channel, PlayerID target, bool broadcast) override;
    std::size_t SendToEach(const BitStream& message, PacketPriority priority, PacketReliability reliability,
                           int channel, std::span<const PlayerID> targets) override;
    std::size_t RPCToEach(const char* name, const BitStream& parameters, PacketPriority priority,
                          PacketReliability reliability, int channel, std::span<const PlayerID> targets) override;
    void CloseConnection(PlayerID target) override;
    int GetIndexFromPlayerID(PlayerID id) const override;
    PlayerID GetPlayerIDFromIndex(int index) const override;
    int GetLastPing(PlayerID id) const override;
    // Connections from one address that may be short of acceptance (connecting,
    // or not yet past the challenge) at once; further connects from it are
    // dropped unanswered. At least 1; 4 by default. ENet's limit of peers per
    // address follows: the allowed connections plus this.
    void SetHalfOpenPerAddress(unsigned limit);
    // While admissions are held, a peer whose ENet connect completes waits for its
    // challenge, so nobody passes the handshake; the query hook, the ban test and
    // ENet's keep-alive go on, and a held peer counts as short of acceptance. Ending
    // the hold sends each held peer its challenge (with the password of that moment),
    // and its 2 s to answer start then. Not held unless asked; may be asked before Start.
    void HoldAdmissions(bool hold);
    void SetAllowedPlayers(unsigned short allowed) override;
    unsigned short GetAllowedPlayers() const override;
    void SetPassword(const char* password) override;
    bool HasPassword() const override;
    void AddToBanList(const char* address) override;
    void RemoveFromBanList(const char* address) override;
    void ClearBanList() override;
    void ReplaceBanList(const std::vector<std::string>& entries) override;
    bool IsBanned(const char* dottedIP) const override;

private:
    struct Impl;
    Server();
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- client endpoint

// One connection to a server endpoint; a process may hold many. Its events
// arrive through Receive: ID_CONNECTION_ACCEPTED, ID_CONNECTION_ATTEMPT_FAILED,
// ID_INVALID_PASSWORD, ID_SERVER_FULL, ID_CONNECTION_BANNED,
// ID_DISCONNECTION_NOTIFICATION and ID_CONNECTION_LOST.
class Client {
public:
    // Null when the network library cannot be initialised.
    static std::unique_ptr<Client> Create();
    ~Client();

    // Starts connecting; the outcome arrives as an event. password may be null
    // (the same as the empty text). localAddress is the dotted IPv4 address to
    // leave from (null or empty: any), localPort the port (0: a free one, as a
    // client on a fixed port or behind one NAT mapping would not). False for a
    // host or local address that does not resolve, a local port that cannot be
    // bound, or when a connection is already open or starting.
    bool Connect(const char* host, unsigned short port, const char* password, const char* localAddress = nullptr,
                 unsigned short localPort = 0);
    // Tells the server the connection ends (it sees 20), waiting up to waitMs.
    void Disconnect(std::uint32_t waitMs);
    // The same, but only once the server has acknowledged every reliable message
    // sent before, so it handles them all before it sees the end (Disconnect drops
    // what is still on its way).
    void DisconnectAfterDelivery(std::uint32_t waitMs);
    // Whether the server has accepted us and the connection still stands.
    bool IsConnected() const;
    // The index the server gave this connection (valid while connected).
    PlayerIndex GetIndex() const;
    PlayerID GetServerID() const;
    int GetLastPing() const;

    // As on the server: socket work on the calling thread, RPC handlers run
    // unlocked, then the next message or event, or null.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);

    bool RegisterAsRemoteProcedureCall(const char* name, RPCFunction handler);
    bool UnregisterAsRemoteProcedureCall(const char* name);

    // Send to the server; false when not connected or for bad arguments.
    bool Send(const BitStream& message, PacketPriority priority, PacketReliability reliability, int channel);
    bool Send(const unsigned char* data, std::size_t length, PacketPriority priority, PacketReliability reliability,
              int channel);
    bool RPC(const char* name, const BitStream& parameters, PacketPriority priority, PacketReliability reliability,
             int channel);

    void SetTimeoutTime(std::uint32_t ms);
    // Tests only: as Server::SetIncomingLoss.
    void SetIncomingLoss(double share, std::uint32_t seed);

private:
    struct Impl;
    Client();
    std::unique_ptr<Impl> impl_;
};

}  // namespace netkit
