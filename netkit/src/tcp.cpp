// The TCP interface: one poll thread per interface over non-blocking sockets; reports and
// received chunks wait in queues under one lock, bounded per connection.
#include "netkit/tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace netkit {

namespace {

// The address stays in network byte order as the socket gave it; only the port is turned into host
// order. SockaddrOf undoes this, so a PlayerID goes back and forth unchanged.
PlayerID PeerOf(const sockaddr_in& address) {
    return PlayerID{address.sin_addr.s_addr, ntohs(address.sin_port)};
}

sockaddr_in SockaddrOf(PlayerID id) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = id.binaryAddress;
    address.sin_port = htons(id.port);
    return address;
}

}  // namespace

struct TCPInterface::Impl {
    // A record lives in connections from Add until one of three things happens: HasLostConnection
    // reports it, FinishConnecting drops a failed connect, or Stop clears everything. It stays
    // after closing so that its chunks can still be released.
    struct Connection {
        int fd = -1;
        PlayerID peer;
        bool incoming = false;
        bool connecting = false;  // outgoing and not yet established
        bool announced = false;   // its new-connection or completed report was taken
        bool closing = false;     // CloseConnection: write what is queued, then close
        bool aborted = false;     // a send overflowed: reset, nothing more is written
        bool hungUp = false;      // the socket reported a hang-up while we were not reading
        bool dead = false;        // closed; its loss waits for its chunks to be released
        std::vector<unsigned char> out;
        // Bytes of out already sent; out[outOffset..] still waits to go.
        std::size_t outOffset = 0;
        // Counts chunks still in received, or handed out by Receive and not yet passed to
        // DeallocatePacket.
        std::size_t heldBytes = 0;  // received and not yet released
        unsigned heldPackets = 0;

        // A closing connection is no longer read. A connection at its byte bound is left out of
        // POLLIN until DeallocatePacket brings it back under, so unread data stays in the socket.
        bool Reading() const { return !closing && heldBytes < kTCPReceiveQueueBytes; }
        std::size_t Unsent() const { return out.size() - outOffset; }

        // Appends to the send queue; false when memory runs out. The written front is
        // dropped only once it is half the queue, so a steady writer does not move the
        // whole queue on every send.
        bool Queue(const unsigned char* bytes, std::size_t length) {
            try {
                // Example: out holds 100 bytes with outOffset 60. Since 60 ≥ 50, the 60 sent bytes
                // are erased and the 40 unsent ones move to offset 0 before the append.
                if (outOffset > 0 && outOffset >= out.size() / 2) {
                    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outOffset));
                    outOffset = 0;
                }
                out.insert(out.end(), bytes, bytes + length);
                return true;
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
    };

    // Guards every field below. Run gives it up only while it sits in poll.
    mutable std::mutex lock;
    std::thread thread;
    bool started = false;
    bool stopping = false;
    // An eventfd that Run always polls. Wake writes to it so that a change made under the lock (a
    // new connection, queued bytes, a close, a stop) ends poll and the poll set is rebuilt.
    int wake = -1;
    int listener = -1;
    std::uint16_t port = 0;
    std::uint16_t maxIncoming = 0;
    // Ids start at 1 because Run uses 0 to mark the wake and listener entries. Stop does not reset
    // nextId, so an old packet's id never matches a later connection.
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, Connection> connections;  // by id: oldest first
    // completed and fresh hold ids that wait for Announce. failed holds only addresses, since a
    // failed attempt keeps no record.
    std::deque<std::uint64_t> completed;
    std::deque<PlayerID> failed;
    std::deque<std::uint64_t> fresh;
    std::deque<std::uint64_t> lost;  // dead connections, in the order they died
    // Chunks of all connections in the order they arrived.
    std::deque<TCPPacket*> received;
    // Sum over all connections, returned by QueuedBytes.
    std::size_t heldBytes = 0;

    // Each write adds 1 to the eventfd counter, and Run drains the whole counter with one read.
    void Wake() const {
        std::uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    }

