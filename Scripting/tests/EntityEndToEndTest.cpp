// The real server binary running a script: it answers a bot's command by changing that player
// and a vehicle, and another bot sees each change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "Bot.h"
#include "GameplayMessages.h"
#include "Messages.h"
#include "ServerProcess.h"

namespace {

// Generous: only a hung server or a lost message runs into it.
constexpr int kWaitMs = 10000;

// Each assignment goes out as the numbered command of its kind, to every player.
TEST(EntityEndToEnd, AScriptAnswersACommandByChangingThePlayerAndAVehicle)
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
