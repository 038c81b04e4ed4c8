// Clients that come and go one after another, as on a live server, against the real
// server binary over loopback: each connects, joins, says one line and leaves. Every
// one must be let in on its first attempt, whatever the gap since the last one left,
// from one address or from many, on the game port and on the console port, and while
// others churn at once beside players who stay. Peers are reused all the time here,
// which is where a mark left by an earlier connection would show.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "EndToEndFixture.h"
#include "GameplayMessages.h"
#include "RconPacket.h"

namespace {

constexpr const char* kAdminPassword = "test-admin-password";
// A handshake over loopback takes milliseconds; a newcomer that is dropped never hears
// its challenge and would wait out its own timeout.
constexpr uint32_t kFirstAttemptMs = 5000;

enum class Door { Game, Console };

// The loopback address a cycle leaves from: one for all, or one of 200 in turn.
std::string From(bool bManyAddresses, int iBlock, int iCycle)
{
	if (!bManyAddresses)
		return "127.0.0.1";
	return "127.0." + std::to_string(iBlock) + "." + std::to_string(1 + iCycle % 200);
}

// One game client's visit; empty when it went as it should, else what went wrong.
std::string GameVisit(uint16_t port, const std::string& from, const std::string& nick)
{
	std::unique_ptr<bot::Bot> b = bot::Bot::Create();
	if (!b)
		return "no client";
	std::string outcome = b->Connect("127.0.0.1", port, nullptr, kFirstAttemptMs, from);
	if (outcome != "ConnectionAccepted")
		return "connect: \"" + outcome + "\"";
	if (!b->Join(nick, kWait))
		return "join refused or unanswered";
	b->Call("Chat", bot::EncodeText("hello from " + nick));
	b->Client().DisconnectAfterDelivery(1000);
	return "";
}

// One console's visit: the password answered, the join and its six answers, a line
// of administrator chat, and a disconnect once the server has it.
std::string ConsoleVisit(uint16_t port, const std::string& from, const std::string& nick)
{
	std::unique_ptr<netkit::Client> c = netkit::Client::Create();
	if (!c || !c->Connect("127.0.0.1", port, kAdminPassword, from.c_str()))
		return "no client";
	rcon::NoticePrinter printer;
	bool bAccepted = false;
	uint64_t start = bot::NowUs();
	while (!printer.joined) {
		uint64_t waited = (bot::NowUs() - start) / 1000;
		if (!bAccepted && waited > kFirstAttemptMs)
			return "connect: no answer";
		if (waited > kFirstAttemptMs + kWait)
			return "join unanswered";
		while (netkit::Packet* p = c->Receive()) {
			unsigned char id = p->length ? p->data[0] : 0;
			if (id == netkit::ID_CONNECTION_ACCEPTED) {
				bAccepted = true;
				netkit::BitStream join = RconPacket(ID_RCON_MISC, 3);
				join.Write(RCON_VERSION);
				WriteText(join, nick.c_str(), RCON_NICK_SIZE);
				c->Send(join, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
			} else if (id >= ID_RCON_MISC && id <= ID_RCON_PICKUP) {
				printer.Format(p->data, p->length);
			} else if (id < netkit::ID_FIRST_USER_MESSAGE) {
				c->DeallocatePacket(p);
				return "connect: kit event " + std::to_string(id);
			}
			c->DeallocatePacket(p);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	if (printer.refused)
		return "join refused";
	rcon::Parsed say = rcon::ParseCommand("say hello from " + nick);
	c->Send(say.message, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
	c->DisconnectAfterDelivery(1000);
	return "";
}

std::string Visit(Door door, uint16_t port, const std::string& from, const std::string& nick)
{
	return door == Door::Game ? GameVisit(port, from, nick) : ConsoleVisit(port, from, nick);
}

// cycles visits one after another, gapMs apart; the failures, one line each.
std::vector<std::string> Churn(Door door, uint16_t port, bool bManyAddresses, int iBlock, int gapMs, int cycles,
                               const std::string& prefix)
{
	std::vector<std::string> failures;
	for (int i = 0; i < cycles; ++i) {
		std::string nick = prefix + std::to_string(i);
		std::string fault = Visit(door, port, From(bManyAddresses, iBlock, i), nick);
		if (!fault.empty())
			failures.push_back("cycle " + std::to_string(i + 1) + " (" + nick + "): " + fault);
		std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
	}
	return failures;
}

std::string Joined(const std::vector<std::string>& lines)
{
	std::string all;
	for (const std::string& line : lines)
		all += line + "\n";
	return all;
}

bot::ServerOptions ChurnServer()
{
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.rcon = true;
	return options;
}

struct ChurnCase {
	const char* szName;
	Door door;
	bool bManyAddresses;
	int gapMs;
	// Enough for several seconds of churn at that gap: longer than any handshake stage.
	int cycles;
};

void PrintTo(const ChurnCase& c, std::ostream* os)
{
	*os << c.szName;
}

class ChurnEndToEnd : public ::testing::TestWithParam<ChurnCase> {};

TEST_P(ChurnEndToEnd, EveryNewcomerIsLetInOnItsFirstAttempt)
{
	const ChurnCase& c = GetParam();
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(ChurnServer())) << server.Error();
	uint16_t port = c.door == Door::Game ? server.Port() : server.RconPort();
	ASSERT_NE(port, 0) << server.Output();

	uint64_t start = bot::NowUs();
	std::vector<std::string> failures = Churn(c.door, port, c.bManyAddresses, 2, c.gapMs, c.cycles, "churn");
	std::printf("[ churn    ] %s: %d cycles in %llu ms, %zu failed\n", c.szName, c.cycles,
	            static_cast<unsigned long long>((bot::NowUs() - start) / 1000), failures.size());
	EXPECT_TRUE(failures.empty()) << Joined(failures);
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(
	Cycles, ChurnEndToEnd,
	::testing::Values(ChurnCase{"GameOneAddressNoGap", Door::Game, false, 0, 150},
	                  ChurnCase{"GameOneAddress100ms", Door::Game, false, 100, 40},
	                  ChurnCase{"GameOneAddress300ms", Door::Game, false, 300, 16},
	                  ChurnCase{"GameManyAddressesNoGap", Door::Game, true, 0, 150},
	                  ChurnCase{"GameManyAddresses100ms", Door::Game, true, 100, 40},
	                  ChurnCase{"GameManyAddresses300ms", Door::Game, true, 300, 16},
	                  ChurnCase{"ConsoleOneAddressNoGap", Door::Console, false, 0, 150},
	                  ChurnCase{"ConsoleOneAddress100ms", Door::Console, false, 100, 40},
	                  ChurnCase{"ConsoleOneAddress300ms", Door::Console, false, 300, 16},
	                  ChurnCase{"ConsoleManyAddresses300ms", Door::Console, true, 300, 16}),
	[](const ::testing::TestParamInfo<ChurnCase>& info) { return std::string(info.param.szName); });

// Three players and a console stay while four clients come and go at once, two at the
// game port (one address, many addresses) and two at the console port: every visit
// gets in first time, and the ones who stay are still there and hear each other.
TEST(ChurnBesideStayers, NewcomersGetInAndTheStayersStay)
{
	bot::ServerProcess server;
	ASSERT_TRUE(server.Start(ChurnServer())) << server.Error();
	uint16_t usConsole = server.RconPort();
	ASSERT_NE(usConsole, 0) << server.Output();
	std::vector<std::unique_ptr<bot::Bot>> stayers;
	for (const char* nick : {"stay0", "stay1", "stay2"})
		stayers.push_back(::Joined(server.Port(), nick));
	std::unique_ptr<netkit::Client> console = netkit::Client::Create();
	ASSERT_TRUE(console->Connect("127.0.0.1", usConsole, kAdminPassword));

	struct Churner {
		Door door;
		bool bManyAddresses;
		int gapMs;
		std::vector<std::string> failures;
	};
	std::vector<Churner> churners{{Door::Game, false, 50, {}},
	                              {Door::Game, true, 120, {}},
	                              {Door::Console, false, 80, {}},
	                              {Door::Console, true, 200, {}}};
	std::atomic<int> running{static_cast<int>(churners.size())};
	std::vector<std::thread> threads;
	for (std::size_t i = 0; i < churners.size(); ++i)
		threads.emplace_back([&, i] {
			Churner& c = churners[i];
			uint16_t port = c.door == Door::Game ? server.Port() : usConsole;
			c.failures = Churn(c.door, port, c.bManyAddresses, static_cast<int>(3 + i), c.gapMs, 25,
			                   "c" + std::to_string(i) + "_");
			--running;
		});
	// The stayers keep answering while the others come and go.
	while (running > 0) {
		for (auto& s : stayers)
			s->Poll();
		while (netkit::Packet* p = console->Receive())
			console->DeallocatePacket(p);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	for (std::thread& t : threads)
		t.join();
	for (const Churner& c : churners)
		EXPECT_TRUE(c.failures.empty()) << Joined(c.failures);

	for (auto& s : stayers)
		s->Clear();
	stayers[0]->Call("Chat", bot::EncodeText("still here"));
	for (std::size_t i = 1; i < stayers.size(); ++i) {
		EXPECT_TRUE(stayers[i]->IsConnected());
		std::optional<bot::Message> line = stayers[i]->WaitFor("Chat", kWait);
		ASSERT_TRUE(line) << "stayer " << i;
		std::optional<bot::ChatLine> chat = bot::DecodeChat(*line);
		ASSERT_TRUE(chat);
		EXPECT_EQ(chat->text, "still here");
	}
	EXPECT_TRUE(console->IsConnected());
	console->Disconnect(100);
	for (auto& s : stayers)
		s->Disconnect();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

} // namespace