    Connection* Find(std::uint64_t id) {
        auto it = connections.find(id);
        return it == connections.end() ? nullptr : &it->second;
    }

    // The open connection to an address (an old one may still wait for its loss report).
    Connection* FindOpen(PlayerID peer) {
        // Connections still connecting are skipped too, so Send and CloseConnection act only on
        // established streams. The map order makes the oldest match win.
        for (auto& [id, c] : connections)
            if (!c.dead && !c.connecting && c.peer == peer) return &c;
        return nullptr;
    }

    std::uint64_t Add(int fd, PlayerID peer, bool incoming, bool connecting) {
        std::uint64_t id = nextId++;
        Connection& c = connections[id];
        c.fd = fd;
        c.peer = peer;
        c.incoming = incoming;
        c.connecting = connecting;
        return id;
    }

    static void CloseSocket(Connection& c) {
        if (c.aborted) {
            // A reset, not a clean end: the peer must not take a cut stream for a whole one.
            linger reset{1, 0};
            ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        ::close(c.fd);
        c.fd = -1;
    }

    // The record is kept so its chunks can still be released and its loss reported after them. The
    // send queue is emptied because nothing more can be written.
    void Kill(std::uint64_t id, Connection& c) {
        CloseSocket(c);
        c.dead = true;
        c.out.clear();
        c.outOffset = 0;
        lost.push_back(id);
    }

    // Ends a connection whose stream cannot go on whole: what waits is dropped, and the
    // poll thread closes it (as a finished CloseConnection) so its loss is reported once.
    void Abort(Connection& c) {
        // Swapping with an empty vector frees the memory itself; clear would keep the capacity.
        std::vector<unsigned char>().swap(c.out);
        c.outOffset = 0;
        // closing with nothing unsent makes Run kill it on its next round; aborted makes
        // CloseSocket send a reset.
        c.closing = c.aborted = true;
        Wake();
    }

    // Takes the oldest report of a connection that begins: from now on its chunks go out.
    PlayerID Announce(std::deque<std::uint64_t>& reports) {
        if (reports.empty()) return UNASSIGNED_PLAYER_ID;
        // The id is still in connections, because HasLostConnection erases only announced
        // connections and Stop clears these queues with the map.
        Connection* c = Find(reports.front());
        reports.pop_front();
        // From here on, Receive hands out this connection's chunks and HasLostConnection may
        // report it.
        c->announced = true;
        return c->peer;
    }

    std::size_t IncomingCount() const {
        std::size_t n = 0;
        // Dead incoming connections still count, so a lost one holds its slot until
        // HasLostConnection erases it.
        for (const auto& [id, c] : connections) n += c.incoming;
        return n;
    }

    void Accept() {
        for (;;) {
            sockaddr_in from{};
            socklen_t size = sizeof from;
            int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;  // EAGAIN, or a connection that died in the backlog
            // Over the limit, the connection is accepted and closed at once, and the loop goes on
            // draining the backlog.
            if (IncomingCount() >= maxIncoming) {
                ::close(fd);
                continue;
            }
            // Accepted sockets are already established, so they go straight to the new-connection
            // queue.
            fresh.push_back(Add(fd, PeerOf(from), true, false));
        }
    }

    void FinishConnecting(std::uint64_t id, Connection& c) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        // The connect is still pending; a later POLLOUT checks again.
        if (error == EINPROGRESS) return;
        // A failed attempt is never a connection: its record is erased and only the address is
        // reported.
        if (error != 0) {
            ::close(c.fd);
            failed.push_back(c.peer);
            connections.erase(id);
            return;
        }
        c.connecting = false;
        completed.push_back(id);
    }

