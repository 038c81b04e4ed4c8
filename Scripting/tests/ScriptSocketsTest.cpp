// Script sockets against real TCP peers on 127.0.0.1, one network turn at a time: server
// and client sockets, refusals, a flooding peer, and sockets ended inside their callbacks.
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "ConfigLoader.h"
#include "LoopbackPeer.h"
#include "ScriptFixture.h"
#include "SquirrelSockets.h"

namespace {

using Lines = std::vector<std::string>;

class SocketTest : public ScriptTest {
protected:
	void SetUp() override
	{
		ScriptTest::SetUp();
		CConfigLoader::SetListenIP("127.0.0.1");
	}

	void TearDown() override
	{
		ScriptTest::TearDown();
		EXPECT_EQ(CSquirrelSocketManager::Count(), 0); // every socket died with its script
		for (int fd : m_vecFds)
			close(fd);
	}

	// Runs network turns until done holds; generous, only a hang runs into the limit.
	static bool Turns(const std::function<bool()>& done)
	{
		for (int i = 0; i < 10000; ++i) {
			if (done())
				return true;
			CSquirrelSocketManager::ProcessSockets();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return done();
	}

	static bool LogHas(size_t count)
	{
		return Turns([count] { return Log().size() >= count; });
	}

	int Connect(uint16_t usPort)
	{
		int fd = loopback::Connect(usPort);
		EXPECT_GE(fd, 0);
		m_vecFds.push_back(fd);
		return fd;
	}

	int Listen(uint16_t* pusPort)
	{
		int fd = loopback::Listen(pusPort);
		EXPECT_GE(fd, 0);
		m_vecFds.push_back(fd);
		return fd;
	}

	// Everything the peer receives until the other side closes.
	static std::string ReadAll(int fd)
	{
		timeval limit{10, 0};
		setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
		std::string text;
		char buffer[256];
		ssize_t n;
		while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
			text.append(buffer, static_cast<size_t>(n));
		return text;
	}

	static uint16_t ServerPort() { return CSquirrelSocketManager::Find(0)->GetInterface()->GetPort(); }

	std::vector<int> m_vecFds;
};

// The server script of most tests: every callback reports what it got.
const char* const kServer =
	"function onConn(i, ip, port) { Record(\"new \" + i + \" \" + ip + \" \" + port); }\n"
	"function onData(i, text) { Record(\"data \" + i + \" \" + text); }\n"
	"function onLost(i, ip, port) { Record(\"lost \" + i + \" \" + ip + \" \" + port); }\n"
	"function Setup() {\n"
	"  ::sock <- NewSocket(onData);\n"
	"  sock.SetNewConnFunc(\"onConn\");\n"
	"  sock.SetLostConnFunc(onLost);\n"
	"  return sock.Start(0, 4);\n"
	"}\n"
	"function SendAll() { sock.Send(\"all \"); }\n"
	"function SendOne() { sock.SendClient(\"one \", 1); sock.SendClient(\"free \", 3); sock.SendClient(\"wide \", 255); sock.SendClient(\"neg \", -1); }\n"
	"function Stop() { sock.Stop(); }\n";

TEST_F(SocketTest, AServerSocketReportsConnectDataAndLossInOrder)
{
	CSquirrel* pScript = Load(kServer);
	ScriptReturn r = Call(pScript, "Setup");
	ASSERT_EQ(r.iKind, SCRIPT_BOOL);
	EXPECT_TRUE(r.value.bBool);
	int fd = Connect(ServerPort());
	std::string strPort = std::to_string(loopback::LocalPort(fd));
	ASSERT_EQ(send(fd, "hello", 5, 0), 5);
	close(fd);
	m_vecFds.clear();
	ASSERT_TRUE(LogHas(3)) << Log().size();
	EXPECT_EQ(Log(), (Lines{"new 0 127.0.0.1 " + strPort, "data 0 hello", "lost 0 127.0.0.1 " + strPort}));
	EXPECT_EQ(CSquirrelSocketManager::Find(0)->GetClients().Count(), 0);
}

TEST_F(SocketTest, SendReachesEveryClientAndSendClientOnlyItsOwn)
{
	CSquirrel* pScript = Load(kServer);
	Call(pScript, "Setup");
	int fd0 = Connect(ServerPort());
	ASSERT_TRUE(LogHas(1));
	int fd1 = Connect(ServerPort());
	ASSERT_TRUE(LogHas(2));
	Call(pScript, "SendAll");
	Call(pScript, "SendOne");
	Call(pScript, "Stop");
	EXPECT_EQ(ReadAll(fd0), "all ");
	EXPECT_EQ(ReadAll(fd1), "all one ");
	CSquirrelSockets* pSocket = CSquirrelSocketManager::Find(0);
	EXPECT_FALSE(pSocket->IsConnected());
	EXPECT_EQ(pSocket->GetClients().Count(), 0); // Stop clears the table
}

TEST_F(SocketTest, StartIsFalseWhenThePortCannotBeOpenedOrTheSocketIsGone)
{
	uint16_t usTaken = 0;
	Listen(&usTaken);
	CSquirrel* pScript = Load(
		"function Setup() { ::sock <- NewSocket(\"onData\"); return sock.Start(" + std::to_string(usTaken) + ", 4); }\n"
		"function Again() { ::sock.Start(0, 4); return ::sock.Start(0, 4); }\n"
		"function Wild() { return ::sock.Start(70000, 4); }\n"
		"function Gone() { ::sock.Delete(); return ::sock.Start(0, 4); }\n");
	ScriptReturn r = Call(pScript, "Setup");
	EXPECT_FALSE(r.value.bBool);
	EXPECT_FALSE(CSquirrelSocketManager::Find(0)->IsConnected());
	EXPECT_FALSE(Call(pScript, "Wild").value.bBool);
	EXPECT_TRUE(Call(pScript, "Again").value.bBool); // the second Start changes nothing
	EXPECT_TRUE(CSquirrelSocketManager::Find(0)->IsServerMode());
	EXPECT_FALSE(Call(pScript, "Gone").value.bBool); // nothing listens for a deleted socket
	EXPECT_EQ(CSquirrelSocketManager::Count(), 0);
}

TEST_F(SocketTest, AClientSocketConnectsLosesTheServerAndConnectsAgain)
{
	uint16_t usPort = 0;
	int listener = Listen(&usPort);
	CSquirrel* pScript = Load(
		"function onConn(...) { Record(\"connected \" + vargv.len()); }\n"
		"function onData(...) { Record(\"data \" + vargv.len() + \" \" + vargv[0]); }\n"
		"function Setup() { ::sock <- NewSocket(onData); sock.SetNewConnFunc(onConn); return Connect(); }\n"
		"function Connect() { return sock.Connect(\"127.0.0.1\", " + std::to_string(usPort) + "); }\n"
		"function Send() { sock.Send(\"from script\"); }\n"
		"function Disconnect() { return sock.Disconnect(); }\n");
	EXPECT_TRUE(Call(pScript, "Setup").value.bBool);
	EXPECT_TRUE(Call(pScript, "Connect").value.bBool); // refused while the attempt is pending
	int peer = accept(listener, nullptr, nullptr);
	ASSERT_GE(peer, 0);
	ASSERT_TRUE(LogHas(1));
	EXPECT_EQ(Log(), (Lines{"connected 0"}));
	fcntl(listener, F_SETFL, O_NONBLOCK);
	EXPECT_LT(accept(listener, nullptr, nullptr), 0); // one attempt only

	ASSERT_EQ(send(peer, "hi\0there", 8, 0), 8);
	ASSERT_TRUE(LogHas(2));
	EXPECT_EQ(Log()[1], "data 1 hi"); // cut at the zero byte
	Call(pScript, "Send");
	close(peer);
	CSquirrelSockets* pSocket = CSquirrelSocketManager::Find(0);
	ASSERT_TRUE(Turns([&] { return !pSocket->IsConnected(); }));

	Call(pScript, "Connect");
	fcntl(listener, F_SETFL, 0);
	peer = accept(listener, nullptr, nullptr);
	ASSERT_GE(peer, 0);
	m_vecFds.push_back(peer);
	ASSERT_TRUE(LogHas(3));
	EXPECT_EQ(Log()[2], "connected 0");
	Call(pScript, "Send");
	EXPECT_TRUE(Call(pScript, "Disconnect").value.bBool);
	EXPECT_EQ(ReadAll(peer), "from script");
	EXPECT_FALSE(Call(pScript, "Disconnect").value.bBool); // nothing left to close
}

// Disconnect is true only when it closed a connection: a client's to its server, or a server's
// to its clients. A server without clients stops listening all the same.
TEST_F(SocketTest, DisconnectIsTrueOnlyWhenItClosesAConnection)
{
	CSquirrel* pScript = Load(
		"function onConn(...) { Record(\"new\"); }\n"
		"function Make() { ::sock <- NewSocket(\"onData\"); sock.SetNewConnFunc(onConn); }\n"
		"function Disconnect() { return sock.Disconnect(); }\n"
		"function Listen() { sock.Start(0, 4); }\n"
		"function Stop() { sock.Stop(); }\n"
		"function Refused() { sock.Connect(\"127.0.0.1\", " + std::to_string(loopback::FreePort()) + "); }\n");
	auto disconnect = [&] { return Call(pScript, "Disconnect").value.bBool; };
	Call(pScript, "Make");
	CSquirrelSockets* pSocket = CSquirrelSocketManager::Find(0);
	EXPECT_FALSE(disconnect()) << "never started";
	Call(pScript, "Listen");
	EXPECT_FALSE(disconnect()) << "listening, no client";
	EXPECT_FALSE(pSocket->GetInterface()->IsStarted());
	Call(pScript, "Listen");
	Call(pScript, "Stop");
	EXPECT_FALSE(disconnect()) << "after Stop";
	EXPECT_FALSE(disconnect()) << "twice";
	Call(pScript, "Refused");
	EXPECT_FALSE(disconnect()) << "a client that never connected";

	Call(pScript, "Stop"); // ends the refused attempt
	Call(pScript, "Listen");
	Connect(ServerPort());
	ASSERT_TRUE(LogHas(1));
	EXPECT_TRUE(disconnect()) << "a server with a client";
	EXPECT_FALSE(disconnect()) << "and again";
	EXPECT_FALSE(pSocket->IsConnected());
}

TEST_F(SocketTest, ARefusedConnectionCallsNothingAndAllowsAnotherAttempt)
{
	uint16_t usPort = loopback::FreePort();
	CSquirrel* pScript = Load(
		"function onConn(...) { Record(\"connected\"); }\n"
		"function onLost(...) { Record(\"lost\"); }\n"
		"function Setup() { ::sock <- NewSocket(\"onData\"); sock.SetNewConnFunc(onConn); sock.SetLostConnFunc(onLost); }\n"
		"function Refused() { sock.Connect(\"127.0.0.1\", " + std::to_string(usPort) + "); }\n"
		"function Live(port) { sock.Connect(\"127.0.0.1\", port); }\n");
	Call(pScript, "Setup");
	Call(pScript, "Refused");
	CSquirrelSockets* pSocket = CSquirrelSocketManager::Find(0);
	// The failed report is taken within a few turns; the script hears nothing of it.
	for (int i = 0; i < 200; ++i) {
		CSquirrelSocketManager::ProcessSockets();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_TRUE(Log().empty());
	EXPECT_FALSE(pSocket->IsConnected());
	// Unconnected after the failed attempt: it could serve, as well as try again.
	EXPECT_TRUE(pSocket->Start(0, 1));
	pSocket->Stop();

	// The failed attempt is no longer pending: another one may begin.
	uint16_t usLive = 0;
	int listener = Listen(&usLive);
	ASSERT_TRUE(pScript->PushFunction("Live"));
	pScript->PushInteger(usLive);
	pScript->CallFunction();
	int peer = accept(listener, nullptr, nullptr);
	ASSERT_GE(peer, 0);
	m_vecFds.push_back(peer);
	ASSERT_TRUE(LogHas(1));
	EXPECT_EQ(Log(), (Lines{"connected"}));
}

TEST_F(SocketTest, AFloodingPeerIsTakenOneChunkATurnInBoundedMemory)
{
	CSquirrel* pScript = Load(
		"total <- 0;\n"
		"function onData(i, text) { ::total += text.len(); }\n"
		"function Setup() { ::sock <- NewSocket(onData); sock.Start(0, 4); }\n"
		"function Total() { return total; }\n");
	Call(pScript, "Setup");
	int fd = Connect(ServerPort());
	fcntl(fd, F_SETFL, O_NONBLOCK);
	std::string block(4096, 'a');
	size_t sent = 0;
	for (int idle = 0; idle < 50;) {
		ssize_t n = send(fd, block.data(), block.size(), MSG_NOSIGNAL);
		if (n > 0) {
			sent += static_cast<size_t>(n);
			idle = 0;
		} else {
			++idle;
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
	}
	netkit::TCPInterface* pTCP = CSquirrelSocketManager::Find(0)->GetInterface();
	size_t peak = 0;
	ASSERT_TRUE(Turns([&] {
		peak = std::max(peak, pTCP->QueuedBytes());
		ScriptReturn r = Call(pScript, "Total");
		return r.iKind == SCRIPT_INTEGER && static_cast<size_t>(r.value.llInteger) == sent;
	}));
	EXPECT_GT(sent, 2 * netkit::kTCPReceiveQueueBytes);
	EXPECT_LE(peak, netkit::kTCPReceiveQueueBytes + netkit::kTCPChunkBytes);
}

// The flood script's block i is its number in 8 digits and a fixed filler of letters, so a
// client's bytes show a hole or a repeat anywhere.
constexpr size_t kFloodBlocks = 5000;
constexpr size_t kFloodBlockBytes = 4096;
constexpr size_t kFloodBytes = kFloodBlocks * kFloodBlockBytes;

char FloodByte(size_t at)
{
	size_t offset = at % kFloodBlockBytes;
	if (offset >= 8)
		return "abcdefghijklmnopqrstuvwxyz"[(offset - 8) % 26];
	char szNumber[24];
	snprintf(szNumber, sizeof szNumber, "%08zu", at / kFloodBlockBytes);
	return szNumber[offset];
}

// One client of the flood: how much it read, and whether that is the start of the flood.
struct FloodClient {
	int fd = -1;
	std::atomic<size_t> got{0};
	bool bWhole = true;

	// Until the whole flood came, the stream ended or failed, or 10 s pass without a byte;
	// with a pause after every read.
	void Read(size_t size, int iPauseMs)
	{
		timeval limit{10, 0};
		setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
		std::vector<char> buffer(size);
		ssize_t n;
		while (got < kFloodBytes && (n = recv(fd, buffer.data(), buffer.size(), 0)) > 0) {
			for (ssize_t k = 0; k < n; ++k)
				bWhole = bWhole && buffer[k] == FloodByte(got + k);
			got += static_cast<size_t>(n);
			std::this_thread::sleep_for(std::chrono::milliseconds(iPauseMs));
		}
	}
};

// A script writes 20 MB to every client. The twenty that never read are ended once their send
// queue would overflow, each reported lost once; a slow reader may or may not keep up; one
// that keeps up gets it all. Whatever a client gets is the start of the flood, without a hole.
TEST_F(SocketTest, AFloodEndsTheClientsThatCannotTakeItAndLeavesNoHole)
{
	CSquirrel* pScript = Load(
		"filler <- \"\";\n"
		"while (filler.len() < 4088) filler += \"abcdefghijklmnopqrstuvwxyz\";\n"
		"filler = filler.slice(0, 4088);\n"
		"blocks <- 0;\n"
		"function onConn(i, ip, port) { Record(\"new \" + port); }\n"
		"function onLost(i, ip, port) { Record(\"lost \" + port); }\n"
		"function Setup() { ::sock <- NewSocket(\"onData\"); sock.SetNewConnFunc(onConn); sock.SetLostConnFunc(onLost); sock.Start(0, 32); }\n"
		"function Pump() {\n" // eight blocks to every client; -1 should Send ever be false
		"  for (local k = 0; k < 8 && blocks < 5000; ++k, ++blocks)\n"
		"    if (!sock.Send(format(\"%08d\", blocks) + filler)) return -1;\n"
		"  return blocks;\n"
		"}\n");
	Call(pScript, "Setup");
	constexpr size_t kIdle = 20;
	std::vector<std::unique_ptr<FloodClient>> clients; // the idle ones, the slow one, the keeper
	for (size_t i = 0; i < kIdle + 2; ++i) {
		clients.push_back(std::make_unique<FloodClient>());
		clients.back()->fd = Connect(ServerPort());
	}
	ASSERT_TRUE(LogHas(clients.size()));
	FloodClient& slow = *clients[kIdle];
	FloodClient& keeper = *clients[kIdle + 1];
	std::thread slowThread([&] { slow.Read(4096, 1); });
	std::thread keeperThread([&] { keeper.Read(64 * 1024, 0); });

	// The pump waits for the keeper alone, which so stays far below its queue's bound.
	size_t blocks = 0;
	while (blocks < kFloodBlocks) {
		bool bKeptUp = Turns([&] { return keeper.got + 256 * 1024 >= blocks * kFloodBlockBytes; });
		ScriptReturn r = Call(pScript, "Pump");
		if (!bKeptUp || r.iKind != SCRIPT_INTEGER || r.value.llInteger <= static_cast<SQInteger>(blocks)) {
			ADD_FAILURE() << "kept up " << bKeptUp << ", pump gave kind " << r.iKind << " after " << blocks;
			break;
		}
		blocks = static_cast<size_t>(r.value.llInteger);
		CSquirrelSocketManager::ProcessSockets();
	}
	// Now the idle ones read what reached them, side by side: a hung one costs its time once.
	std::vector<std::thread> idleThreads;
	for (size_t i = 0; i < kIdle; ++i)
		idleThreads.emplace_back([&c = *clients[i]] { c.Read(64 * 1024, 0); });
	for (std::thread& t : idleThreads)
		t.join();
	slowThread.join();
	keeperThread.join();

	auto losses = [](const FloodClient& c) {
		std::string strLost = "lost " + std::to_string(loopback::LocalPort(c.fd));
		return std::count(Log().begin(), Log().end(), strLost);
	};
	size_t cut = 0;
	for (const auto& c : clients)
		cut += c->got < kFloodBytes;
	EXPECT_TRUE(LogHas(clients.size() + cut));
	// Time for a second report of any loss to show.
	for (int i = 0; i < 100; ++i)
		CSquirrelSocketManager::ProcessSockets();
	for (size_t i = 0; i < clients.size(); ++i) {
		const FloodClient& c = *clients[i];
		EXPECT_TRUE(c.bWhole) << "client " << i;
		EXPECT_EQ(losses(c), c.got < kFloodBytes ? 1 : 0) << "client " << i << " got " << c.got;
		if (i < kIdle) {
			EXPECT_LT(c.got, kFloodBytes) << "client " << i;
		}
	}
	EXPECT_EQ(keeper.got, kFloodBytes);
	EXPECT_EQ(Log().size(), clients.size() + cut);
}

// Each callback ends its own socket; the rest of that turn reports nothing.
TEST_F(SocketTest, ASocketEndedInsideItsOwnCallbackStopsCleanly)
{
	const struct {
		const char* szEnd;
		const char* szAfter;
		uint8_t ucSocketsLeft;
	} kCases[] = {
		{"sock.Delete()", "gone", 0},
		{"sock.Stop()", "kept", 1},
		{"sock.Disconnect()", "kept", 1},
	};
	for (const auto& c : kCases) {
		Log().clear();
		CSquirrel* pScript = Load(std::string(
			"function onData(i, text) { Record(\"data \" + text); ") + c.szEnd + "; Record(Exists() ? \"kept\" : \"gone\"); }\n"
			// Start is false only for a deleted socket here; a stopped one starts, listening nowhere.
			"function Exists() { return sock.Start(0, 0); }\n"
			"function onLost(...) { Record(\"lost\"); }\n"
			"function Setup() { ::sock <- NewSocket(onData); sock.SetLostConnFunc(onLost); sock.Start(0, 4); }\n"
			"function Later() { return sock.Stop(); }\n");
		Call(pScript, "Setup");
		int fd = Connect(ServerPort());
		ASSERT_EQ(send(fd, "first", 5, 0), 5);
		ASSERT_TRUE(LogHas(2)) << c.szEnd;
		send(fd, "second", 6, MSG_NOSIGNAL);
		for (int i = 0; i < 50; ++i)
			CSquirrelSocketManager::ProcessSockets();
		EXPECT_EQ(Log(), (Lines{"data first", c.szAfter})) << c.szEnd;
		EXPECT_EQ(CSquirrelSocketManager::Count(), c.ucSocketsLeft) << c.szEnd;
		EXPECT_TRUE(Call(pScript, "Later").value.bBool); // an instance naming nothing changes nothing
		CSquirrelManager::Remove(pScript);
		EXPECT_EQ(CSquirrelSocketManager::Count(), 0);
	}
}

// A socket made in top-level code calls nothing, yet it is its script's: it goes when the
// script unloads, port and slot with it, so loading the script again and again never runs
// out of sockets, and each load's socket gets the port.
TEST_F(SocketTest, ATopLevelSocketCallsNothingAndGoesWithItsScript)
{
	uint16_t usPort = loopback::FreePort();
	const std::string strScript = "::sock <- NewSocket(\"onData\");\n"
	                              "started <- sock.Start(" + std::to_string(usPort) + ", 4);\n"
	                              "deleted <- sock.Delete();\n"
	                              "function onData(i, text) { Record(\"data \" + text); }\n"
	                              "function Started() { return started && !deleted; }\n"
	                              "function DeleteNow() { return sock.Delete(); }\n";
	for (int i = 0; i < 60; ++i) {
		CSquirrel* pScript = Load(strScript);
		ASSERT_NE(pScript, nullptr);
		ASSERT_TRUE(Call(pScript, "Started").value.bBool) << "load " << i;
		EXPECT_EQ(CSquirrelSocketManager::Count(), 1);
		if (i == 0) {
			int fd = Connect(usPort);
			ASSERT_EQ(send(fd, "hello", 5, 0), 5);
			for (int turn = 0; turn < 50; ++turn)
				CSquirrelSocketManager::ProcessSockets();
			EXPECT_TRUE(Log().empty());
		}
		if (i == 59) { // once loaded, the script may delete it itself
			EXPECT_TRUE(Call(pScript, "DeleteNow").value.bBool);
			EXPECT_EQ(CSquirrelSocketManager::Count(), 0);
		}
		CSquirrelManager::Remove(pScript);
		EXPECT_EQ(CSquirrelSocketManager::Count(), 0) << "load " << i;
	}
	// The port is free again for a script socket made the usual way.
	CSquirrel* pOther = Load("function Setup() { ::sock <- NewSocket(\"onData\"); return sock.Start(" +
	                         std::to_string(usPort) + ", 4); }\n"
	                         "function onData(i, text) { Record(\"data \" + text); }\n");
	ASSERT_TRUE(Call(pOther, "Setup").value.bBool);
	int fd = Connect(usPort);
	ASSERT_EQ(send(fd, "again", 5, 0), 5);
	ASSERT_TRUE(LogHas(1));
	EXPECT_EQ(Log(), (Lines{"data again"}));
	CSquirrelManager::Remove(pOther);
}

TEST_F(SocketTest, AtMost128ClientsAreTakenAndDataWithoutAFunctionIsStillDrained)
{
	CSquirrel* pScript = Load(
		"clients <- 0;\n"
		"function onConn(i, ip, port) { ::clients++; }\n"
		"function onLost(i, ip, port) { Record(\"lost \" + i); }\n"
		"function Setup() { ::sock <- NewSocket(\"\"); sock.SetNewConnFunc(onConn); sock.SetLostConnFunc(onLost); sock.Start(0, 500); }\n"
		"function Clients() { return clients; }\n");
	Call(pScript, "Setup");
	CSquirrelSockets* pSocket = CSquirrelSocketManager::Find(0);
	std::vector<int> vecFds;
	for (int i = 0; i <= MAX_SOCKET_CLIENTS; ++i)
		vecFds.push_back(Connect(ServerPort()));
	ASSERT_TRUE(Turns([&] { return Call(pScript, "Clients").value.llInteger == MAX_SOCKET_CLIENTS; }));
	EXPECT_EQ(pSocket->GetClients().Count(), MAX_SOCKET_CLIENTS);
	// The one above the limit is closed at once and never reported.
	size_t closedAtOnce = 0;
	for (int fd : vecFds) {
		fcntl(fd, F_SETFL, O_NONBLOCK);
		char byte = 0;
		closedAtOnce += recv(fd, &byte, 1, 0) == 0;
	}
	EXPECT_EQ(closedAtOnce, 1u);

	// The socket has no data function: what a client sends is taken anyway, so its loss,
	// which waits for its data, still arrives.
	int fd = vecFds[5];
	send(fd, "unheard", 7, MSG_NOSIGNAL);
	close(fd);
	m_vecFds.erase(std::find(m_vecFds.begin(), m_vecFds.end(), fd));
	ASSERT_TRUE(LogHas(1));
	uint8_t ucIndex = static_cast<uint8_t>(std::stoi(Log()[0].substr(5)));
	EXPECT_EQ(pSocket->GetClients().Find(ucIndex), netkit::UNASSIGNED_PLAYER_ID);
	EXPECT_EQ(Call(pScript, "Clients").value.llInteger, MAX_SOCKET_CLIENTS);
}

TEST_F(SocketTest, NewSocketTakesANameOrAFunctionAndRunsOutAtFifty)
{
	CSquirrel* pScript = Load(
		"function onData(i, t) {}\n"
		"function Kinds() {\n"
		"  local r = [];\n"
		"  r.push(NewSocket() == null); r.push(NewSocket(1) == null); r.push(typeof NewSocket(onData));\n"
		"  local wraps = Socket();\n"
		"  r.push(wraps.Disconnect()); r.push(wraps.Start(0, 1)); r.push(wraps.Delete());\n"
		"  return r.map(@(x) x.tostring()).reduce(@(a, b) a + \",\" + b);\n"
		"}\n"
		"function Fill() { local n = 0; while (NewSocket(\"x\") != null) ++n; return n; }\n");
	EXPECT_EQ(CallText(pScript, "Kinds"), "true,true,Socket,false,false,true");
	ScriptReturn r = Call(pScript, "Fill");
	EXPECT_EQ(r.value.llInteger, MAX_SOCKETS - 1);
	EXPECT_EQ(CSquirrelSocketManager::Count(), MAX_SOCKETS);
	EXPECT_EQ(CSquirrelSocketManager::FindFreeID(), MAX_SOCKETS);
}

} // namespace
