// Half-open connection floods against the real server binary, over loopback only:
// connects that are never acknowledged, from one address or from many, while good
// clients from another address still get in, and the flooding address is answered
// again within seconds once it stops. Bounded in count and time.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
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

// One socket on each of 127.0.1.1 to 127.0.1.200, each sending one connect per burst
// to each port, as a flood from many addresses would.
class CManyAddressFlood {
public:
	static constexpr int kAddresses = 200;

	bool Open()
	{
		for (int i = 1; i <= kAddresses; ++i) {
			int fd = SocketOn(("127.0.1." + std::to_string(i)).c_str());
			if (fd < 0)
				return false;
			m_fds.push_back(fd);
		}
		return true;
	}
	~CManyAddressFlood()
	{
		for (int fd : m_fds)
			close(fd);
	}
	void Burst(const std::vector<uint16_t>& ports)
	{
		++m_uiBurst;
		for (uint16_t port : ports)
			for (std::size_t i = 0; i < m_fds.size(); ++i)
				SendConnect(m_fds[i], port, m_uiBurst * 1000 + static_cast<uint32_t>(i));
	}

private:
	std::vector<int> m_fds;
	uint32_t m_uiBurst = 0;
};

constexpr const char* kAdminPassword = "test-admin-password";
// Generous, not a measure of speed: a newcomer that a full table turns away waits for
// ENet's next connect retry after the flood's peers go, 3.5 s in even when they go
// after 2 s.
constexpr uint64_t kLockedOutMs = 3000;

uint64_t MsSince(uint64_t startUs)
{
	return (bot::NowUs() - startUs) / 1000;
}

// Connects to the console port with the administrator password; the time until it
// was accepted in ms, or UINT64_MAX when it was not within kWait.
uint64_t ConsoleGetsIn(uint16_t port)
{
	std::unique_ptr<netkit::Client> console = netkit::Client::Create();
	uint64_t start = bot::NowUs();
	if (!console || !console->Connect("127.0.0.1", port, kAdminPassword))
		return UINT64_MAX;
	while (MsSince(start) < kWait) {
		while (netkit::Packet* p = console->Receive()) {
			bool bAccepted = p->data[0] == netkit::ID_CONNECTION_ACCEPTED;
			console->DeallocatePacket(p);
			if (bAccepted) {
				uint64_t ms = MsSince(start);
				console->Disconnect(100);
				return ms;
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return UINT64_MAX;
}

// A bot that connects and joins; the time until "InitGame" in ms, or UINT64_MAX.
uint64_t PlayerJoins(uint16_t port, const std::string& nick)
{
	std::unique_ptr<bot::Bot> player = bot::Bot::Create();
	uint64_t start = bot::NowUs();
	if (!player || player->Connect("127.0.0.1", port, nullptr, kWait) != "ConnectionAccepted" ||
	    !player->Join(nick, kWait))
		return UINT64_MAX;
	uint64_t ms = MsSince(start);
	player->Disconnect();
	return ms;
}

struct FloodCase {
	const char* szName;
	int iBursts;  // one every 2 s
};

TEST(FloodEndToEnd, BurstsFromManyAddressesNeverLockAConsoleOrAPlayerOut)
{
	for (const FloodCase& c : {FloodCase{"one burst", 1}, FloodCase{"a burst every 2 s", 4}}) {
		SCOPED_TRACE(c.szName);
		bot::ServerProcess server;
		bot::ServerOptions options;
		options.binary = SERVER_BINARY;
		options.rcon = true;
		ASSERT_TRUE(server.Start(options)) << server.Error();
		uint16_t usConsole = server.RconPort();
		ASSERT_NE(usConsole, 0) << server.Output();
		CManyAddressFlood flood;
		ASSERT_TRUE(flood.Open());

		for (int burst = 0; burst < c.iBursts; ++burst) {
			uint64_t start = bot::NowUs();
			flood.Burst({server.Port(), usConsole});
			// Right after the burst: the moment the earlier bursts and this one hold the
			// most of both tables.
			uint64_t consoleMs = 0;
			std::thread console([&] { consoleMs = ConsoleGetsIn(usConsole); });
			uint64_t playerMs = PlayerJoins(server.Port(), "good" + std::to_string(burst));
			console.join();
			std::printf("[ flood    ] %s, burst %d: console in after %llu ms, player joined after %llu ms\n",
			            c.szName, burst + 1, static_cast<unsigned long long>(consoleMs),
			            static_cast<unsigned long long>(playerMs));
			EXPECT_LT(consoleMs, kLockedOutMs) << "burst " << burst + 1;
			EXPECT_LT(playerMs, kLockedOutMs) << "burst " << burst + 1;
			while (burst + 1 < c.iBursts && MsSince(start) < 2000)
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		EXPECT_EQ(server.Stop(), 0);
		EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	}
}

} // namespace
