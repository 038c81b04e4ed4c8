// The real server with a script and a test plug-in acting on players who leave: a ban asked for
// inside the part bans the address; a handle kept after the part names nobody once a newcomer
// takes the player's id, the vehicle's id and the pickups' ids.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EndToEndFixture.h"
#include "EndToEnd.h"
#include "GameplayMessages.h"

namespace {

using e2e::OutputShows;

class LeavingSuite : public ServerSuite {
protected:
	static void SetUpTestSuite()
	{
		bot::ServerOptions options;
		options.extraElements = "<plugin>keeper</plugin>\n<script>scripts/leaving.nut</script>\n";
		options.files = {{KEEPER_PLUGIN, "Plugins/keeper.so"}, {LEAVING_SCRIPT, "scripts/leaving.nut"}};
		options.consoleInput = true;
		StartServer(options);
	}
	static std::string Bans()
	{
		std::ifstream in(std::filesystem::path(s_server->Folder()) / "bans.lst");
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
};

// The player quits; the script or the plug-in bans it in the part. The address is in bans.lst and
// refused at once; the part's reason stays the quit, and a kick there has nothing to kick.
TEST_F(LeavingSuite, ABanInsideThePartBansTheAddress)
{
	struct Case {
		const char* nick;
		const char* address;
		const char* told;   // the line of the script or plug-in that banned
	} cases[] = {
		{"PartBanScript", "127.0.0.21", "leaving.nut: ban true, kick false, reason 1"},
		{"PartBanPlugin", "127.0.0.22", "banned 127.0.0.22 in its part (reason 1)"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.nick);
		std::unique_ptr<bot::Bot> b = bot::Bot::Create();
		ASSERT_EQ(b->Connect("127.0.0.1", Port(), nullptr, kWait, c.address), "ConnectionAccepted");
		ASSERT_TRUE(b->Join(c.nick, kWait));
		b->Disconnect();
		EXPECT_TRUE(OutputShows(*s_server, c.told)) << s_server->Output();
		EXPECT_TRUE(OutputShows(*s_server, std::string("Banned [") + c.nick + "] | IP [" + c.address + "]"));
		EXPECT_NE(Bans().find(std::string(c.address) + "\n"), std::string::npos) << Bans();

		std::unique_ptr<bot::Bot> again = bot::Bot::Create();
		EXPECT_EQ(again->Connect("127.0.0.1", Port(), nullptr, kWait, c.address), "ConnectionBanned");
	}
	// The player left once, with one part line each.
	const std::string output = s_server->Output();
	for (const Case& c : cases) {
		const std::string part = std::string("Closed [") + c.address + "]";
		EXPECT_EQ(output.find(part), output.rfind(part)) << output;
	}
}

// "Kept" joins and quits; "Newcomer" joins on the same id, with a pickup of its own on the same
// id, while the vehicle and the global pickup of Kept's time were replaced on their ids. Every
// call through the kept handles does nothing: getters leave their values, setters, messages,
// kick and ban reach nobody, finders give null.
TEST_F(LeavingSuite, AHandleKeptFromThePartNamesNoNewcomer)
{
	auto kept = Joined(Port(), "Kept");
	const uint8_t ucID = kept->ID();
	const std::string ids = " joined as " + std::to_string(ucID) + ", own pickup 1, vehicle 1, pickup 1";
	ASSERT_TRUE(OutputShows(*s_server, "Kept" + ids)) << s_server->Output();
	kept->Disconnect();
	ASSERT_TRUE(OutputShows(*s_server, "kept a handle of 127.0.0.1")) << s_server->Output();

	auto newcomer = Joined(Port(), "Newcomer");
	ASSERT_EQ(newcomer->ID(), ucID);
	ASSERT_TRUE(OutputShows(*s_server, "Newcomer" + ids)) << s_server->Output();
	// The world a joiner is sent ends with the clock; what came with it is dropped.
	ASSERT_TRUE(newcomer->WaitFor("SetMinute", kWait));
	newcomer->Silent("(nothing)", 200);
	newcomer->Clear();
	ASSERT_TRUE(s_server->Type("stale"));

	EXPECT_TRUE(OutputShows(*s_server, "stale player name [untouched] id 77 health 77 cash 77 pos 77 finders 0"))
		<< s_server->Output();
	EXPECT_TRUE(OutputShows(*s_server, "stale vehicle health 77 model 77 finders 0")) << s_server->Output();
	EXPECT_TRUE(OutputShows(*s_server, "stale pickup model 77 own model 77 finders 0")) << s_server->Output();
	EXPECT_TRUE(OutputShows(*s_server, "live player [Newcomer] id " + std::to_string(ucID) +
	                                       " health 0, vehicle health 1000, pickup model 367, own model 370"))
		<< s_server->Output();

	std::optional<bot::Message> done = newcomer->WaitFor("ClientMessage", kWait);
	ASSERT_TRUE(done);
	std::optional<bot::ClientText> text = bot::DecodeClientMessage(*done);
	ASSERT_TRUE(text);
	EXPECT_EQ(text->text, "stale calls done");
	for (const char* name : {"Set", "AdminChat", "ClientMessage", "Kicked", "Banned", "ServerQuit", "PickedUp",
	                         "PickupSpawn", "VehicleSpawn", "DeleteVehicle"})
		EXPECT_TRUE(newcomer->Silent(name, 200)) << name;
	EXPECT_TRUE(newcomer->IsConnected());
	EXPECT_EQ(Bans().find("127.0.0.1\n"), std::string::npos) << Bans();
}

} // namespace
