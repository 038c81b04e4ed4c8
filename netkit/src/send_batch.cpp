// ENet's datagram send, defined here: inside a SendBatch it copies the datagram
// aside, otherwise it sends at once as the library would.
#include "send_batch.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace netkit {
namespace {

struct Datagram {
    std::size_t offset;
    std::size_t length;
    sockaddr_in to;
};

// The datagrams of every batch alive on a thread, the innermost last.
struct Store {
    std::vector<unsigned char> bytes;
    std::vector<Datagram> datagrams;
};

Store& ThisThread() {
    thread_local Store store;
    return store;
}

thread_local SendBatch* tlsInnermost = nullptr;
std::atomic<std::uint64_t> sentInBatches{0};

sockaddr_in ToSockaddr(const ENetAddress& a) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(a.port);
    sin.sin_addr.s_addr = a.host;
    return sin;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// What ENet expects: the bytes sent, 0 when the socket would block, -1 on error.
int SendNow(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, std::size_t count) {
    iovec parts[ENET_BUFFER_MAXIMUM];
    if (count > ENET_BUFFER_MAXIMUM) return -1;
    for (std::size_t i = 0; i < count; ++i) parts[i] = iovec{buffers[i].data, buffers[i].dataLength};
    msghdr message{};
    sockaddr_in to{};
    if (address != nullptr) {
        to = ToSockaddr(*address);
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
    }
    message.msg_iov = parts;
    message.msg_iovlen = count;
    ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<int>(sent);
    return WouldBlock(errno) ? 0 : -1;
}

}  // namespace

struct Gathering {
    // Copies a datagram into the innermost batch when it is for that batch's socket.
    static bool Take(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, std::size_t count,
                     std::size_t& total) {
        SendBatch* batch = tlsInnermost;
        if (batch == nullptr || batch->socket_ != socket || address == nullptr) return false;
        total = 0;
        for (std::size_t i = 0; i < count; ++i) total += buffers[i].dataLength;
        if (total > ENET_PROTOCOL_MAXIMUM_MTU) return false;
        Store& store = ThisThread();
        if (store.datagrams.size() - batch->first_ >= SendBatch::kMaxDatagrams) batch->Flush();
        std::size_t offset = store.bytes.size();
        for (std::size_t i = 0; i < count; ++i) {
            auto* part = static_cast<const unsigned char*>(buffers[i].data);
            store.bytes.insert(store.bytes.end(), part, part + buffers[i].dataLength);
        }
        store.datagrams.push_back({offset, total, ToSockaddr(*address)});
        return true;
    }
};

SendBatch::SendBatch(int socket) : socket_(socket), first_(ThisThread().datagrams.size()), outer_(tlsInnermost) {
    tlsInnermost = this;
}

SendBatch::~SendBatch() {
    Flush();
    tlsInnermost = outer_;
}

std::uint64_t SendBatch::Sent() { return sentInBatches.load(std::memory_order_relaxed); }

void SendBatch::Flush() {
    Store& store = ThisThread();
    std::size_t count = store.datagrams.size() - first_;
    if (count == 0) return;
    iovec parts[kMaxDatagrams];
    mmsghdr messages[kMaxDatagrams] = {};
    for (std::size_t i = 0; i < count; ++i) {
        Datagram& d = store.datagrams[first_ + i];
        parts[i] = iovec{store.bytes.data() + d.offset, d.length};
        messages[i].msg_hdr.msg_name = &d.to;
        messages[i].msg_hdr.msg_namelen = sizeof d.to;
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    // UDP may lose any datagram: one the system refuses is dropped, and when
    // the socket is full the rest of the round is too.
    std::size_t done = 0;
    while (done < count) {
        int sent = sendmmsg(socket_, messages + done, static_cast<unsigned>(count - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            sentInBatches.fetch_add(static_cast<std::uint64_t>(sent), std::memory_order_relaxed);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && WouldBlock(errno)) {
            break;
        } else {
            ++done;
        }
    }
    store.bytes.resize(store.datagrams[first_].offset);
    store.datagrams.resize(first_);
}

}  // namespace netkit

// Replaces the library's function of the same name and contract (enet.h).
int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t count) {
    std::size_t total = 0;
    if (netkit::Gathering::Take(socket, address, buffers, count, total)) return static_cast<int>(total);
    return netkit::SendNow(socket, address, buffers, count);
}
