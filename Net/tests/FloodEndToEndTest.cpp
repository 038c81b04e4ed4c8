// Half-open connection floods against the real server binary, over loopback only: one
// address sends connects it never acknowledges, a good client from another address
// still joins, and the flooding address is answered again within seconds once it
// stops. Bounded in count and time.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "EndToEndFixture.h"

namespace {

constexpr uint32_t kConnectData = 0x4E4B0001;
constexpr uint32_t kChannels = 33;

// A UDP socket on a loopback address of its own (not through ENet: the test links
// netkit, which takes over ENet's socket calls).
int SocketOn(const char* szLocal)
{
	int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in local{};
	local.sin_family = AF_INET;
	inet_pton(AF_INET, szLocal, &local.sin_addr);
	if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

// One ENet connect command, as a client's first datagram; never followed by the
// acknowledgement of the server's answer.
void SendConnect(int fd, uint16_t port, uint32_t connectID)
{
	struct __attribute__((packed)) {
		ENetProtocolHeader header;
		ENetProtocolConnect connect;
	} d{};
	d.header.peerID = ENET_HOST_TO_NET_16(static_cast<uint16_t>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
	d.header.sentTime = ENET_HOST_TO_NET_16(1);
	d.connect.header.command = static_cast<uint8_t>(int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
	d.connect.header.channelID = 0xFF;
	d.connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
	d.connect.outgoingPeerID = ENET_HOST_TO_NET_16(static_cast<uint16_t>(connectID & 0xFFF));
	d.connect.mtu = ENET_HOST_TO_NET_32(1392);
	d.connect.windowSize = ENET_HOST_TO_NET_32(65536);
	d.connect.channelCount = ENET_HOST_TO_NET_32(kChannels);
	d.connect.packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
	d.connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
	d.connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
	d.connect.connectID = connectID;
	d.connect.data = ENET_HOST_TO_NET_32(kConnectData);
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons(port);
	inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
	sendto(fd, &d, sizeof(d), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

// How many of the server's answers (its verify-connect commands) reach fd within ms.
int Answers(int fd, uint32_t ms)
{
	int n = 0;
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
	unsigned char buffer[1500];
	while (std::chrono::steady_clock::now() < until) {
		pollfd p{fd, POLLIN, 0};
		if (poll(&p, 1, 20) > 0 && recv(fd, buffer, sizeof(buffer), 0) > 0)
			++n;
	}
	return n;
}

TEST(FloodEndToEnd, HalfOpenConnectionsFromOneAddressNeverLockOthersOut)
{
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	ASSERT_TRUE(server.Start(options)) << server.Error();

	// 150 connects from 127.0.0.2, each from its own port, never acknowledged.
	std::vector<int> flood;
	for (uint32_t i = 0; i < 150; ++i) {
		int fd = SocketOn("127.0.0.2");
		ASSERT_GE(fd, 0);
		SendConnect(fd, server.Port(), 1000 + i);
		flood.push_back(fd);
	}
	int answered = 0;
	for (int fd : flood)
		answered += Answers(fd, 5) > 0;
	EXPECT_LE(answered, 4) << "one address holds at most its half-open allowance";

	std::unique_ptr<bot::Bot> good = Joined(server.Port(), "good");
	EXPECT_TRUE(good->IsConnected());

	// The flood stops; within seconds its address is answered again.
	for (int fd : flood)
		close(fd);
	int fd = SocketOn("127.0.0.2");
	bool bBack = false;
	for (int attempt = 0; attempt < 20 && !bBack; ++attempt) {
		SendConnect(fd, server.Port(), 5000 + static_cast<uint32_t>(attempt));
		bBack = Answers(fd, 500) > 0;
	}
	close(fd);
	EXPECT_TRUE(bBack);

	good->Disconnect();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

} // namespace