    // Reads until the connection's queue is full or the socket has nothing more.
    void Read(std::uint64_t id, Connection& c, unsigned char* buffer) {
        // The check comes before each recv, so the held bytes can end up just under one chunk
        // above the bound.
        while (c.heldBytes < kTCPReceiveQueueBytes) {
            ssize_t n = ::recv(c.fd, buffer, kTCPChunkBytes, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            // Zero means the peer ended the stream; any other error ends it too. Either way the
            // connection dies.
            if (n <= 0) {
                Kill(id, c);
                return;
            }
            TCPPacket* packet = new (std::nothrow) TCPPacket;
            // One extra zero byte follows the data; it is not counted in length.
            unsigned char* bytes = packet ? new (std::nothrow) unsigned char[n + 1] : nullptr;
            if (!bytes) {  // out of memory: leave the rest in the socket for a later round
                delete packet;
                return;
            }
            std::memcpy(bytes, buffer, static_cast<std::size_t>(n));
            bytes[n] = 0;
            packet->bytes_.reset(bytes);
            packet->data = bytes;
            packet->length = static_cast<unsigned int>(n);
            packet->playerId = c.peer;
            packet->connection_ = id;
            received.push_back(packet);
            c.heldBytes += static_cast<std::size_t>(n);
            ++c.heldPackets;
            heldBytes += static_cast<std::size_t>(n);
        }
    }

    void Write(std::uint64_t id, Connection& c) {
        while (c.Unsent() > 0) {
            // MSG_NOSIGNAL makes a peer that closed give an error instead of a SIGPIPE signal.
            ssize_t n = ::send(c.fd, c.out.data() + c.outOffset, c.Unsent(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            if (n < 0) {
                Kill(id, c);
                return;
            }
            c.outOffset += static_cast<std::size_t>(n);
        }
        // Everything is sent: the buffer is emptied but keeps its capacity.
        c.out.clear();
        c.outOffset = 0;
    }

    // Each round builds the poll set under the lock, lets the lock go only during poll, then
    // handles the results under the lock. Entry 0 is always the wake eventfd.
    void Run() {
        std::vector<unsigned char> buffer(kTCPChunkBytes);
        std::vector<pollfd> fds;
        std::vector<std::uint64_t> ids;
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            fds.assign(1, pollfd{wake, POLLIN, 0});
            ids.assign(1, 0);
            if (listener >= 0) {
                fds.push_back(pollfd{listener, POLLIN, 0});
                ids.push_back(0);
            }
            for (auto& [id, c] : connections) {
                if (c.dead) continue;
                // A closing connection with nothing left to send is closed here; this is also how
                // aborted connections end.
                if (c.closing && c.Unsent() == 0) {
                    Kill(id, c);
                    continue;
                }
                short events = 0;
                // A non-blocking connect reports success or failure by becoming writable.
                if (c.connecting) {
                    events = POLLOUT;
                } else {
                    if (c.Reading()) events |= POLLIN;
                    if (c.Unsent() > 0) events |= POLLOUT;
                }
                // A hang-up is reported whatever we ask for: wait until we read again.
                if (events == 0 || (c.hungUp && !c.Reading())) continue;
                c.hungUp = false;
                fds.push_back(pollfd{c.fd, events, 0});
                ids.push_back(id);
            }
            guard.unlock();
            // There is no timeout: only socket events or Wake end the wait.
            int ready = ::poll(fds.data(), fds.size(), -1);
            guard.lock();
            if (stopping) break;
            // A poll error such as EINTR just rebuilds the set and tries again.
            if (ready <= 0) continue;
            // Drained so the eventfd does not stay readable and spin the loop.
            if (fds[0].revents) {
                std::uint64_t count = 0;
                (void)!::read(wake, &count, sizeof count);
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                if (ids[i] == 0) {
                    Accept();
                    continue;
                }
                Connection* c = Find(ids[i]);
                // Checked again because the lock was released during poll.
                if (!c || c->dead) continue;
                if (c->connecting) {
                    FinishConnecting(ids[i], *c);
                    continue;
                }
                short revents = fds[i].revents;
                // Hang-ups and errors are read too, so that recv returns the end or the error and
                // the connection is killed. If its queue is full, it is only marked hungUp and
                // left out of poll until reading resumes.
                if ((revents & (POLLIN | POLLHUP | POLLERR)) && c->Reading()) Read(ids[i], *c, buffer.data());
                else if (revents & (POLLHUP | POLLERR)) c->hungUp = true;
                // Read may have killed it.
                if (!c->dead && (revents & POLLOUT)) Write(ids[i], *c);
            }
        }
    }
};

TCPInterface::TCPInterface() : impl_(new Impl) {}

// The thread is joined before impl_ and its state are destroyed.
TCPInterface::~TCPInterface() { Stop(); }

// A maxIncoming of 0 means no listener at all, so only outgoing connections are possible. Port 0
// lets the system choose, and getsockname reads back the real port for GetPort.
bool TCPInterface::Start(std::uint16_t port, std::uint16_t maxIncoming, const char* bindAddress) {
    std::lock_guard<std::mutex> guard(impl_->lock);
    Impl& s = *impl_;
    if (s.started) return false;
    int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) return false;
    int listener = -1;
    std::uint16_t bound = 0;
    if (maxIncoming > 0) {
        PlayerID local{INADDR_ANY, port};
        // A null or empty bindAddress binds to any local address.
        if (bindAddress && bindAddress[0] && !MakePlayerID(bindAddress, port, local)) {
            ::close(wake);
            return false;
        }
        sockaddr_in address = SockaddrOf(local);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int on = 1;
        socklen_t size = sizeof address;
        if (listener < 0 || ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, maxIncoming) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            if (listener >= 0) ::close(listener);
            ::close(wake);
            return false;
        }
        bound = ntohs(address.sin_port);
    }
    s.wake = wake;
    s.listener = listener;
    s.port = bound;
    s.maxIncoming = maxIncoming;
    s.stopping = false;
    try {
        // Run first takes the lock, so it starts working only after Start has finished and
        // released it.
        s.thread = std::thread([&s] { s.Run(); });
    } catch (...) {
        if (listener >= 0) ::close(listener);
        ::close(wake);
        s.listener = s.wake = -1;
        s.port = 0;
        return false;
    }
    s.started = true;
    return true;
}

