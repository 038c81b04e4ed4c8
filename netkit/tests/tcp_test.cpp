// The TCP interface over 127.0.0.1 on ports the system picks, against plain sockets and
// against itself: report order, refusals, back-pressure, the incoming limit and closing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "netkit/tcp.h"

namespace {

using namespace netkit;

// Generous: only a hung interface runs into it.
bool WaitFor(const std::function<bool()>& done) {
    for (int waited = 0; waited < 10000; waited += 2) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

PlayerID WaitReport(PlayerID (TCPInterface::*report)(), TCPInterface& tcp) {
    PlayerID id = UNASSIGNED_PLAYER_ID;
    WaitFor([&] { return (id = (tcp.*report)()) != UNASSIGNED_PLAYER_ID; });
    return id;
}

// A plain blocking socket connected to 127.0.0.1:port.
int RawConnect(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return fd;
}

PlayerID LocalID(int fd) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
    return PlayerID{local.sin_addr.s_addr, ntohs(local.sin_port)};
}

std::string Take(TCPInterface& tcp) {
    TCPPacket* packet = nullptr;
    WaitFor([&] { return (packet = tcp.Receive()) != nullptr; });
    if (!packet) return "<none>";
    std::string text(reinterpret_cast<char*>(packet->data), packet->length);
    EXPECT_EQ(packet->data[packet->length], 0);
    tcp.DeallocatePacket(packet);
    return text;
}

// A free loopback port: bound once by the system, then given back.
std::uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(TCPInterface, ReportsANewClientItsDataAndThenItsLossInThatOrder) {
    TCPInterface server;
    ASSERT_TRUE(server.Start(0, 8, "127.0.0.1"));
    ASSERT_NE(server.GetPort(), 0);
    EXPECT_FALSE(server.Start(0, 8, "127.0.0.1"));  // already started

    int fd = RawConnect(server.GetPort());
    PlayerID client = LocalID(fd);
    ASSERT_EQ(::send(fd, "hello", 5, 0), 5);
    ::close(fd);

    // Nothing of a connection is handed out before its own report was taken.
    EXPECT_TRUE(WaitFor([&] { return server.QueuedBytes() == 5; }));
    EXPECT_EQ(server.Receive(), nullptr);
    EXPECT_EQ(WaitReport(&TCPInterface::HasNewConnection, server), client);
    TCPPacket* packet = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (packet = server.Receive()) != nullptr; }));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packet->data), packet->length), "hello");
    EXPECT_EQ(packet->playerId, client);
    // The loss waits until the last chunk is released.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.HasLostConnection(), UNASSIGNED_PLAYER_ID);
    server.DeallocatePacket(packet);
    EXPECT_EQ(WaitReport(&TCPInterface::HasLostConnection, server), client);
    EXPECT_EQ(server.QueuedBytes(), 0u);
}

TEST(TCPInterface, TwoInterfacesConnectAndTalkBothWays) {
    TCPInterface server, client;
    ASSERT_TRUE(server.Start(0, 8, "127.0.0.1"));
    ASSERT_TRUE(client.Start(0, 0));
    EXPECT_EQ(client.GetPort(), 0);  // nothing listens
    EXPECT_EQ(client.Connect("127.0.0.1", server.GetPort()), UNASSIGNED_PLAYER_ID);
    PlayerID toServer = WaitReport(&TCPInterface::HasCompletedConnectionAttempt, client);
    EXPECT_EQ(IPString(toServer), "127.0.0.1");
    EXPECT_EQ(toServer.port, server.GetPort());
    PlayerID toClient = WaitReport(&TCPInterface::HasNewConnection, server);

    EXPECT_TRUE(client.Send("ping", 4, toServer));
    EXPECT_EQ(Take(server), "ping");
    EXPECT_TRUE(server.Send("pong", 4, toClient));
    EXPECT_EQ(Take(client), "pong");
    EXPECT_FALSE(server.Send("x", 1, PlayerID{htonl(INADDR_LOOPBACK), 1}));  // no such connection

    // Closing writes what is queued first; both sides then see the loss.
    EXPECT_TRUE(server.Send("bye", 3, toClient));
    server.CloseConnection(toClient);
    EXPECT_EQ(Take(client), "bye");
    EXPECT_EQ(WaitReport(&TCPInterface::HasLostConnection, client), toServer);
    EXPECT_EQ(WaitReport(&TCPInterface::HasLostConnection, server), toClient);
    EXPECT_FALSE(server.Send("late", 4, toClient));
}

TEST(TCPInterface, RefusedAndMalformedAttemptsAreReportedAsFailed) {
    TCPInterface client;
    EXPECT_EQ(client.Connect("127.0.0.1", 1), UNASSIGNED_PLAYER_ID);  // not started: nothing
    ASSERT_TRUE(client.Start(0, 0));
    std::uint16_t port = FreePort();
    client.Connect("127.0.0.1", port);
    PlayerID failed = WaitReport(&TCPInterface::HasFailedConnectionAttempt, client);
    EXPECT_EQ(failed.port, port);
    client.Connect("localhost", port);  // names are not resolved
    EXPECT_EQ(WaitReport(&TCPInterface::HasFailedConnectionAttempt, client).port, port);
    EXPECT_EQ(client.HasCompletedConnectionAttempt(), UNASSIGNED_PLAYER_ID);
}

TEST(TCPInterface, APortInUseCannotBeListenedOn) {
    TCPInterface first, second;
    ASSERT_TRUE(first.Start(0, 4, "127.0.0.1"));
    EXPECT_FALSE(second.Start(first.GetPort(), 4, "127.0.0.1"));
    EXPECT_FALSE(second.IsStarted());
    EXPECT_FALSE(second.Start(0, 4, "not an address"));
}

