// The real server binary running a script: it answers a bot's command by changing that player
// and a vehicle, and another bot sees each change; a pickup it hides from its owner stays hidden
// for its respawn time from the hide.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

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

// What a server printed after a mark.
size_t Find(const bot::ServerProcess& server, const std::string& text, size_t from = 0)
{
	return server.Output().find(text, from);
}

bool Shows(const bot::ServerProcess& server, bot::Bot& player, const std::string& text)
{
	for (int waited = 0; waited < kWaitMs; waited += 10) {
		if (Find(server, text) != std::string::npos)
			return true;
		player.Poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

// A pickup of one player, older than its respawn time of 2 s, hidden from that player: taken at
// the hide, so a look 300 ms later still finds it hidden, and it comes back once 2 s have passed
// from the hide (or at once by SpawnForPlayer). A world pickup hidden from the same player stays
// spawned.
TEST(EntityEndToEnd, APickupHiddenFromItsOwnerComesBackAfterItsRespawnTime)
{
	char szDir[] = "/tmp/script-e2e-XXXXXX";
	ASSERT_NE(mkdtemp(szDir), nullptr);
	std::string strScript = std::string(szDir) + "/hide.nut";
	std::ofstream(strScript) << "own <- null; world <- null;\n"
	                            "function Look() { print(\"look: own \" + own.IsSpawned + \", world \" + world.IsSpawned); }\n"
	                            "function onPickupRespawn(pickup) { print(\"respawn \" + pickup.ID); }\n"
	                            "function onPlayerCommand(player, word, rest) {\n"
	                            "  if (word == \"make\") {\n"
	                            "    own = CreatePickup(400, Vector(5.0, 5.0, 5.0), player);\n"
	                            "    own.RespawnTime = 2;\n"
	                            "    world = CreatePickup(401, Vector(6.0, 6.0, 6.0));\n"
	                            "    print(\"made \" + own.ID + \" \" + world.ID);\n"
	                            "  } else if (word == \"hide\") {\n"
	                            "    local mine = FindPickup(own.ID, player);\n"
	                            "    print(\"hidden \" + mine.HideForPlayer(player) + \" \" + world.HideForPlayer(player));\n"
	                            "    NewTimer(\"Look\", 300, 1);\n"
	                            "  } else if (word == \"show\") {\n"
	                            "    print(\"shown \" + own.SpawnForPlayer(player) + \" \" + own.IsSpawned);\n"
	                            "  }\n"
	                            "}\n";

	bot::ServerProcess server;
	bot::ServerOptions options;
	options.binary = SERVER_BINARY;
	options.extraElements = "<script>" + strScript + "</script>\n";
	ASSERT_TRUE(server.Start(options)) << server.Error();
	std::unique_ptr<bot::Bot> alice = bot::Bot::Create();
	ASSERT_TRUE(alice);
	ASSERT_EQ(alice->Connect("127.0.0.1", server.Port(), nullptr, kWaitMs), "ConnectionAccepted");
	ASSERT_TRUE(alice->Join("alice", kWaitMs));

	ASSERT_TRUE(alice->Call("Commanda", bot::EncodeText("make")));
	ASSERT_TRUE(Shows(server, *alice, "made 1 1"));
	// Older than its respawn time before it is hidden.
	for (int waited = 0; waited < 2200; waited += 10) {
		alice->Poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	alice->Clear();
	ASSERT_TRUE(alice->Call("Commanda", bot::EncodeText("hide")));
	ASSERT_TRUE(Shows(server, *alice, "hidden true true"));
	int hidden = 0;
	while (hidden < 2) {
		std::optional<bot::Message> m = alice->WaitFor("PickedUp", kWaitMs);
		ASSERT_TRUE(m) << "both pickups are hidden from their owner";
		std::optional<uint32_t> id = bot::DecodePickedUp(*m);
		ASSERT_TRUE(id);
		EXPECT_EQ(*id, 1u);
		++hidden;
	}
	std::optional<bot::Message> back = alice->WaitFor("PickupSpawn", kWaitMs);
	ASSERT_TRUE(back) << server.Output();
	std::optional<_PICKUP_DATA> spawn = bot::DecodePickupSpawn(*back);
	ASSERT_TRUE(spawn);
	EXPECT_EQ(spawn->ucOwner, alice->ID());
	const uint32_t model = spawn->uiModel; // a packed field, read out before comparing
	EXPECT_EQ(model, 400u);
	ASSERT_TRUE(Shows(server, *alice, "respawn 1"));
	size_t look = Find(server, "look: own false, world true");
	EXPECT_NE(look, std::string::npos) << server.Output();
	EXPECT_LT(look, Find(server, "respawn 1")) << server.Output();

	ASSERT_TRUE(alice->Call("Commanda", bot::EncodeText("hide")));
	ASSERT_TRUE(alice->Call("Commanda", bot::EncodeText("show")));
	EXPECT_TRUE(Shows(server, *alice, "shown true true"));
	back = alice->WaitFor("PickupSpawn", kWaitMs);
	ASSERT_TRUE(back);
	spawn = bot::DecodePickupSpawn(*back);
	ASSERT_TRUE(spawn);
	EXPECT_EQ(spawn->ucOwner, alice->ID());

	alice->Disconnect();
	EXPECT_EQ(server.Stop(), 0);
	EXPECT_FALSE(bot::HasSanitizerReport(server.Output())) << server.Output();
	EXPECT_EQ(system(("rm -rf '" + std::string(szDir) + "'").c_str()), 0);
}

} // namespace