// The join happens outside the lock, because Run must take the lock again after poll returns
// before it can see stopping.
void TCPInterface::Stop() {
    Impl& s = *impl_;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.started) return;
        s.stopping = true;
        s.Wake();
    }
    s.thread.join();
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto& [id, c] : s.connections) {
        if (c.fd < 0) continue;
        // What was sent just before the stop still goes, as far as the socket takes it now.
        if (!c.connecting && c.Unsent() > 0)
            (void)::send(c.fd, c.out.data() + c.outOffset, c.Unsent(), MSG_NOSIGNAL | MSG_DONTWAIT);
        Impl::CloseSocket(c);
    }
    // Packets already handed out by Receive are not here; their later DeallocatePacket finds no
    // connection and only frees them.
    for (TCPPacket* packet : s.received) delete packet;
    s.connections.clear();
    s.received.clear();
    s.completed.clear();
    s.failed.clear();
    s.fresh.clear();
    s.lost.clear();
    s.heldBytes = 0;
    if (s.listener >= 0) ::close(s.listener);
    ::close(s.wake);
    s.listener = s.wake = -1;
    s.port = 0;
    s.started = false;
    // Start may be called again after this.
    s.stopping = false;
}

bool TCPInterface::IsStarted() const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->started;
}

std::uint16_t TCPInterface::GetPort() const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->port;
}

// Always returns UNASSIGNED_PLAYER_ID. The outcome comes later through
// HasCompletedConnectionAttempt or HasFailedConnectionAttempt, even for failures found here. When
// the interface is not started, nothing is queued.
PlayerID TCPInterface::Connect(const char* host, std::uint16_t port) {
    std::lock_guard<std::mutex> guard(impl_->lock);
    Impl& s = *impl_;
    if (!s.started) return UNASSIGNED_PLAYER_ID;
    PlayerID peer{0, port};
    if (!MakePlayerID(host, port, peer)) {
        s.failed.push_back(peer);
        return UNASSIGNED_PLAYER_ID;
    }
    sockaddr_in address = SockaddrOf(peer);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        s.failed.push_back(peer);
        return UNASSIGNED_PLAYER_ID;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // A connect that succeeds at once is reported as completed without waiting for poll.
        s.completed.push_back(s.Add(fd, peer, false, false));
        s.Wake();
    } else if (errno == EINPROGRESS) {
        s.Add(fd, peer, false, true);
        s.Wake();
    } else {
        ::close(fd);
        s.failed.push_back(peer);
    }
    return UNASSIGNED_PLAYER_ID;
}

