// The remote console over loopback: the real server binary with its console on a free
// port, driven by the rcon program as a person or a script would, with bots as the
// game clients that see what the commands change; and a banned address, which the
// console port takes as any other.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "EndToEndFixture.h"
#include "GameplayMessages.h"
#include "QueryProbe.h"
#include "RconPacket.h"
#include "RconProcess.h"

namespace {

using bot::Bot;
using bot::Message;

constexpr const char* kAdminPassword = "test-admin-password";

class RconEndToEndTest : public ServerSuite {
protected:
	static void SetUpTestSuite()
	{
		bot::ServerOptions options;
		options.rcon = true;
		options.extraElements =
			"<Class team=\"1\" skin=\"7\" x=\"10\" y=\"20\" z=\"5\" angle=\"90\" />\n"
			"<Vehicle model=\"141\" x=\"12\" y=\"22\" z=\"5\" angle=\"0\" col1=\"0\" col2=\"0\" />\n";
		StartServer(options);
		s_usConsole = s_server->RconPort();
		ASSERT_NE(s_usConsole, 0) << s_server->Output();
	}
	static std::vector<std::string> At() { return {"--port", std::to_string(s_usConsole)}; }

	// A console that has joined and printed its six answers.
	static std::unique_ptr<RconProcess> Joined()
	{
		auto p = std::make_unique<RconProcess>();
		EXPECT_TRUE(p->Start(At(), kAdminPassword));
		for (const char* answer : {"server: test server", "consoles: ", "players: ", "vehicles: 1", "pickups: 0",
		                           "weapon shops: 0"})
			EXPECT_TRUE(p->WaitForOutput(answer)) << answer << "\n" << p->Out() << p->Err();
		return p;
	}

	// Whether a message of that name with these bytes comes (others are passed over).
	static bool Until(Bot& b, const std::string& name, const std::vector<unsigned char>& bytes)
	{
		while (std::optional<Message> m = b.WaitFor(name, kWait))
			if (m->bytes == bytes)
				return true;
		return false;
	}

