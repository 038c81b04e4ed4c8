// The gameplay calls between bots and the real server binary over loopback: a
// spawn, chat between two bots, a kill seen by both, a vehicle entry seen by the
// other.
#include "EndToEndFixture.h"
#include "GameplayMessages.h"

namespace {

using bot::Bot;
using bot::Message;

// All tests share one server, started once for the suite, so each test joins bots under new nicks
// and picks out messages by player id.
class GameplayEndToEndTest : public ServerSuite {
protected:
	static void SetUpTestSuite()
	{
		bot::ServerOptions options;
		options.extraSettings = "  <DeathMessages>true</DeathMessages>\n"
		                        "  <EnableDeathmatchScoreboard>true</EnableDeathmatchScoreboard>\n";
		// The two classes are listed in order, and the tests expect class 1 to answer with the
		// second one (team 2, skin 8, x 30) while class 0 is the team-1 one. The vehicle reaches
		// every joining bot as a VehicleSpawn.
		options.extraElements =
			"<Class team=\"1\" skin=\"7\" x=\"10\" y=\"20\" z=\"5\" angle=\"90\" weapon1=\"17\" ammo1=\"120\" />\n"
			"<Class team=\"2\" skin=\"8\" x=\"30\" y=\"40\" z=\"5\" angle=\"180\" />\n"
			"<Vehicle model=\"141\" x=\"12\" y=\"22\" z=\"5\" angle=\"0\" col1=\"0\" col2=\"0\" />\n";
		StartServer(options);
	}