PlayerID TCPInterface::HasCompletedConnectionAttempt() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->Announce(impl_->completed);
}

PlayerID TCPInterface::HasFailedConnectionAttempt() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    Impl& s = *impl_;
    if (s.failed.empty()) return UNASSIGNED_PLAYER_ID;
    PlayerID peer = s.failed.front();
    s.failed.pop_front();
    return peer;
}

PlayerID TCPInterface::HasNewConnection() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->Announce(impl_->fresh);
}

// Dead connections are checked in the order they died. One is reported only once it was announced
// and all its chunks were released; only then is its record erased.
PlayerID TCPInterface::HasLostConnection() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    Impl& s = *impl_;
    for (auto it = s.lost.begin(); it != s.lost.end(); ++it) {
        Impl::Connection* c = s.Find(*it);
        // Ids in lost always have a record, since only this loop erases them.
        if (!c->announced || c->heldPackets > 0) continue;
        PlayerID peer = c->peer;
        s.connections.erase(*it);
        s.lost.erase(it);
        return peer;
    }
    return UNASSIGNED_PLAYER_ID;
}

// Chunks of connections not yet announced are skipped, so their data never comes before their
// connection report; other chunks keep arrival order. The caller owns the packet and must give it
// back through DeallocatePacket to release its bytes.
TCPPacket* TCPInterface::Receive() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    Impl& s = *impl_;
    for (auto it = s.received.begin(); it != s.received.end(); ++it) {
        Impl::Connection* c = s.Find((*it)->connection_);
        if (!c->announced) continue;
        TCPPacket* packet = *it;
        s.received.erase(it);
        return packet;
    }
    return nullptr;
}

void TCPInterface::DeallocatePacket(TCPPacket* packet) {
    if (!packet) return;
    {
        std::lock_guard<std::mutex> guard(impl_->lock);
        Impl& s = *impl_;
        // After a Stop the connection is gone and its bytes were already written off.
        if (Impl::Connection* c = s.Find(packet->connection_)) {
            // Whether this connection's reading was paused by the bound before this release.
            bool wasFull = !c->Reading();
            c->heldBytes -= packet->length;
            --c->heldPackets;
            s.heldBytes -= packet->length;
            // Wake only when this release turns reading back on, so Run adds POLLIN for it.
            if (wasFull && c->Reading() && s.started) s.Wake();
        }
    }
    delete packet;
}

bool TCPInterface::Send(const void* data, std::size_t length, PlayerID to) {
    std::lock_guard<std::mutex> guard(impl_->lock);
    Impl& s = *impl_;
    Impl::Connection* c = s.started ? s.FindOpen(to) : nullptr;
    // A connection that is closing or aborted takes nothing more.
    if (!c || c->closing || (length > 0 && !data)) return false;
    if (length == 0) return true;
    // Refusing these bytes and taking later ones would leave a hole in the stream.
    if (length > kTCPSendQueueBytes - c->Unsent() || !c->Queue(static_cast<const unsigned char*>(data), length)) {
        s.Abort(*c);
        return false;
    }
    s.Wake();
    return true;
}

// The bytes already queued still go out; Run closes the socket once they are sent, and the loss is
// reported later through HasLostConnection. Unknown or still-connecting peers are left alone.
void TCPInterface::CloseConnection(PlayerID to) {
    std::lock_guard<std::mutex> guard(impl_->lock);
    Impl& s = *impl_;
    if (Impl::Connection* c = s.started ? s.FindOpen(to) : nullptr) {
        c->closing = true;
        s.Wake();
    }
}

// Bytes received and not yet released, over all connections.
std::size_t TCPInterface::QueuedBytes() const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->heldBytes;
}

}  // namespace netkit