	static inline uint16_t s_usConsole = 0;
};

TEST_F(RconEndToEndTest, AWrongPasswordIsRefusedWithoutAUserOrATrace)
{
	RconProcess p;
	ASSERT_TRUE(p.Start(At(), "not-the-password"));
	p.CloseInput();
	EXPECT_EQ(p.Wait(), 2);
	EXPECT_NE(p.Err().find("refused the password"), std::string::npos) << p.Err();
	EXPECT_EQ(s_server->Output().find("Connected"), std::string::npos) << s_server->Output();
	EXPECT_EQ(s_server->Output().find("not-the-password"), std::string::npos);
	EXPECT_EQ(s_server->Output().find(kAdminPassword), std::string::npos) << "the password is never printed";

	RconProcess none;
	ASSERT_TRUE(none.Start(At(), nullptr));
	EXPECT_NE(none.Wait(), 0) << "no password without a terminal";
	EXPECT_NE(none.Err().find("RCON_PASSWORD"), std::string::npos);
}

TEST_F(RconEndToEndTest, AServerThatDoesNotAnswerEndsWithAClearMessage)
{
	// A loopback port that takes datagrams and never answers them.
	int silent = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	socklen_t size = sizeof(address);
	getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
	RconProcess p;
	ASSERT_TRUE(p.Start({"--port", std::to_string(ntohs(address.sin_port))}, kAdminPassword));
	EXPECT_EQ(p.Wait(), 3);
	EXPECT_NE(p.Err().find("no answer"), std::string::npos) << p.Err();
	close(silent);
}

TEST_F(RconEndToEndTest, AGameJoinChatAndDeathAreSeenInOrder)
{
	std::unique_ptr<RconProcess> console = Joined();
	std::unique_ptr<Bot> alice = ::Joined(Port(), "alice");
	std::string id = "[" + std::to_string(alice->ID()) + "] alice";
	alice->Call("RequestClass", bot::EncodeRequestClass(0));
	ASSERT_TRUE(alice->WaitFor("RequestClass", kWait));
	alice->Call("Spawn", bot::EncodeSpawn());
	alice->Call("Chat", bot::EncodeText("hello console"));
	alice->Call("Death", bot::EncodeDeath(24, 255, 3));

	for (const std::string& line : {"join: " + id + " (127.0.0.1)", "spawn: " + id + " (skin 7, team 1)",
	                                "chat: " + id + ": hello console", "death: " + id + " died, reason 24"})
		EXPECT_TRUE(console->WaitForOutput(line)) << line << "\n" << console->Out();
	alice->Disconnect();
	EXPECT_TRUE(console->WaitForOutput("part: " + id + " (left)")) << console->Out();
	console->CloseInput();
	EXPECT_EQ(console->Wait(), 0);
}

TEST_F(RconEndToEndTest, PipedCommandsChangeWhatGameClientsSee)
{
	std::unique_ptr<Bot> bob = ::Joined(Port(), "bob");
	std::unique_ptr<Bot> carol = ::Joined(Port(), "carol");
	bob->Clear();
	RconProcess p;
	ASSERT_TRUE(p.Start(At(), kAdminPassword));
	p.Write("say hello players\nsethour 5\nno such command\nhealth " + std::to_string(bob->ID()) +
	        " 250\nkick " + std::to_string(carol->ID()) + "\n");
	p.CloseInput();
	EXPECT_EQ(p.Wait(), 0) << p.Err();
	EXPECT_NE(p.Err().find("unknown command \"no\""), std::string::npos) << p.Err();

	std::optional<Message> chat = bob->WaitFor("AdminChat", kWait);
	ASSERT_TRUE(chat);
	EXPECT_EQ(bot::DecodeAdminChat(*chat), "hello players");
	EXPECT_TRUE(Until(*bob, "SetHour", {5}));
	std::string health = "10 " + std::to_string(bob->ID()) + " 250";
	std::vector<unsigned char> command{static_cast<unsigned char>(health.size())};
	command.insert(command.end(), health.begin(), health.end());
	EXPECT_TRUE(Until(*bob, "Set", command));
	EXPECT_TRUE(carol->WaitFor("Kicked", kWait));
	std::optional<Message> quit = bob->WaitFor("ServerQuit", kWait);
	ASSERT_TRUE(quit);
	EXPECT_EQ(quit->bytes.at(0), carol->ID());
}

TEST_F(RconEndToEndTest, PipedLinesRunOnceTheServersStateHasArrived)
{
	const std::vector<std::string> nicks{"dave", "erin", "frank"};
	std::vector<std::unique_ptr<Bot>> bots;
	for (const std::string& nick : nicks)
		bots.push_back(::Joined(Port(), nick));
	RconProcess p;
	ASSERT_TRUE(p.Start(At(), kAdminPassword));
	p.Write("players\n");
	p.CloseInput();
	EXPECT_EQ(p.Wait(), 0) << p.Err();
	// "players" prints unindented lines; the join's own player list is indented.
	for (size_t i = 0; i < bots.size(); ++i) {
		std::string line = "\n[" + std::to_string(bots[i]->ID()) + "] " + nicks[i] + " 127.0.0.1\n";
		EXPECT_NE(p.Out().find(line), std::string::npos) << line << p.Out() << p.Err();
	}
	EXPECT_EQ(p.Out().find("no players"), std::string::npos) << p.Out();
}

TEST_F(RconEndToEndTest, AConsoleWhoseStateNeverArrivesSaysSoInsteadOfAnswering)
{
	// A console port that takes the password and then never answers the join.
	std::unique_ptr<netkit::Server> mute = netkit::Server::Create();
	ASSERT_NE(mute, nullptr);
	mute->SetPassword(kAdminPassword);
	ASSERT_TRUE(mute->Start(4, 0, "127.0.0.1"));
	std::atomic<bool> bRun{true};
	std::thread poll([&] {
		while (bRun) {
			while (netkit::Packet* packet = mute->Receive())
				mute->DeallocatePacket(packet);
			usleep(5000);
		}
	});
	RconProcess p;
	ASSERT_TRUE(p.Start({"--port", std::to_string(mute->GetPort())}, kAdminPassword));
	p.Write("players\nhelp\n");
	p.CloseInput();
	EXPECT_EQ(p.Wait(30000), 0) << p.Err();
	bRun = false;
	poll.join();
	EXPECT_NE(p.Err().find("state did not arrive"), std::string::npos) << p.Err();
	EXPECT_NE(p.Err().find("player list never arrived"), std::string::npos) << p.Err();
	EXPECT_EQ(p.Out().find("no players"), std::string::npos) << p.Out();
	EXPECT_NE(p.Out().find("kick ID"), std::string::npos) << "lines that need no state still run";
}

// The interval is seconds on the wire and milliseconds inside: one that does not fit 32-bit
// milliseconds saturates as WeatherRate in server.conf does (4294968 s was once 704 ms).
TEST_F(RconEndToEndTest, TheWeatherIntervalSaturatesInsteadOfWrapping)
{
	const std::pair<const char*, const char*> cases[] = {
		{"4294968", "every 4294967295 ms"}, {"4294967", "every 4294967000 ms"},
		{"300", "every 300000 ms"}}; // the last leaves the suite's server as it was
	for (auto [seconds, shown] : cases) {
		RconProcess set;
		ASSERT_TRUE(set.Start(At(), kAdminPassword));
		set.Write(std::string("weatherrate ") + seconds + "\n");
		set.CloseInput();
		ASSERT_EQ(set.Wait(), 0) << set.Err();
		// A later join reads the interval back in the server data.
		std::unique_ptr<RconProcess> read = Joined();
		EXPECT_NE(read->Out().find(std::string(" ") + shown + ", time "), std::string::npos)
		    << seconds << "\n" << read->Out();
		read->CloseInput();
		EXPECT_EQ(read->Wait(), 0);
	}
}

// An address longer than the field is never cut to another one: the rcon program says so
// and sends nothing, and a client that sends it anyway finds it refused by the server.
TEST_F(RconEndToEndTest, AnOverLongBanAddressIsRefusedNeverCut)
{
	const std::string bans = s_server->Folder() + "/bans.lst";
	std::unique_ptr<netkit::Client> raw = netkit::Client::Create();
	// The client's sends go out while it is polled.
	auto poll = [&] {
		while (netkit::Packet* packet = raw->Receive())
			raw->DeallocatePacket(packet);
	};
	// bans.lst once it ends with last (a guard against a hang only).
	auto bansOnceThere = [&](const std::string& last) {
		std::string text;
		for (int i = 0; i < 500; ++i) {
			poll();
			std::ifstream in(bans);
			text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
			if (text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0 &&
			    (!last.empty() || text.empty()))
				break;
			usleep(20000);
		}
		return text;
	};
	RconProcess p;
	ASSERT_TRUE(p.Start(At(), kAdminPassword));
	p.Write("banip 192.168.100.1000\nbanip 10.0.0.12345678901\nbanip 192.168.100.100\nunban 192.168.100.1009\n");
	p.CloseInput();
	EXPECT_EQ(p.Wait(), 0) << p.Err();
	for (const char* refusal : {"rcon: banip: the address is longer than 15 characters; nothing sent\n"
	                            "rcon: banip: the address is longer than 15 characters; nothing sent\n",
	                            "rcon: unban: the address is longer than 15 characters; nothing sent\n"})
		EXPECT_NE(p.Err().find(refusal), std::string::npos) << p.Err();
	EXPECT_EQ(bansOnceThere("192.168.100.100\n"), "192.168.100.100\n");

	ASSERT_TRUE(raw->Connect("127.0.0.1", s_usConsole, kAdminPassword));
	bool bAccepted = false;
	for (int i = 0; i < 1000 && !bAccepted; ++i) {
		while (netkit::Packet* packet = raw->Receive()) {
			bAccepted = bAccepted || (packet->length && packet->data[0] == netkit::ID_CONNECTION_ACCEPTED);
			raw->DeallocatePacket(packet);
		}
		usleep(10000);
	}
	ASSERT_TRUE(bAccepted);
	auto send = [&](uint8_t sub, const char* address) {
		netkit::BitStream bs = RconPacket(ID_RCON_MISC, sub);
		WriteText(bs, address, RCON_TEXT_SIZE); // whole, as the field would never take it
		raw->Send(bs, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
	};
	send(21, "192.168.100.1000");
	send(21, "10.0.0.12345678901");
	send(22, "192.168.100.1009");
	send(21, "10.0.0.1"); // handled after the others
	EXPECT_EQ(bansOnceThere("10.0.0.1\n"), "192.168.100.100\n10.0.0.1\n");
	// The suite's server as it was.
	send(22, "192.168.100.100");
	send(22, "10.0.0.1");
	raw->DisconnectAfterDelivery(kWait);
	EXPECT_EQ(bansOnceThere(""), "");
}

TEST_F(RconEndToEndTest, HelpListsEveryCommand)
{
	RconProcess p;
	ASSERT_TRUE(p.Start({"--help"}, nullptr));
	EXPECT_EQ(p.Wait(), 0);
	for (const char* command : {"say TEXT", "kick ID", "ban ID", "banip ADDRESS", "sethour HOUR", "players", "help"})
		EXPECT_NE(p.Out().find(command), std::string::npos) << command;
}

// The ban list is the game port's: a banned address still logs in to the console with the
// password and its queries there are answered, without the banned reply or the script event;
// on the game port the same address is answered, then refused, and scripts hear of it.
TEST(RconBans, TheBanListGuardsTheGamePortOnly)
{
	char szDir[] = "/tmp/rcon-bans-XXXXXX";
	ASSERT_NE(mkdtemp(szDir), nullptr);
	const std::string dir = szDir;
	std::ofstream(dir + "/bans.lst") << "127.0.0.1\n";
	std::ofstream(dir + "/banned.nut") << "function onBannedConnectionAttempt(ip) { print(\"banned attempt \" + ip); }\n";
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.rcon = true;
	options.files = {{dir + "/bans.lst", "bans.lst"}, {dir + "/banned.nut", "banned.nut"}};
	options.extraElements = "<script>banned.nut</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();
	uint16_t usConsole = server.RconPort();
	ASSERT_NE(usConsole, 0) << server.Output();

	RconProcess console;
	ASSERT_TRUE(console.Start({"--port", std::to_string(usConsole)}, kAdminPassword));
	console.CloseInput();
	EXPECT_EQ(console.Wait(), 0) << console.Err();
	EXPECT_NE(console.Out().find("server: test server"), std::string::npos) << console.Out() << console.Err();
	QueryProbe probe;
	std::vector<QueryReply> replies = probe.Exchange(usConsole, {QueryDatagram('p', 1)});
	ASSERT_EQ(replies.size(), 1u);
	EXPECT_EQ(replies[0].bytes, QueryDatagram('p', 1)) << "answered, and nothing more";

	probe.Send(server.Port(), QueryDatagram('p', 2));
	std::optional<QueryReply> answer = probe.Receive(kWait);
	std::optional<QueryReply> refusal = probe.Receive(kWait);
	ASSERT_TRUE(answer && refusal);
	EXPECT_EQ(answer->bytes, QueryDatagram('p', 2));
	EXPECT_EQ(refusal->bytes, (QueryBytes{netkit::ID_CONNECTION_BANNED, 0}));
	auto events = [&] {
		std::string out = server.Output();
		size_t count = 0;
		for (size_t at = out.find("banned attempt 127.0.0.1"); at != std::string::npos;
		     at = out.find("banned attempt 127.0.0.1", at + 1))
			++count;
		return count;
	};
	for (int i = 0; i < 1000 && events() == 0; ++i)
		usleep(10000);
	EXPECT_EQ(events(), 1u) << "the game port's datagram alone raised the event\n" << server.Output();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	std::filesystem::remove_all(dir);
}

} // namespace
