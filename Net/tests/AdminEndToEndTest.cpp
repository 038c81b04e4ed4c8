// In-game administration end to end: bot clients against the real server binary. An
// administrator logs in, kicks one player and bans another; both hear it before
// their connection is closed, and the banned address gets the kit's banned reply
// when it comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <memory>
#include <sstream>
#include <string>

#include "Bot.h"
#include "GameplayMessages.h"
#include "ServerProcess.h"

namespace {

// Generous: only a hung server or a lost message runs into them.
constexpr uint32_t kWait = 10000;
constexpr const char* kAdminPassword = "test-admin-password";

using bot::Bot;
using bot::Message;

std::unique_ptr<Bot> Joined(uint16_t port, const std::string& nick)
{
	std::unique_ptr<Bot> b = Bot::Create();
	EXPECT_NE(b, nullptr);
	EXPECT_EQ(b->Connect("127.0.0.1", port, nullptr, kWait), "ConnectionAccepted");
	EXPECT_TRUE(b->Join(nick, kWait)) << nick;
	return b;
}

netkit::BitStream Byte(uint8_t value)
{
	netkit::BitStream bs;
	bs.Write(value);
	return bs;
}

// The names of the next messages up to and including the one named last.
std::vector<std::string> NamesUntil(Bot& b, const std::string& last)
{
	std::vector<std::string> names;
	while (std::optional<Message> m = b.WaitFor("", kWait)) {
		names.push_back(m->name);
		if (m->name == last)
			break;
	}
	return names;
}

std::vector<std::string> Without(std::vector<std::string> names, const std::string& name)
{
	std::erase(names, name);
	return names;
}

TEST(AdminEndToEnd, AnAdministratorKicksAndBansAndTheBannedStaysOut)
{
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	ASSERT_TRUE(server.Start(options)) << server.Error();

	std::unique_ptr<Bot> admin = Joined(server.Port(), "admin");
	std::unique_ptr<Bot> kicked = Joined(server.Port(), "kicked");
	std::unique_ptr<Bot> banned = Joined(server.Port(), "banned");

	admin->Call("Admin", bot::EncodeAdmin("wrong"));
	ASSERT_TRUE(admin->WaitFor("NotAdmin", kWait));
	admin->Call("Admin", bot::EncodeAdmin(kAdminPassword));
	std::optional<Message> isAdmin = admin->WaitFor("IsAdmin", kWait);
	ASSERT_TRUE(isAdmin);
	EXPECT_EQ(isAdmin->bytes, (std::vector<unsigned char>{admin->ID()}));

	ASSERT_TRUE(kicked->WaitFor("IsAdmin", kWait)) << "every player hears of the login";
	kicked->Clear();
	admin->Call("KickPlayer", Byte(kicked->ID()));
	// Whatever else arrives meanwhile (clock steps), these come in this order.
	std::vector<std::string> seen = NamesUntil(*kicked, "Disconnected");
	for (const char* name : {"SetMinute", "SetHour", "SetWeather"})
		seen = Without(seen, name);
	EXPECT_EQ(seen, (std::vector<std::string>{"Kicked", "ServerQuit", "Disconnected"}));

	ASSERT_TRUE(banned->WaitFor("ServerQuit", kWait)) << "the kick, seen by the others";
	banned->Clear();
	admin->Call("Ban", Byte(banned->ID()));
	seen = NamesUntil(*banned, "Disconnected");
	for (const char* name : {"SetMinute", "SetHour", "SetWeather"})
		seen = Without(seen, name);
	EXPECT_EQ(seen, (std::vector<std::string>{"Banned", "ServerQuit", "Disconnected"}));

	// Back from the banned address: refused by the kit before any join.
	std::unique_ptr<Bot> again = Bot::Create();
	EXPECT_EQ(again->Connect("127.0.0.1", server.Port(), nullptr, kWait), "ConnectionBanned");
	std::ifstream bans(server.Folder() + "/bans.lst");
	std::stringstream text;
	text << bans.rdbuf();
	EXPECT_EQ(text.str(), "127.0.0.1\n");

	// The administrator is still there and saw both go with the kick reason.
	std::optional<Message> quit;
	int parts = 0;
	while ((quit = admin->WaitFor("ServerQuit", 200))) {
		std::optional<bot::ServerQuit> q = bot::DecodeServerQuit(*quit);
		ASSERT_TRUE(q);
		EXPECT_EQ(q->reason, 2);
		++parts;
	}
	EXPECT_EQ(parts, 2);
	EXPECT_TRUE(admin->IsConnected());

	std::string output = server.Output();
	EXPECT_NE(output.find("admin (IP=127.0.0.1) failed to login."), std::string::npos) << output;
	EXPECT_NE(output.find("admin (IP=127.0.0.1) Logged In."), std::string::npos) << output;
	EXPECT_NE(output.find("Kicked [kicked] | Index [" + std::to_string(kicked->ID()) + "]"), std::string::npos);
	EXPECT_EQ(output.find(kAdminPassword), std::string::npos) << "the password is never printed";
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

// 200,000 bans: the server starts with them, a reload leaves the joined players
// connected, and a ban already listed is not written again.
TEST(AdminEndToEnd, TwoHundredThousandBansLoadAndReloadWhilePlayersStay)
{
	char szTemplate[] = "/tmp/bans-load-XXXXXX";
	ASSERT_NE(mkdtemp(szTemplate), nullptr);
	const std::string banFile = std::string(szTemplate) + "/bans.lst";
	{
		std::ofstream out(banFile);
		for (int i = 0; i < 200000; ++i)
			out << "10." << (i >> 16) << '.' << ((i >> 8) & 255) << '.' << (i & 255) << '\n';
		out << "172.16.*\n";
	}
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.consoleInput = true;
	options.files = {{banFile, "bans.lst"}};
	ASSERT_TRUE(server.Start(options)) << server.Error();
	std::unique_ptr<Bot> alice = Joined(server.Port(), "alice");
	std::unique_ptr<Bot> bob = Joined(server.Port(), "bob");

	// Console lines run in order: once the ban after the reload is told, the reload is over.
	ASSERT_TRUE(server.Type("reload_bans"));
	ASSERT_TRUE(server.Type("banip 10.0.0.1"));
	ASSERT_TRUE(server.Type("banip 192.0.2.1"));
	const std::string done = "Server Banned IP: 192.0.2.1";
	for (int i = 0; i < 1000 && server.Output().find(done) == std::string::npos; ++i) {
		alice->Poll();
		bob->Poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	ASSERT_NE(server.Output().find(done), std::string::npos) << server.Output();
	alice->Call("Chat", bot::EncodeText("still here"));
	EXPECT_TRUE(bob->WaitFor("Chat", kWait)) << "bob was dropped";
	EXPECT_TRUE(alice->IsConnected());

	std::ifstream in(server.Folder() + "/bans.lst");
	std::string line;
	int lines = 0, repeats = 0, added = 0;
	while (std::getline(in, line)) {
		++lines;
		repeats += line == "10.0.0.1";
		added += line == "192.0.2.1";
	}
	EXPECT_EQ(lines, 200002);
	EXPECT_EQ(repeats, 1);
	EXPECT_EQ(added, 1);
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	std::filesystem::remove_all(szTemplate);
}

// A bans.lst that cannot be read lifts no ban: "reload_bans" keeps both bans in force, and a
// server started on it starts with none; each time one ERROR line names the file and why.
TEST(AdminEndToEnd, AnUnreadableBanListLiftsNoBan)
{
	const std::string kUnread = "Could not read bans.lst: not a regular file; no ban was changed";
	auto reply = [](uint16_t port, const char* szFrom) {
		std::unique_ptr<Bot> b = Bot::Create();
		return b ? b->Connect("127.0.0.1", port, nullptr, kWait, szFrom) : std::string("(no bot)");
	};
	auto waitFor = [](const bot::ServerProcess& server, const std::string& text) {
		for (int i = 0; i < 500 && server.Output().find(text) == std::string::npos; ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		return server.Output().find(text) != std::string::npos;
	};
	{
		bot::ServerProcess server;
		bot::ServerOptions options;
		options.binary = SERVER_BINARY;
		options.consoleInput = true;
		ASSERT_TRUE(server.Start(options)) << server.Error();
		ASSERT_TRUE(server.Type("banip 127.0.0.111"));
		ASSERT_TRUE(server.Type("banip 127.0.0.12*"));
		ASSERT_TRUE(waitFor(server, "Server Banned IP: 127.0.0.12*")) << server.Output();
		const std::string file = server.Folder() + "/bans.lst";
		ASSERT_TRUE(std::filesystem::remove(file));
		ASSERT_TRUE(std::filesystem::create_directory(file));
		ASSERT_TRUE(server.Type("reload_bans"));
		ASSERT_TRUE(waitFor(server, kUnread)) << server.Output();
		for (const char* szFrom : {"127.0.0.111", "127.0.0.123"})
			EXPECT_EQ(reply(server.Port(), szFrom), "ConnectionBanned") << szFrom;
		EXPECT_EQ(server.Stop(), 0);
		const std::string output = server.Output();
		EXPECT_EQ(output.find(kUnread), output.rfind(kUnread)) << output;
		EXPECT_FALSE(bot::HasSanitizerReport(output)) << output;
	}
	{
		// A file copied to bans.lst/kept makes bans.lst a folder.
		bot::ServerProcess server;
		bot::ServerOptions options;
		options.binary = SERVER_BINARY;
		options.files = {{__FILE__, "bans.lst/kept"}};
		ASSERT_TRUE(server.Start(options)) << server.Error();
		ASSERT_TRUE(waitFor(server, kUnread)) << server.Output();
		EXPECT_EQ(reply(server.Port(), "127.0.0.111"), "ConnectionAccepted");
		EXPECT_EQ(server.Stop(), 0);
		EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	}
}

} // namespace