	// Picks the class and spawns; the class reply.
	static std::optional<bot::ClassReply> Spawned(Bot& b, uint8_t classID)
	{
		// Spawn is sent even when no class reply came within kWait; the caller learns of that only
		// from the nullopt result.
		b.Call("RequestClass", bot::EncodeRequestClass(classID));
		std::optional<Message> reply = b.WaitFor("RequestClass", kWait);
		b.Call("Spawn", bot::EncodeSpawn());
		return reply ? bot::DecodeRequestClass(*reply) : std::nullopt;
	}
	// The next message of that name about player id (its first byte).
	static std::optional<Message> WaitAbout(Bot& b, const std::string& name, uint8_t id)
	{
		// Skips messages of that name about other players, which other bots on the shared server
		// may cause, and ends with nullopt once WaitFor times out.
		while (std::optional<Message> m = b.WaitFor(name, kWait))
			if (!m->bytes.empty() && m->bytes[0] == id)
				return m;
		return std::nullopt;
	}
};

TEST_F(GameplayEndToEndTest, ASpawnReachesTheOtherPlayer)
{
	std::unique_ptr<Bot> alice = Joined(Port(), "alice");
	std::unique_ptr<Bot> bob = Joined(Port(), "bob");
	// Class 1 is the second Class element, so the reply carries team 2, skin 8 and its x of 30.
	std::optional<bot::ClassReply> reply = Spawned(*alice, 1);
	ASSERT_TRUE(reply);
	EXPECT_EQ(reply->found, 1);
	EXPECT_EQ(reply->team, 2);
	EXPECT_EQ(reply->skin, 8);
	EXPECT_EQ(reply->pos[0], 30.0f);

	std::optional<Message> spawn = WaitAbout(*bob, "Spawn", alice->ID());
	ASSERT_TRUE(spawn);
	std::optional<bot::Spawn> s = bot::DecodeSpawn(*spawn);
	ASSERT_TRUE(s);
	EXPECT_EQ(s->team, 2);
	EXPECT_EQ(s->skin, 8);
	EXPECT_EQ(s->angle, 180.0f);
	EXPECT_TRUE(alice->Silent("Spawn", 200)) << "a spawn is not echoed to its player";
}

TEST_F(GameplayEndToEndTest, ChatBetweenTwoBots)
{
	std::unique_ptr<Bot> carol = Joined(Port(), "carol");
	std::unique_ptr<Bot> dave = Joined(Port(), "dave");
	carol->Call("Chat", bot::EncodeText("hello dave"));
	std::optional<Message> line = WaitAbout(*dave, "Chat", carol->ID());
	ASSERT_TRUE(line);
	EXPECT_EQ(bot::DecodeChat(*line)->text, "hello dave");

	// The private message names its target in the payload, and carol receives it keyed by dave's
	// id.
	dave->Call("MsgChat", bot::EncodeMsgChat(carol->ID(), "psst"));
	std::optional<Message> pm = WaitAbout(*carol, "MsgChat", dave->ID());
	ASSERT_TRUE(pm);
	std::optional<bot::PrivateMessage> p = bot::DecodeMsgChat(*pm);
	EXPECT_EQ(p->target, carol->ID());
	EXPECT_EQ(p->text, "psst");
	EXPECT_TRUE(carol->Silent("Chat", 200)) << "a chat line is not echoed to its sender";
}

TEST_F(GameplayEndToEndTest, AKillSeenByBoth)
{
	std::unique_ptr<Bot> killer = Joined(Port(), "erin");
	std::unique_ptr<Bot> victim = Joined(Port(), "frank");
	// Both spawn first, one per class, so each has a team before the death is reported.
	ASSERT_TRUE(Spawned(*killer, 0));
	ASSERT_TRUE(Spawned(*victim, 1));
	// The victim reports its own death: reason 24, the killer's id and body part 3. The killer
	// hears it as Death and the victim as OwnDeath, and both decode to the same fields.
	victim->Call("Death", bot::EncodeDeath(24, killer->ID(), 3));

	std::optional<Message> seen = WaitAbout(*killer, "Death", victim->ID());
	std::optional<Message> own = victim->WaitFor("OwnDeath", kWait);
	ASSERT_TRUE(seen);
	ASSERT_TRUE(own);
	for (const Message& m : {*seen, *own}) {
		std::optional<bot::DeathNotice> d = bot::DecodeDeath(m);
		ASSERT_TRUE(d) << m.name;
		EXPECT_EQ(d->victim, victim->ID());
		EXPECT_EQ(d->killer, killer->ID());
		EXPECT_EQ(d->reason, 24);
		EXPECT_EQ(d->kind, 1) << "teams 1 and 2: a kill";
		EXPECT_EQ(d->bodyPart, 3);
	}

	// The scoreboard counts it.
	killer->Call("UpdateScoreAndPing", bot::EncodeUpdateScoreAndPing());
	// The killer joined new in this test, so its score of 1 comes from this kill alone.
	std::optional<Message> board = killer->WaitFor("UpdateScPing", kWait);
	ASSERT_TRUE(board);
	std::optional<std::vector<bot::ScoreEntry>> entries = bot::DecodeUpdateScPing(*board);
	ASSERT_TRUE(entries);
	bool listed = false;
	for (const bot::ScoreEntry& e : *entries) {
		if (e.id == killer->ID()) {
			listed = true;
			EXPECT_EQ(e.score, 1);
		}
		EXPECT_EQ(e.address, 0u) << "nobody is an administrator";
	}
	EXPECT_TRUE(listed);
}

TEST_F(GameplayEndToEndTest, EnteringAVehicleIsSeenByTheOther)
{
	std::unique_ptr<Bot> gina = Joined(Port(), "gina");
	std::unique_ptr<Bot> hank = Joined(Port(), "hank");
	// The configured Vehicle element reaches each joining bot as VehicleSpawn, which gives the id
	// to enter.
	std::optional<Message> vehicle = hank->WaitFor("VehicleSpawn", kWait);
	ASSERT_TRUE(vehicle);
	uint8_t vehicleID = bot::DecodeVehicleSpawn(*vehicle)->ucVehicleID;

	// 18 is passed as the entry value and comes back unchanged in hank's copy.
	gina->Call("EnterVehicle", bot::EncodeEnterVehicle(vehicleID, 18));
	std::optional<Message> entry = WaitAbout(*hank, "EnterVehicle", gina->ID());
	ASSERT_TRUE(entry);
	std::optional<bot::VehicleEntry> e = bot::DecodeEnterVehicle(*entry);
	EXPECT_EQ(e->vehicle, vehicleID);
	EXPECT_EQ(e->entry, 18);

	// The exit carries one value, 5, which is relayed to hank as field a.
	gina->Call("ExitVehicle", bot::EncodeExitVehicle(5));
	std::optional<Message> exit = WaitAbout(*hank, "ExitVehicle", gina->ID());
	ASSERT_TRUE(exit);
	EXPECT_EQ(bot::DecodeRelay(*exit)->a, 5);
	EXPECT_TRUE(gina->Silent("EnterVehicle", 200));
}

} // namespace
