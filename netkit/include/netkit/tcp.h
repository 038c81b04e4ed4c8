// netkit's TCP interface: plain TCP connections, listening and connecting, worked by one
// poll thread per interface and handed over through bounded queues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "netkit/netkit.h"

namespace netkit {

// One received chunk of a TCP connection. It owns its bytes; give it back with
// TCPInterface::DeallocatePacket of the interface that returned it.
struct TCPPacket {
    PlayerID playerId;              // the connection's peer
    unsigned int length = 0;        // bytes at data, 1 to kTCPChunkBytes
    unsigned char* data = nullptr;  // the bytes, followed by a zero

private:
    friend class TCPInterface;
    std::uint64_t connection_ = 0;
    std::unique_ptr<unsigned char[]> bytes_;
};

// The largest chunk one read hands out.
inline constexpr std::size_t kTCPChunkBytes = 8096;
// Per connection: received bytes waiting for Receive (or taken and not yet released)
// above which the poll thread stops reading that connection until the script catches up.
inline constexpr std::size_t kTCPReceiveQueueBytes = 64 * 1024;
// Per connection: bytes waiting to be written. A Send that would pass it ends the
// connection instead (see Send).
inline constexpr std::size_t kTCPSendQueueBytes = 1024 * 1024;

// Every call is safe from any thread. Sockets are non-blocking and worked by the
// interface's own poll thread, which a wake-up descriptor stops at once.
//
// Order per connection: its new-connection (or completed-attempt) report comes first,
// Receive hands out none of its data before that report was taken, and its loss is
// reported only once every chunk of it has been taken and released.
class TCPInterface {
public:
    TCPInterface();
    ~TCPInterface();  // Stop
    TCPInterface(const TCPInterface&) = delete;
    TCPInterface& operator=(const TCPInterface&) = delete;

    // Starts the poll thread. With maxIncoming above 0 it also listens on port (0 = any
    // free port) at bindAddress (null or empty = all local addresses), with that backlog,
    // and accepts at most maxIncoming connections at once: further ones are closed at
    // once, unreported. False when already started or the port cannot be opened.
    bool Start(std::uint16_t port, std::uint16_t maxIncoming, const char* bindAddress = nullptr);
    // Closes every connection without reporting it (what is queued to send goes as far as
    // each socket takes it at once), ends the thread, and drops every queued report and
    // chunk. Packets already taken stay valid until released.
    void Stop();
    bool IsStarted() const;
    // The port listened on, 0 when not listening.
    std::uint16_t GetPort() const;

    // Begins a background connection to a dotted IPv4 host (names are not resolved) and
    // returns UNASSIGNED_PLAYER_ID at once; the outcome is reported by
    // HasCompletedConnectionAttempt or HasFailedConnectionAttempt. A bad host, or an
    // interface that is not started, gives a failed attempt (when started) or nothing.
    PlayerID Connect(const char* host, std::uint16_t port);

    // Each returns one queued report per call, oldest first, or UNASSIGNED_PLAYER_ID.
    PlayerID HasCompletedConnectionAttempt();
    PlayerID HasFailedConnectionAttempt();
    PlayerID HasNewConnection();
    // The other side closed, the connection failed, CloseConnection finished, or a Send
    // overflowed the connection's send queue.
    PlayerID HasLostConnection();

    // The next received chunk, or null.
    TCPPacket* Receive();
    void DeallocatePacket(TCPPacket* packet);

    // Queues the bytes for the open connection to that address; false when there is
    // none or it is closing. A stream never loses bytes in its middle: when its send
    // queue would pass kTCPSendQueueBytes, or memory runs out, none of these bytes is
    // queued, what still waits is dropped, the connection is reset and its loss is
    // reported (once, in the order above), and the call is false, as is every later
    // Send to it. So the peer receives a prefix of what was sent, then an error.
    bool Send(const void* data, std::size_t length, PlayerID to);
    // Writes what is queued for that connection, then closes it; its loss is reported.
    void CloseConnection(PlayerID to);

    // Received bytes not yet released, over every connection (tests, statistics).
    std::size_t QueuedBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace netkit
