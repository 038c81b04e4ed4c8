// The real server binary running scripts: the sample script prints a bot's join and part, and
// a script answers a bot's command by changing that player and a vehicle, which another bot sees.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <memory>
#include <string>
#include <thread>

#include "Bot.h"
#include "GameplayMessages.h"
#include "Messages.h"
#include "ServerProcess.h"

namespace {

// Generous: only a hung server or a lost message runs into it.
constexpr int kWaitMs = 10000;

bool OutputShows(const bot::ServerProcess& server, const std::string& strText)
{
	for (int waited = 0; waited < kWaitMs; waited += 20) {
		if (server.Output().find(strText) != std::string::npos)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return false;
}

TEST(ScriptEndToEnd, TheSampleScriptPrintsJoinsAndParts)
{
	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.extraElements = "<script>" SAMPLE_DIR "/scripts/welcome.nut</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();
	EXPECT_TRUE(OutputShows(server, "SCRIPT: \x1b[0;1mwelcome.nut loaded")) << server.Output();

	std::unique_ptr<bot::Bot> b = bot::Bot::Create();
	ASSERT_NE(b, nullptr);
	ASSERT_EQ(b->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	ASSERT_TRUE(b->Join("Scripted", kWaitMs));
	EXPECT_TRUE(OutputShows(server, "join: player Scripted joined the server")) << server.Output();
	b->Disconnect();
	EXPECT_TRUE(OutputShows(server, "part: player Scripted quit")) << server.Output();

	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
}

// Each assignment goes out as the numbered command of its kind, to every player.
TEST(ScriptEndToEnd, AScriptAnswersACommandByChangingThePlayerAndAVehicle)
{
	char szDir[] = "/tmp/script-e2e-XXXXXX";
	ASSERT_NE(mkdtemp(szDir), nullptr);
	std::string strScript = std::string(szDir) + "/tune.nut";
	std::ofstream(strScript) << "function onPlayerCommand(player, word, rest) {\n"
	                            "  if (word != \"tune\") return;\n"
	                            "  player.Health = 300;\n"
	                            "  player.Cash = 1234;\n"
	                            "  local car = FindVehicle(1);\n"
	                            "  car.Health = 500.0;\n"
	                            "  car.Lights = true;\n"
	                            "  player.Vehicle = car;\n"
	                            "}\n";

	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.extraElements = "<Vehicle model=\"141\" x=\"12\" y=\"22\" z=\"5\" angle=\"0\" col1=\"0\" col2=\"0\" />\n"
	                        "<script>" + strScript + "</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();

	std::unique_ptr<bot::Bot> alice = bot::Bot::Create();
	std::unique_ptr<bot::Bot> bob = bot::Bot::Create();
	ASSERT_TRUE(alice && bob);
	ASSERT_EQ(alice->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	ASSERT_TRUE(alice->Join("alice", kWaitMs));
	ASSERT_EQ(bob->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	ASSERT_TRUE(bob->Join("bob", kWaitMs));
	bob->Clear();

	ASSERT_TRUE(alice->Call("Commanda", bot::EncodeText("tune")));
	std::string strID = std::to_string(alice->ID());
	const std::set<std::string> expected = {"10 " + strID + " 44", "4 " + strID + " 1234", "2 1 500.000000", "33 1 1",
	                                        "9 " + strID + " 1"};
	std::set<std::string> seen;
	while (seen.size() < expected.size()) {
		std::optional<bot::Message> m = bob->WaitFor("Set", kWaitMs);
		if (!m)
			break;
		if (std::optional<std::string> text = bot::DecodeSet(*m); text && expected.count(*text))
			seen.insert(*text);
	}
	EXPECT_EQ(seen, expected) << server.Output();

	alice->Disconnect();
	bob->Disconnect();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	EXPECT_EQ(system(("rm -rf '" + std::string(szDir) + "'").c_str()), 0);
}

} // namespace