TEST(TCPInterface, AFloodingPeerIsHeldBackAndLosesNothing) {
    TCPInterface server;
    ASSERT_TRUE(server.Start(0, 4, "127.0.0.1"));
    int fd = RawConnect(server.GetPort());
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    WaitReport(&TCPInterface::HasNewConnection, server);

    // Write until the kernel's buffers are full too: the interface stopped reading.
    std::string block(4096, 'a');
    std::size_t sent = 0;
    for (int idle = 0; idle < 50;) {
        ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            idle = 0;
        } else {
            ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_GT(sent, 2 * kTCPReceiveQueueBytes);
    EXPECT_LE(server.QueuedBytes(), kTCPReceiveQueueBytes + kTCPChunkBytes);
    ::close(fd);

    std::size_t got = 0;
    for (;;) {
        TCPPacket* packet = server.Receive();
        if (!packet) {
            if (server.HasLostConnection() != UNASSIGNED_PLAYER_ID) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        EXPECT_LE(server.QueuedBytes(), kTCPReceiveQueueBytes + kTCPChunkBytes);
        got += packet->length;
        server.DeallocatePacket(packet);
    }
    EXPECT_EQ(got, sent);
}

// Every 4-byte word of the stream holds its own offset, so a hole anywhere shows at once.
unsigned char StreamByte(std::size_t at) {
    auto word = static_cast<std::uint32_t>(at & ~std::size_t{3});
    return static_cast<unsigned char>(word >> (8 * (at & 3)));
}

TEST(TCPInterface, ASendThatWouldOverflowEndsThatConnectionWholeAndNoOther) {
    TCPInterface server;
    ASSERT_TRUE(server.Start(0, 4, "127.0.0.1"));
    int idle = RawConnect(server.GetPort());  // reads only once the stream was cut
    PlayerID idleId = WaitReport(&TCPInterface::HasNewConnection, server);
    int reader = RawConnect(server.GetPort());
    PlayerID readerId = WaitReport(&TCPInterface::HasNewConnection, server);
    timeval limit{10, 0};
    for (int fd : {idle, reader}) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    // The send queue and every kernel buffer on the way hold far less than this bound.
    std::vector<unsigned char> block(64 * 1024);
    std::size_t queued = 0;
    bool refused = false;
    for (int i = 0; i < 1024 && !refused; ++i) {
        for (std::size_t k = 0; k < block.size(); ++k) block[k] = StreamByte(queued + k);
        if (server.Send(block.data(), block.size(), idleId)) queued += block.size();
        else refused = true;
    }
    ASSERT_TRUE(refused);
    EXPECT_GT(queued + block.size(), kTCPSendQueueBytes);
    EXPECT_FALSE(server.Send("x", 1, idleId));  // a cut stream takes nothing more
    EXPECT_EQ(WaitReport(&TCPInterface::HasLostConnection, server), idleId);

    // The peer gets a prefix of the stream, then an error rather than a clean end.
    std::size_t got = 0, wrong = 0;
    ssize_t n;
    while ((n = ::recv(idle, block.data(), block.size(), 0)) > 0) {
        for (ssize_t k = 0; k < n; ++k) wrong += block[k] != StreamByte(got + k);
        got += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_EQ(wrong, 0u);
    EXPECT_LE(got, queued);

    // The other connection goes on, and the loss came once.
    EXPECT_TRUE(server.Send("still here", 10, readerId));
    char text[16] = {};
    EXPECT_EQ(::recv(reader, text, sizeof text, 0), 10);
    EXPECT_STREQ(text, "still here");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.HasLostConnection(), UNASSIGNED_PLAYER_ID);
    ::close(idle);
    ::close(reader);
}

TEST(TCPInterface, ConnectionsAboveTheLimitAreClosedUnreported) {
    TCPInterface server;
    ASSERT_TRUE(server.Start(0, 1, "127.0.0.1"));
    int first = RawConnect(server.GetPort());
    int second = RawConnect(server.GetPort());
    char byte = 0;
    EXPECT_EQ(::recv(second, &byte, 1, 0), 0);  // closed by the interface
    EXPECT_EQ(WaitReport(&TCPInterface::HasNewConnection, server), LocalID(first));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.HasNewConnection(), UNASSIGNED_PLAYER_ID);
    EXPECT_EQ(server.HasLostConnection(), UNASSIGNED_PLAYER_ID);
    ::close(first);
    ::close(second);
}

TEST(TCPInterface, StopClosesEverythingAndTheInterfaceStartsAgain) {
    TCPInterface server;
    ASSERT_TRUE(server.Start(0, 4, "127.0.0.1"));
    std::uint16_t port = server.GetPort();
    int fd = RawConnect(port);
    ASSERT_EQ(::send(fd, "x", 1, 0), 1);
    EXPECT_TRUE(WaitFor([&] { return server.QueuedBytes() == 1; }));
    WaitReport(&TCPInterface::HasNewConnection, server);
    TCPPacket* kept = server.Receive();
    ASSERT_NE(kept, nullptr);
    server.Stop();
    EXPECT_FALSE(server.IsStarted());
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
    EXPECT_EQ(server.HasLostConnection(), UNASSIGNED_PLAYER_ID);  // a stop is not a loss
    server.DeallocatePacket(kept);  // still valid after the stop
    EXPECT_EQ(server.QueuedBytes(), 0u);
    ::close(fd);
    EXPECT_TRUE(server.Start(port, 4, "127.0.0.1"));  // the port is free again at once
}

}  // namespace
