// Datagrams that ENet sends during a round of socket work, gathered and sent
// together with sendmmsg: one system call per round instead of one per peer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace netkit {

// While one lives, what ENet sends on this socket from this thread is copied
// aside; it leaves when the batch ends, or earlier in groups of kMaxDatagrams.
// Batches nest; sends on other sockets or threads go out at once.
//
// ENet has no hook on its sending side, so send_batch.cpp defines ENet's own
// enet_socket_send and the dynamic linker prefers it to the library's copy.
// Should a future ENet bind that call internally, everything still works,
// one system call per datagram again (the loopback tests notice, by Sent()).
class SendBatch {
public:
    static constexpr std::size_t kMaxDatagrams = 64;

    explicit SendBatch(int socket);
    ~SendBatch();
    SendBatch(const SendBatch&) = delete;
    SendBatch& operator=(const SendBatch&) = delete;

    // Datagrams that have left through batches, in this process.
    static std::uint64_t Sent();

private:
    friend struct Gathering;
    void Flush();

    int socket_;
    std::size_t first_;  // this batch's first datagram in the thread's store
    SendBatch* outer_;
};

}  // namespace netkit
