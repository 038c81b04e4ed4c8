// Who gets in, against the real server binary over loopback: a client killed and back
// at once on its old address and port, on the game port and on the console port, takes
// its old connection's place; a client accepted where others died in the handshake
// stays, on both ports too; and a lowered player limit holds, whichever players leave.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <enet/enet.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "EndToEndFixture.h"
#include "GameplayMessages.h"
#include "RconPacket.h"

namespace {

using bot::Bot;
using bot::Message;

constexpr const char* kAdminPassword = "test-admin-password";

// A loopback port free now, for a client to leave from twice.
uint16_t FreeLocalPort()
{
	int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(a);
	uint16_t port = 0;
	if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
	    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
		port = ntohs(a.sin_port);
	if (fd >= 0)
		close(fd);
	return port;
}

// A client in a process of its own: it runs its part, says so, then stops answering
// (it never services its connection again) until it is killed.
class CChildClient {
public:
	~CChildClient() { Kill(); }

	bool Start(const std::function<bool()>& part)
	{
		int fds[2];
		if (pipe(fds) != 0)
			return false;
		m_pid = fork();
		if (m_pid == 0) {
			close(fds[0]);
			char ok = part() ? 'y' : 'n';
			if (write(fds[1], &ok, 1) != 1 || ok != 'y')
				_exit(1);
			for (;;)
				pause();
		}
		close(fds[1]);
		m_ready = fds[0];
		return m_pid > 0;
	}
	// Whether its part went as it should.
	bool Ready()
	{
		pollfd p{m_ready, POLLIN, 0};
		char ok = 0;
		return poll(&p, 1, static_cast<int>(3 * kWait)) > 0 && read(m_ready, &ok, 1) == 1 && ok == 'y';
	}
	void Kill()
	{
		if (m_pid > 0) {
			kill(m_pid, SIGKILL);
			waitpid(m_pid, nullptr, 0);
			m_pid = -1;
		}
		if (m_ready >= 0)
			close(m_ready);
		m_ready = -1;
	}

private:
	pid_t m_pid = -1;
	int m_ready = -1;
};

// A console client: the join and its six answers, and every notice as a line.
class CConsole {
public:
	bool Join(uint16_t port, const std::string& nick, uint16_t fromPort = 0)
	{
		if (!m_pClient || !m_pClient->Connect("127.0.0.1", port, kAdminPassword, "127.0.0.1", fromPort))
			return false;
		bool bSent = false;
		uint64_t until = bot::NowUs() + uint64_t{kWait} * 1000;
		while (!m_printer.joined && !m_bEnded && bot::NowUs() < until) {
			Poll();
			if (!bSent && m_pClient->IsConnected())
				bSent = SendJoin(nick);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return m_printer.joined && !m_printer.refused;
	}
	bool SendJoin(const std::string& nick)
	{
		netkit::BitStream join = RconPacket(ID_RCON_MISC, 3);
		join.Write(RCON_VERSION);
		WriteText(join, nick.c_str(), RCON_NICK_SIZE);
		return m_pClient->Send(join, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
	}
	void Command(const std::string& line)
	{
		rcon::Parsed command = rcon::ParseCommand(line);
		m_pClient->Send(command.message, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
	}
	void Poll()
	{
		while (netkit::Packet* p = m_pClient->Receive()) {
			if (p->length && p->data[0] >= ID_RCON_MISC && p->data[0] <= ID_RCON_PICKUP)
				m_lines.push_back(m_printer.Format(p->data, p->length));
			// Refused, failed, closed or lost.
			if (p->length == 1 && p->data[0] < netkit::ID_FIRST_USER_MESSAGE &&
			    p->data[0] != netkit::ID_CONNECTION_ACCEPTED)
				m_bEnded = true;
			m_pClient->DeallocatePacket(p);
		}
	}
	// Whether a line starting so (and holding the rest too) comes, or came.
	bool WaitForLine(const std::string& start, const std::string& rest = "", int count = 1)
	{
		uint64_t until = bot::NowUs() + uint64_t{kWait} * 1000;
		for (;;) {
			Poll();
			if (Count(start, rest) >= count)
				return true;
			if (bot::NowUs() >= until)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	int Count(const std::string& start, const std::string& rest = "") const
	{
		return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(),
		                                      [&](const std::string& l) { return Is(l, start, rest); }));
	}
	// Where the first such line is, -1 when none.
	int Find(const std::string& start, const std::string& rest = "") const
	{
		for (size_t i = 0; i < m_lines.size(); ++i)
			if (Is(m_lines[i], start, rest))
				return static_cast<int>(i);
		return -1;
	}
	std::string Lines() const
	{
		std::string all;
		for (const std::string& l : m_lines)
			all += l.substr(0, l.find('\n')) + "\n";
		return all;
	}
	netkit::Client& Client() { return *m_pClient; }

private:
	static bool Is(const std::string& line, const std::string& start, const std::string& rest)
	{
		return line.rfind(start, 0) == 0 && line.find(rest, start.size()) != std::string::npos;
	}

	std::unique_ptr<netkit::Client> m_pClient = netkit::Client::Create();
	rcon::NoticePrinter m_printer;
	std::vector<std::string> m_lines;
	bool m_bEnded = false;
};

bot::ServerOptions AdmissionServer()
{
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.rcon = true;
	options.consoleInput = true;
	options.maxPlayers = 8;
	// The busy cases send their lines at once.
	options.extraSettings = "<CallBudget>0</CallBudget>";
	return options;
}

struct ReturnCase {
	const char* szName;
	// About 120 chat lines sent to the old client, never acknowledged, before it died.
	bool bBusy;
	const char* szPassword;  // the join password, or null
};

void PrintTo(const ReturnCase& c, std::ostream* os)
{
	*os << c.szName;
}

class ClientBackOnItsPort : public ::testing::TestWithParam<ReturnCase> {};

// The newcomer from the killed client's address and port: its old player leaves with
// the timeout reason before the newcomer is heard of, a taken name is refused at once,
// its join is answered with "InitGame" and nothing meant for the old client, each
// console notice comes once, and a kick closes the newcomer's connection.
TEST_P(ClientBackOnItsPort, TheNewcomerTakesTheOldConnectionsPlace)
{
	const ReturnCase& c = GetParam();
	bot::ServerOptions options = AdmissionServer();
	if (c.szPassword)
		options.password = c.szPassword;
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(options)) << server.Error();
	uint16_t usConsole = server.RconPort();
	ASSERT_NE(usConsole, 0) << server.Output();
	CConsole console;
	ASSERT_TRUE(console.Join(usConsole, "watcher"));
	std::unique_ptr<Bot> talker = Bot::Create();
	ASSERT_EQ(talker->Connect("127.0.0.1", server.Port(), c.szPassword, kWait), "ConnectionAccepted");
	ASSERT_TRUE(talker->Join("talker", kWait));

	uint16_t usFrom = FreeLocalPort();
	ASSERT_NE(usFrom, 0);
	CChildClient old;
	ASSERT_TRUE(old.Start([&] {
		// Kept until the process is killed.
		Bot* b = Bot::Create().release();
		return b && b->Connect("127.0.0.1", server.Port(), c.szPassword, kWait, "127.0.0.1", usFrom) ==
		                "ConnectionAccepted" &&
		       b->Join("old", kWait);
	}));
	ASSERT_TRUE(old.Ready());
	ASSERT_TRUE(console.WaitForLine("join: [", "] old (")) << console.Lines();
	if (c.bBusy) {
		for (int i = 0; i < 120; ++i)
			talker->Call("Chat", bot::EncodeText("line " + std::to_string(i) + " for the old client"));
		ASSERT_TRUE(console.WaitForLine("chat: [", "] talker: line 119 "));
	}
	old.Kill();
	talker->Poll();

	std::unique_ptr<Bot> back = Bot::Create();
	if (c.szPassword) {
		// A wrong password leaves the old connection as it is.
		ASSERT_EQ(back->Connect("127.0.0.1", server.Port(), "wrong", kWait, "127.0.0.1", usFrom), "InvalidPassword");
		EXPECT_EQ(console.Count("part: [", "] old ("), 0);
	}
	ASSERT_EQ(back->Connect("127.0.0.1", server.Port(), c.szPassword, kWait, "127.0.0.1", usFrom),
	          "ConnectionAccepted");
	EXPECT_FALSE(back->Join("talker", kWait));
	std::optional<Message> rejected = back->WaitFor("ConnectionRejected", 0);
	ASSERT_TRUE(rejected) << "a taken name is refused";
	EXPECT_EQ(bot::DecodeConnectionRejected(*rejected)->reason, 2);
	back->Clear();
	ASSERT_TRUE(back->Join("new", kWait));
	// The join's first answer; only the clock's steps may come before it.
	std::vector<std::string> before;
	for (std::optional<Message> m; (m = back->WaitFor("", 0)) && m->name != "InitGame";)
		if (m->name != "SetHour" && m->name != "SetMinute")
			before.push_back(m->name);
	EXPECT_EQ(before, std::vector<std::string>{});
	EXPECT_EQ(back->Counts().count("Chat"), 0u) << "the old client's lines are not the newcomer's";
	talker->Poll();

	// The newcomer's line comes after every notice of the change.
	back->Call("Chat", bot::EncodeText("marker"));
	ASSERT_TRUE(console.WaitForLine("chat: [", "] new: marker"));
	EXPECT_EQ(console.Count("part: [", "] old (timed out)"), 1) << console.Lines();
	EXPECT_EQ(console.Count("join: [", "] new ("), 1) << console.Lines();
	EXPECT_LT(console.Find("part: [", "] old ("), console.Find("join: [", "] new (")) << console.Lines();
	std::string output = server.Output();
	size_t lost = output.find("Lost [127.0.0.1] | Index [");
	size_t accepted = output.find("Accepted [127.0.0.1] | Index [" + std::to_string(back->ID()) + "] | Name [new]");
	ASSERT_NE(lost, std::string::npos) << output;
	ASSERT_NE(accepted, std::string::npos) << output;
	EXPECT_LT(lost, accepted);

	talker->Poll();
	ASSERT_TRUE(server.Type("kick " + std::to_string(back->ID())));
	EXPECT_TRUE(back->WaitFor("Disconnected", kWait)) << "the kick closes the newcomer's connection";
	EXPECT_FALSE(back->IsConnected());
	EXPECT_TRUE(talker->IsConnected());
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientBackOnItsPort,
                         ::testing::Values(ReturnCase{"Quiet", false, nullptr}, ReturnCase{"Busy", true, nullptr},
                                           ReturnCase{"WithAJoinPassword", true, "join-secret"}),
                         [](const ::testing::TestParamInfo<ReturnCase>& info) {
	                         return std::string(info.param.szName);
                         });

// What a client process on that address and port that died in the handshake leaves
// on the server when the next one comes: a peer whose challenge waits for its answer, a
// peer whose refusal is repeated (the challenge's 2 s are over), or a peer whose connect
// was never acknowledged.
enum class Leftover { Challenged, Refused, Unacknowledged };

// Such a process: it connects as docs/netkit-protocol.md has it (33 channels, data word
// 0x4E4B0001) and is gone without a word, as a killed process's host would be: at once,
// or once it has its challenge (34 bytes, first 01). False when it was turned away or
// had no answer.
bool DieInTheHandshake(uint16_t usServer, uint16_t usFrom, Leftover leftover)
{
	ENetAddress local{};
	enet_address_set_host_ip(&local, "127.0.0.1");
	local.port = usFrom;
	ENetHost* pHost = enet_host_create(&local, 1, 33, 0, 0);
	if (!pHost)
		return false;
	// ENet seeds connect ids from the host's address and the second: a host made where
	// the last one was freed would repeat them.
	pHost->randomSeed = std::random_device{}();
	ENetAddress to{};
	enet_address_set_host_ip(&to, "127.0.0.1");
	to.port = usServer;
	bool bDone = false;
	if (enet_host_connect(pHost, &to, 33, 0x4E4B0001)) {
		enet_host_flush(pHost);
		bDone = leftover == Leftover::Unacknowledged;
		uint64_t until = bot::NowUs() + uint64_t{kWait} * 1000;
		ENetEvent e;
		bool bRefused = false;
		while (!bDone && !bRefused && bot::NowUs() < until) {
			if (enet_host_service(pHost, &e, 1) <= 0)
				continue;
			bRefused = e.type == ENET_EVENT_TYPE_DISCONNECT;
			if (e.type != ENET_EVENT_TYPE_RECEIVE)
				continue;
			bDone = e.channelID == 0 && e.packet->dataLength == 34 && e.packet->data[0] == 1;
			enet_packet_destroy(e.packet);
		}
	}
	enet_host_destroy(pHost);
	return bDone;
}

// A crash loop: count processes in turn die in the handshake there (one that was turned
// away does not count), then the leftover of the last is as asked.
bool CrashLoop(uint16_t usServer, uint16_t usFrom, int count, Leftover leftover)
{
	int iDead = 0;
	for (uint64_t until = bot::NowUs() + uint64_t{kWait} * 1000; iDead < count && bot::NowUs() < until;)
		iDead += DieInTheHandshake(usServer, usFrom, leftover);
	if (leftover == Leftover::Refused)
		std::this_thread::sleep_for(std::chrono::milliseconds(2600));
	return iDead == count;
}

struct DeadHandshakesCase {
	const char* szName;
	bool bOldJoined;  // a joined client on that port was killed first
	int iDead;        // then this many died in the handshake there
	Leftover leftover;
};

void PrintTo(const DeadHandshakesCase& c, std::ostream* os)
{
	*os << c.szName;
}

class DeadHandshakesOnItsPort : public ::testing::TestWithParam<DeadHandshakesCase> {};

// Each dead handshake leaves a server peer that repeats its last word to that address and
// port, the killed client a connection that repeats what was queued for it. The client
// that then comes there, retrying at once while it is turned away, is accepted, joins,
// chats with another player for 4 s and stays: the server loses nobody after its
// acceptance, and it leaves with a notice, no ghost behind.
TEST_P(DeadHandshakesOnItsPort, TheClientAcceptedThereStays)
{
	const DeadHandshakesCase& c = GetParam();
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(AdmissionServer())) << server.Error();
	std::unique_ptr<Bot> listener = Joined(server.Port(), "listener");
	uint16_t usFrom = FreeLocalPort();
	ASSERT_NE(usFrom, 0);
	CChildClient old;
	if (c.bOldJoined) {
		ASSERT_TRUE(old.Start([&] {
			Bot* b = Bot::Create().release();  // kept until the process is killed
			return b && b->Connect("127.0.0.1", server.Port(), nullptr, kWait, "127.0.0.1", usFrom) ==
			                "ConnectionAccepted" &&
			       b->Join("old", kWait);
		}));
		ASSERT_TRUE(old.Ready());
		old.Kill();
	}
	ASSERT_TRUE(CrashLoop(server.Port(), usFrom, c.iDead, c.leftover));

	std::unique_ptr<Bot> back;
	std::string outcome;
	int iAttempts = 0;
	uint64_t until = bot::NowUs() + uint64_t{kWait} * 1000;
	while (outcome != "ConnectionAccepted" && bot::NowUs() < until) {
		back = Bot::Create();
		++iAttempts;
		outcome = back->Connect("127.0.0.1", server.Port(), nullptr, kWait, "127.0.0.1", usFrom);
	}
	RecordProperty("connect_attempts", iAttempts);
	printf("connect attempts: %d\n", iAttempts);
	ASSERT_EQ(outcome, "ConnectionAccepted") << iAttempts << " attempts";
	ASSERT_TRUE(back->Join("new", kWait));
	uint8_t ucID = back->ID();

	// For 4 s it and another player each say a line every 200 ms; each hears all of
	// the other's.
	auto heard = [](Bot& b) { return b.Counts().count("Chat") ? b.Counts().at("Chat") : 0; };
	auto pollBoth = [&](uint32_t ms) {
		for (uint64_t pause = bot::NowUs() + uint64_t{ms} * 1000; bot::NowUs() < pause;) {
			back->Poll();
			listener->Poll();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	};
	uint64_t uiLines = 0;
	for (uint64_t end = bot::NowUs() + 4'000'000; bot::NowUs() < end && back->IsConnected(); ++uiLines) {
		back->Call("Chat", bot::EncodeText("line " + std::to_string(uiLines)));
		listener->Call("Chat", bot::EncodeText("reply " + std::to_string(uiLines)));
		pollBoth(200);
	}
	for (int i = 0; i < 100 && back->IsConnected() && (heard(*back) < uiLines || heard(*listener) < uiLines); ++i)
		pollBoth(10);
	EXPECT_TRUE(back->IsConnected());
	EXPECT_EQ(back->Counts().count("ConnectionLost") + back->Counts().count("Disconnected"), 0u);
	EXPECT_EQ(heard(*back), uiLines);
	EXPECT_EQ(heard(*listener), uiLines);

	std::string accepted = "Accepted [127.0.0.1] | Index [" + std::to_string(ucID) + "] | Name [new]";
	std::string output = server.Output();
	size_t at = output.find(accepted);
	ASSERT_NE(at, std::string::npos) << output;
	EXPECT_EQ(output.find("Lost [", at), std::string::npos) << output;
	EXPECT_EQ(output.find("Lost ["), c.bOldJoined ? output.rfind("Lost [", at) : std::string::npos)
		<< "only the killed client is lost\n" << output;

	back->Disconnect();
	std::string closed = "Closed [127.0.0.1] | Index [" + std::to_string(ucID) + "]";
	for (uint64_t wait = bot::NowUs() + uint64_t{kWait} * 1000;
	     server.Output().find(closed, at) == std::string::npos && bot::NowUs() < wait;)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	output = server.Output();
	EXPECT_NE(output.find(closed, at), std::string::npos) << output;
	EXPECT_EQ(output.find("Lost [", at), std::string::npos) << output;
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(Cases, DeadHandshakesOnItsPort,
                         ::testing::Values(DeadHandshakesCase{"FourRefused", false, 4, Leftover::Refused},
                                           DeadHandshakesCase{"EightRefused", false, 8, Leftover::Refused},
                                           DeadHandshakesCase{"JoinedKilledThenThreeRefused", true, 3, Leftover::Refused},
                                           DeadHandshakesCase{"JoinedKilledThenFiveRefused", true, 5, Leftover::Refused},
                                           DeadHandshakesCase{"FourChallenged", false, 4, Leftover::Challenged},
                                           DeadHandshakesCase{"JoinedKilledThenThreeChallenged", true, 3, Leftover::Challenged},
                                           DeadHandshakesCase{"JoinedKilledThenFourUnacknowledged", true, 4,
                                                              Leftover::Unacknowledged}),
                         [](const ::testing::TestParamInfo<DeadHandshakesCase>& info) {
	                         return std::string(info.param.szName);
                         });

// The same on the console port: a console accepted where four others died in the
// handshake stays, its lines coming back to it for 4 s.
TEST(DeadHandshakesOnTheConsolePort, TheConsoleAcceptedThereStays)
{
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(AdmissionServer())) << server.Error();
	uint16_t usConsole = server.RconPort();
	ASSERT_NE(usConsole, 0) << server.Output();
	uint16_t usFrom = FreeLocalPort();
	ASSERT_NE(usFrom, 0);
	ASSERT_TRUE(CrashLoop(usConsole, usFrom, 4, Leftover::Refused));

	std::unique_ptr<CConsole> back;
	bool bJoined = false;
	int iAttempts = 0;
	for (uint64_t until = bot::NowUs() + uint64_t{kWait} * 1000; !bJoined && bot::NowUs() < until; ++iAttempts) {
		back = std::make_unique<CConsole>();
		bJoined = back->Join(usConsole, "newcon", usFrom);
	}
	RecordProperty("connect_attempts", iAttempts);
	printf("connect attempts: %d\n", iAttempts);
	ASSERT_TRUE(bJoined) << iAttempts << " attempts";
	std::string output = server.Output();
	size_t at = output.rfind("127.0.0.1 Connected");
	ASSERT_NE(at, std::string::npos) << output;

	int iLines = 0;
	for (uint64_t end = bot::NowUs() + 4'000'000; bot::NowUs() < end && back->Client().IsConnected(); ++iLines) {
		back->Command("say line " + std::to_string(iLines));
		for (uint64_t pause = bot::NowUs() + 200'000; bot::NowUs() < pause;) {
			back->Poll();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	EXPECT_TRUE(back->WaitForLine("admin chat: ", "(newcon): line " + std::to_string(iLines - 1))) << back->Lines();
	EXPECT_EQ(back->Count("admin chat: ", "(newcon): line "), iLines) << back->Lines();
	EXPECT_TRUE(back->Client().IsConnected());
	EXPECT_EQ(server.Output().find("Connection lost.", at), std::string::npos) << server.Output();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

// The same on the console port: the old console's user goes as lost before the newcomer
// is heard of, and the newcomer's join answers come once, listing it and the watcher.
TEST(ConsoleBackOnItsPort, TheNewcomerTakesTheOldUsersPlace)
{
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(AdmissionServer())) << server.Error();
	uint16_t usConsole = server.RconPort();
	ASSERT_NE(usConsole, 0) << server.Output();
	std::unique_ptr<Bot> talker = Bot::Create();
	ASSERT_EQ(talker->Connect("127.0.0.1", server.Port(), nullptr, kWait), "ConnectionAccepted");
	ASSERT_TRUE(talker->Join("talker", kWait));

	CConsole watcher;
	ASSERT_TRUE(watcher.Join(usConsole, "watcher"));

	uint16_t usFrom = FreeLocalPort();
	ASSERT_NE(usFrom, 0);
	CChildClient old;
	ASSERT_TRUE(old.Start([&] { return (new CConsole)->Join(usConsole, "oldcon", usFrom); }));  // kept till killed
	ASSERT_TRUE(old.Ready());
	// Notices the old console never acknowledges.
	for (int i = 0; i < 120; ++i)
		talker->Call("Chat", bot::EncodeText("line " + std::to_string(i)));
	ASSERT_TRUE(watcher.WaitForLine("chat: [", "] talker: line 119"));
	old.Kill();

	CConsole back;
	ASSERT_TRUE(back.Join(usConsole, "newcon", usFrom)) << back.Lines();
	back.Command("say marker");
	ASSERT_TRUE(back.WaitForLine("admin chat: ", "(newcon): marker")) << back.Lines();
	EXPECT_EQ(back.Count("server: "), 1) << back.Lines();
	EXPECT_EQ(back.Count("consoles: 2"), 1) << "the watcher and the newcomer\n" << back.Lines();
	EXPECT_EQ(back.Count("chat: [", "] talker: line"), 0) << back.Lines();
	std::string output = server.Output();
	size_t lost = output.find("127.0.0.1 Connection lost.");
	ASSERT_NE(lost, std::string::npos) << output;
	EXPECT_NE(output.substr(lost).find("127.0.0.1 Connected"), std::string::npos) << output;
	EXPECT_TRUE(back.Client().IsConnected());
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

// A limit lowered below the players in refuses newcomers until fewer than the limit
// remain, whichever indexes they hold, lowered by the console's command or by a script.
enum class LowerBy { Console, Script };

struct LimitCase {
	const char* szName;
	std::vector<int> leaving;  // of the four players, by index
	LowerBy by;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
	*os << c.szName;
}

class LoweredLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LoweredLimit, NoNewcomerWhileTheLimitIsReached)
{
	const LimitCase& c = GetParam();
	char szDir[] = "/tmp/admission-e2e-XXXXXX";
	ASSERT_NE(mkdtemp(szDir), nullptr);
	std::string strScript = std::string(szDir) + "/limit.nut";
	std::ofstream(strScript) << "function onPlayerCommand(player, word, rest) {\n"
	                            "  if (word != \"limit\") return;\n"
	                            "  SetMaxPlayers(2);\n"
	                            "  MessagePlayer(\"limit \" + GetMaxPlayers(), player);\n"
	                            "}\n";
	bot::ServerProcess server;
	bot::ServerOptions options = AdmissionServer();
	options.maxPlayers = 4;
	options.extraElements = "<script>" + strScript + "</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();
	uint16_t usConsole = server.RconPort();
	ASSERT_NE(usConsole, 0) << server.Output();
	std::vector<std::unique_ptr<Bot>> players;
	for (int i = 0; i < 4; ++i) {
		players.push_back(Joined(server.Port(), "p" + std::to_string(i)));
		ASSERT_EQ(players.back()->ID(), i);
	}
	CConsole console;
	ASSERT_TRUE(console.Join(usConsole, "admin"));
	if (c.by == LowerBy::Console) {
		console.Command("maxplayers 2");
		// A join again, after the command on the same channel: its answer shows the limit.
		console.SendJoin("admin");
		ASSERT_TRUE(console.WaitForLine("server: ", "", 2)) << console.Lines();
		EXPECT_NE(console.Lines().rfind(") limit 2,"), std::string::npos) << console.Lines();
	} else {
		players[0]->Call("Commanda", bot::EncodeText("limit"));
		std::optional<Message> answer = players[0]->WaitFor("AdminChat", kWait);
		ASSERT_TRUE(answer);
	}

	auto leave = [&](int i) {
		players[static_cast<size_t>(i)]->Disconnect();
		ASSERT_TRUE(console.WaitForLine("part: [", "] p" + std::to_string(i) + " (")) << console.Lines();
	};
	for (int i : c.leaving)
		leave(i);
	std::unique_ptr<Bot> refused = Bot::Create();
	EXPECT_EQ(refused->Connect("127.0.0.1", server.Port(), nullptr, kWait), "ServerFull") << "2 players, limit 2";

	// One more leaves: one place under the limit, and one newcomer gets it.
	int next = 0;
	while (std::find(c.leaving.begin(), c.leaving.end(), next) != c.leaving.end())
		++next;
	leave(next);
	std::unique_ptr<Bot> admitted = Joined(server.Port(), "admitted");
	EXPECT_TRUE(admitted->IsConnected());
	std::unique_ptr<Bot> third = Bot::Create();
	EXPECT_EQ(third->Connect("127.0.0.1", server.Port(), nullptr, kWait), "ServerFull");
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	std::filesystem::remove_all(szDir);
}

INSTANTIATE_TEST_SUITE_P(
	Orders, LoweredLimit,
	::testing::Values(LimitCase{"LowIndexesLeave", {0, 1}, LowerBy::Console},
	                  LimitCase{"HighIndexesLeave", {2, 3}, LowerBy::Console},
	                  LimitCase{"MixedIndexesLeave", {0, 3}, LowerBy::Console},
	                  LimitCase{"LowIndexesLeaveAfterAScript", {0, 1}, LowerBy::Script},
	                  LimitCase{"HighIndexesLeaveAfterAScript", {2, 3}, LowerBy::Script}),
	[](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.szName); });

} // namespace
