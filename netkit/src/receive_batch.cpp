// ENet's datagram read, defined here: inside a ReceiveBatch it serves the
// ring, refilled with recvmmsg; otherwise it reads one datagram as the library
// would.
#include "receive_batch.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace netkit {
namespace {

// The innermost ReceiveBatch on this thread; batches nest, each remembering the one it hid and
// restoring it when destroyed.
thread_local ReceiveBatch* tlsInnermost = nullptr;
// Process-wide counters shared by all threads; relaxed order suffices because they are only read
// as totals through Datagrams and Calls.
std::atomic<std::uint64_t> datagramsRead{0};
std::atomic<std::uint64_t> readCalls{0};

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void ToAddress(const sockaddr_in& sin, ENetAddress* address) {
    if (address == nullptr) return;
    address->host = sin.sin_addr.s_addr;
    address->port = ntohs(sin.sin_port);
}

// What ENet expects: the bytes read, 0 when there is nothing, -1 on error. A
// datagram too long for the buffers is dropped here, never handed on cut.
int ReadNow(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, std::size_t count) {
    iovec parts[ENET_BUFFER_MAXIMUM];
    // A request with more buffers than the iovec array holds fails as an error before any read.
    if (count > ENET_BUFFER_MAXIMUM) return -1;
    for (std::size_t i = 0; i < count; ++i) parts[i] = iovec{buffers[i].data, buffers[i].dataLength};
    sockaddr_in from{};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = parts;
    message.msg_iovlen = count;
    for (;;) {
        // recvmsg overwrites msg_namelen with the sender's address size, so each retry resets it.
        message.msg_namelen = sizeof from;
        ssize_t got = recvmsg(socket, &message, MSG_NOSIGNAL);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return WouldBlock(errno) ? 0 : -1;
        // A truncated datagram is skipped and the next one read, so ENet never sees a partial
        // datagram.
        if (message.msg_flags & MSG_TRUNC) continue;
        ToAddress(from, address);
        return static_cast<int>(got);
    }
}

}  // namespace

struct ReceiveRing::Slot {
    sockaddr_in from;
    std::size_t length;
    bool cut;
    unsigned char bytes[kDatagramBytes];
};

ReceiveRing::ReceiveRing() = default;
ReceiveRing::~ReceiveRing() = default;

std::uint64_t ReceiveRing::Datagrams() { return datagramsRead.load(std::memory_order_relaxed); }
std::uint64_t ReceiveRing::Calls() { return readCalls.load(std::memory_order_relaxed); }

struct Reading {
    static int Read(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, std::size_t count) {
        ReceiveBatch* batch = tlsInnermost;
        // Without a batch on this thread, or with one for another socket, the read goes straight
        // to the socket.
        if (batch == nullptr || batch->socket_ != socket) return ReadNow(socket, address, buffers, count);
        return Next(socket, batch->ring_, address, buffers, count);
    }

    // Refills an empty ring; false when the socket has nothing (error set in result).
    static bool Refill(ENetSocket socket, ReceiveRing& ring, int& result) {
        // Once this round has found the socket empty, further refills return 0 at once without
        // another system call.
        if (ring.inRound_ && ring.drained_) {
            result = 0;
            return false;
        }
        // The slots are allocated on the first refill and kept for the ring's life.
        if (!ring.slots_) ring.slots_.reset(new ReceiveRing::Slot[ReceiveRing::kDatagrams]);
        iovec parts[ReceiveRing::kDatagrams];
        mmsghdr messages[ReceiveRing::kDatagrams] = {};
        for (std::size_t i = 0; i < ReceiveRing::kDatagrams; ++i) {
            ReceiveRing::Slot& s = ring.slots_[i];
            parts[i] = iovec{s.bytes, sizeof s.bytes};
            messages[i].msg_hdr.msg_name = &s.from;
            messages[i].msg_hdr.msg_namelen = sizeof s.from;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        int got;
        do {
            got = recvmmsg(socket, messages, ReceiveRing::kDatagrams, MSG_DONTWAIT, nullptr);
        } while (got < 0 && errno == EINTR);
        readCalls.fetch_add(1, std::memory_order_relaxed);
        // Fewer datagrams than slots means the socket held no more at that moment, so the ring is
        // marked drained.
        if (got < static_cast<int>(ReceiveRing::kDatagrams)) ring.drained_ = true;
        if (got <= 0) {
            // EAGAIN or EWOULDBLOCK mean nothing waiting and give 0; any other error gives -1,
            // ENet's error value.
            result = got < 0 && !WouldBlock(errno) ? -1 : 0;
            return false;
        }
        datagramsRead.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
        for (int i = 0; i < got; ++i) {
            ring.slots_[i].length = messages[i].msg_len;
            ring.slots_[i].cut = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
        }
        ring.next_ = 0;
        // If 5 datagrams arrived, next_ is 0 and count_ is 5, so Next serves slots 0 to 4 before
        // refilling.
        ring.count_ = static_cast<std::size_t>(got);
        return true;
    }

    static int Next(ENetSocket socket, ReceiveRing& ring, ENetAddress* address, ENetBuffer* buffers,
                    std::size_t count) {
        // The total capacity of ENet's buffers; a datagram longer than this is skipped, as ReadNow
        // skips truncated ones.
        std::size_t room = 0;
        for (std::size_t i = 0; i < count; ++i) room += buffers[i].dataLength;
        const ReceiveRing::Slot* next = nullptr;
        while (next == nullptr) {
            if (ring.next_ == ring.count_) {
                int result = 0;
                if (!Refill(socket, ring, result)) return result;
            }
            const ReceiveRing::Slot& s = ring.slots_[ring.next_++];
            // Slots truncated by the kernel or too long for the buffers are passed over; the loop
            // refills when the ring runs out.
            if (!s.cut && s.length <= room) next = &s;
        }
        const ReceiveRing::Slot& s = *next;
        std::size_t at = 0;
        // The datagram is scattered across the buffers in order: 100 bytes into two 60-byte
        // buffers fills the first and puts 40 in the second.
        for (std::size_t i = 0; i < count && at < s.length; ++i) {
            std::size_t n = std::min(buffers[i].dataLength, s.length - at);
            std::memcpy(buffers[i].data, s.bytes + at, n);
            at += n;
        }
        ToAddress(s.from, address);
        return static_cast<int>(s.length);
    }
};

ReceiveBatch::ReceiveBatch(int socket, ReceiveRing& ring) : socket_(socket), ring_(ring), outer_(tlsInnermost) {
    tlsInnermost = this;
}

ReceiveBatch::~ReceiveBatch() { tlsInnermost = outer_; }

}  // namespace netkit

// Replaces the library's function of the same name and contract (enet.h).
int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t count) {
    // Every ENet socket read in the process comes here, so a batch affects only its own socket on
    // its own thread.
    return netkit::Reading::Read(socket, address, buffers, count);
}
