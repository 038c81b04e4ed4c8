// Datagrams that ENet reads during a round of socket work, taken from the
// socket in groups with recvmmsg: a round costs one or two system calls
// instead of one per datagram and one more to learn the socket is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace netkit {

// What was read from a socket and not yet handed to ENet. It belongs to one
// endpoint (its socket number may be reused once the host is gone): Clear it
// when the host goes.
class ReceiveRing {
public:
    static constexpr std::size_t kDatagrams = 16;
    static constexpr std::size_t kDatagramBytes = 4096;  // ENet's largest

    ReceiveRing();
    ~ReceiveRing();
    void Clear() { next_ = count_ = 0; }

    // Within a round of socket work, a read that did not fill the ring found
    // the socket empty; the round asks the system no more, and what arrives
    // meanwhile waits for the next round.
    void BeginRound() {
        inRound_ = true;
        drained_ = false;
    }
    void EndRound() { inRound_ = false; }

    // Datagrams read from the system so far, in this process, and the calls
    // that read them (the loopback tests check the ratio).
    static std::uint64_t Datagrams();
    static std::uint64_t Calls();

private:
    friend struct Reading;
    struct Slot;
    std::unique_ptr<Slot[]> slots_;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    bool inRound_ = false;
    bool drained_ = false;
};

// While one lives, what ENet reads from this socket on this thread comes
// through the ring. ENet has no hook on its receiving side, so
// receive_batch.cpp defines ENet's own enet_socket_receive (as send_batch.cpp
// does for sending); everything else is read as the library would.
class ReceiveBatch {
public:
    ReceiveBatch(int socket, ReceiveRing& ring);
    ~ReceiveBatch();
    ReceiveBatch(const ReceiveBatch&) = delete;
    ReceiveBatch& operator=(const ReceiveBatch&) = delete;

private:
    friend struct Reading;
    int socket_;
    ReceiveRing& ring_;
    ReceiveBatch* outer_;
};

}  // namespace netkit
