// Class selection, spawn, deaths, spectating, animations, the scoreboard and the
// small relays, through the in-memory endpoint.
#include "GameplayFixture.h"

namespace {

using Strings = std::vector<std::string>;

class PlayerCallsTest : public GameplayTest {};

// ---------------------------------------------------------------- class walk

struct WalkCase {
	// requested is the class id asked for, and disallowed are class ids marked not allowed. found
	// is the first reply byte.
	const char* what;
	uint8_t requested;
	std::vector<uint8_t> disallowed;
	uint8_t current; // the player's class id before the request
	bool replied;
	uint8_t found;
	uint8_t chosen; // the class whose data the reply carries and that is stored
};

class ClassWalkTest : public PlayerCallsTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(ClassWalkTest, EndsOnTheFirstAllowedClass)
{
	const WalkCase& c = GetParam();
	// Class i has team 10 + i, skin 20 + i and x equal to i, so the reply shows which class was
	// chosen.
	for (uint8_t i = 0; i < 4; ++i)
		AddClass(static_cast<uint8_t>(10 + i), static_cast<uint8_t>(20 + i), static_cast<float>(i));
	CPlayerPool* p = Player(0, "Alice");
	p->SetClassID(c.current);
	for (uint8_t id : c.disallowed)
		p->SetSkinAllowed(id, false);

	// The walk starts at the requested class and moves up past disallowed ones. If it runs off the
	// end, or the class does not exist, it falls back to the current class with found 0. In "none
	// left", the walk from 2 skips 2 and 3 and falls back to class 1; it does not wrap around to
	// the allowed class 0.
	Call(&RequestClass, 0, Fields(c.requested));

	std::vector<SentMessage> reply = To(0, "RequestClass");
	// A current class that names no class (7) means no reply, no events and no change.
	if (!c.replied) {
		EXPECT_TRUE(reply.empty());
		EXPECT_TRUE(Events().empty());
		EXPECT_EQ(p->GetClassID(), c.current);
		return;
	}
	ASSERT_EQ(reply.size(), 1u);
	// The reply is the found byte, team, skin, four floats (x then three zeros) and six 32-bit
	// zeros.
	netkit::BitStream expected;
	expected.Write(c.found);
	expected.Write(static_cast<uint8_t>(10 + c.chosen));
	expected.Write(static_cast<uint8_t>(20 + c.chosen));
	for (float f : {static_cast<float>(c.chosen), 0.0f, 0.0f, 0.0f})
		expected.Write(f);
	for (int i = 0; i < 6; ++i)
		expected.Write(0u);
	EXPECT_EQ(reply[0].bytes, Bytes(expected));
	EXPECT_FALSE(reply[0].broadcast);
	EXPECT_EQ(p->GetClassID(), c.chosen);
	EXPECT_EQ(p->GetTeam(), 10 + c.chosen);
	EXPECT_EQ(p->GetSkin(), 20 + c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
	Cases, ClassWalkTest,
	::testing::Values(WalkCase{"allowed", 1, {}, 0, true, 1, 1},
	                  WalkCase{"skips one", 1, {1}, 0, true, 1, 2},
	                  WalkCase{"skips two", 1, {1, 2}, 0, true, 1, 3},
	                  WalkCase{"none left: the current class", 2, {2, 3}, 1, true, 0, 1},
	                  WalkCase{"no such class: the current class", 9, {}, 3, true, 0, 3},
	                  WalkCase{"no class can be chosen", 9, {}, 7, false, 0, 0}),
	[](const ::testing::TestParamInfo<WalkCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(PlayerCallsTest, RequestClassLeavesSpectatingThenRaisesItsEvents)
{
	AddClass(3, 44);
	CPlayerPool* p = Player(0, "Alice");
	p->SetSpectating(4);
	Call(&RequestClass, 0, Fields(uint8_t{0}));
	// Leaving spectating comes first with plug-in, script, then rcon. The class events follow with
	// script before plug-in, and the reply goes last.
	EXPECT_EQ(g_trace, (Strings{"plugin PlayerExitSpectating 0", "script onPlayerExitSpectating p0",
	                            "rcon StopSpectating 0", "script onPlayerRequestClass p0 0 3 44",
	                            "plugin PlayerRequestClass 0 0", "rcon RequestClass 0 0 3 44", "send RequestClass"}));
	EXPECT_EQ(p->GetSpectating(), 255);

	// Not spectating: no leave events, the id stays 255.
	Forget();
	Call(&RequestClass, 0, Fields(uint8_t{0}));
	EXPECT_EQ(g_trace.front(), "script onPlayerRequestClass p0 0 3 44");
}

TEST_F(PlayerCallsTest, SpawnTakesTheClassAndTellsTheOthers)
{
	// The spawn takes x, y, angle, skin and team from the class and clears the wanted level.
	CSpawnPool* cls = AddClass(2, 33, 5.0f);
	cls->SetY(6.0f);
	cls->SetAngle(90.0f);
	CPlayerPool* p = Player(0, "Alice");
	Player(1, "Bob");
	p->SetWantedLevel(4);
	p->SetPatchVersion(7);
	Call(&Spawn, 0, {});
	EXPECT_TRUE(p->GetSpawned());
	EXPECT_EQ(p->GetWantedLevel(), 0);
	EXPECT_EQ(p->GetX(), 5.0f);
	EXPECT_EQ(p->GetY(), 6.0f);
	EXPECT_EQ(p->GetRotation(), 90.0f);
	EXPECT_EQ(p->GetSkin(), 33);
	EXPECT_EQ(p->GetTeam(), 2);
	// "Spawn" goes to the other player only.
	EXPECT_EQ(Reached("Spawn"), (std::vector<int>{1}));
	EXPECT_EQ(Events(), (Strings{"rcon Spawn 0 33 2", "plugin PlayerSpawn 0 0", "script onPlayerSpawn p0",
	                             "script onPlayerVersion p0 7", "plugin PlayerVersion 0 7"}));

	// A class id that names no class: spawned, wanted level cleared, nothing else.
	p->SetClassID(5);
	p->SetSpawned(false);
	p->SetWantedLevel(2);
	Forget();
	Call(&Spawn, 0, {});
	EXPECT_TRUE(p->GetSpawned());
	EXPECT_EQ(p->GetWantedLevel(), 0);
	EXPECT_TRUE(g_trace.empty());
}

// ---------------------------------------------------------------- deaths

struct DeathCase {
	const char* what;
	// The payload is reason 22, the killer id and body part 9.
	uint8_t killer;       // id named in the payload
	uint8_t killerTeam;   // of player 1 when it exists
	uint8_t victimTeam;   // of player 0
	bool deathMessages;
	bool scoreboard;
	std::vector<uint8_t> kindAndPart; // after victim, reason, killer
	int killerScore;                  // player 1's score after
	Strings events;
	const char* line;
};

class DeathKindTest : public PlayerCallsTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathKindTest, ScoresAndTells)
{
	const DeathCase& c = GetParam();
	CConfigLoader::SetDeathMessages(c.deathMessages);
	CConfigLoader::SetDeathmatchScoreB(c.scoreboard);
	CPlayerPool* victim = Player(0, "Vic", c.victimTeam);
	CPlayerPool* killer = Player(1, "Kim", c.killerTeam);
	Player(2, "Eve");
	victim->SetSpawned(true);
	victim->SetWantedLevel(3);
	Forget();

	// Others get "Death", the victim gets "OwnDeath", both carrying the same bytes: victim,
	// reason, killer, kind, and the part only when there is a real killer. Kind is 3 with no
	// killer or a self kill, 1 for a kill and 2 for a team kill. Kind is 255 when death messages
	// are off.
	Call(&Death, 0, Fields(uint8_t{22}, c.killer, uint8_t{9}));

	EXPECT_FALSE(victim->GetSpawned());
	EXPECT_EQ(victim->GetWantedLevel(), 0);
	EXPECT_EQ(killer->GetScore(), c.killerScore);
	// A kill adds 1 to the killer's score and a team kill subtracts 1, only with the scoreboard
	// on; the victim's score never changes.
	EXPECT_EQ(victim->GetScore(), 0);
	EXPECT_EQ(Events(), c.events);
	EXPECT_EQ(TraceOf("console"), (Strings{std::string("console DEATH 2 ") + c.line}));
	std::vector<unsigned char> bytes{0, 22, c.killer};
	bytes.insert(bytes.end(), c.kindAndPart.begin(), c.kindAndPart.end());
	for (uint8_t other : {1, 2}) {
		ASSERT_EQ(To(other, "Death").size(), 1u);
		EXPECT_EQ(To(other, "Death")[0].bytes, bytes);
		EXPECT_TRUE(To(other, "OwnDeath").empty());
	}
	EXPECT_TRUE(To(0, "Death").empty());
	ASSERT_EQ(To(0, "OwnDeath").size(), 1u);
	EXPECT_EQ(To(0, "OwnDeath")[0].bytes, bytes);
}

// The rcon kill line reads killer, killer team, victim, victim team, reason, part, with 255
// standing where there are no teams. A killer id out of range, free, or equal to the victim counts
// as no killer.
const Strings kNoKiller{"rcon Death 0 22", "script onPlayerDeath p0 22", "plugin PlayerDeath 0 22"};
const Strings kKill{"rcon Kill 1 255 0 255 22 9", "script onPlayerKill p1 p0 22 9", "plugin PlayerKill 1 0 22 9"};

INSTANTIATE_TEST_SUITE_P(
	Cases, DeathKindTest,
	::testing::Values(
		DeathCase{"no killer", 255, 255, 255, true, true, {3}, 0, kNoKiller, "Vic died."},
		DeathCase{"killer id out of range", 60, 255, 255, true, true, {3}, 0, kNoKiller, "Vic died."},
		DeathCase{"killer id free", 7, 255, 255, true, true, {3}, 0, kNoKiller, "Vic died."},
		DeathCase{"own killer", 0, 255, 255, true, true, {3}, 0, kNoKiller, "Vic killed himself."},
		DeathCase{"kill without teams", 1, 255, 255, true, true, {1, 9}, 1, kKill, "Kim killed Vic."},
		DeathCase{"kill across teams",
		          1,
		          4,
		          5,
		          true,
		          true,
		          {1, 9},
		          1,
		          {"rcon Kill 1 4 0 5 22 9", "script onPlayerKill p1 p0 22 9", "plugin PlayerKill 1 0 22 9"},
		          "Kim killed Vic."},
		DeathCase{"team kill",
		          1,
		          4,
		          4,
		          true,
		          true,
		          {2, 9},
		          -1,
		          {"rcon TeamKill 1 4 0 4 22 9", "script onPlayerTeamKill p1 p0 22 9", "plugin PlayerTeamKill 1 0 22 9"},
		          "Kim killed Vic."},
		DeathCase{"hidden kind, still scored", 1, 255, 255, false, true, {255, 9}, 1, kKill, "Kim killed Vic."},
		DeathCase{"hidden kind without killer", 255, 255, 255, false, true, {255}, 0, kNoKiller, "Vic died."},
		DeathCase{"no scoreboard", 1, 255, 255, true, false, {1, 9}, 0, kKill, "Kim killed Vic."}),
	[](const ::testing::TestParamInfo<DeathCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(PlayerCallsTest, AVictimRemovedByAScriptGetsNoDeathMessages)
{
	Player(0, "Vic")->SetSpawned(true);
	Player(1, "Kim");
	RemoveOn("script onPlayerKill", 0);
	// Removing the victim in onPlayerKill skips the plug-in call and all death messages.
	Call(&Death, 0, Fields(uint8_t{22}, uint8_t{1}, uint8_t{9}));
	EXPECT_EQ(Events(), (Strings{"rcon Kill 1 255 0 255 22 9", "script onPlayerKill p1 p0 22 9"}));
	EXPECT_TRUE(To(1, "Death").empty());

	// A killer removed meanwhile: no plug-in call with it, the death still goes out.
	Player(0, "Vic")->SetSpawned(true);
	RemoveOn("script onPlayerKill", 1);
	// With the killer removed the plug-in call is skipped, but the victim still gets "OwnDeath".
	Call(&Death, 0, Fields(uint8_t{22}, uint8_t{1}, uint8_t{9}));
	EXPECT_EQ(Events(), (Strings{"rcon Kill 1 255 0 255 22 9", "script onPlayerKill p1 p0 22 9"}));
	EXPECT_EQ(To(0, "OwnDeath").size(), 1u);
}

// Only the living die: a "Death" from a player who is not spawned, before its first spawn or
// after its death, changes nothing: no score, no line, no notice, no event, no relay.
TEST_F(PlayerCallsTest, ADeathFromAPlayerWhoIsNotSpawnedChangesNothing)
{
	CConfigLoader::SetDeathmatchScoreB(true);
	// The teams differ, so the one counted death scores +1.
	CPlayerPool* victim = Player(0, "Vic", 1);
	CPlayerPool* killer = Player(1, "Kim", 2);
	struct {
		bool spawn; // spawned before the report
		uint8_t killer;
		bool counts;
	} reports[] = {
		{false, 1, false}, {false, 255, false}, // before ever spawning
		{true, 1, true},                        // the one death
		{false, 1, false}, {false, 1, false}, {false, 255, false},
	};
	for (const auto& r : reports) {
		if (r.spawn)
			victim->SetSpawned(true);
		victim->SetWantedLevel(4);
		Forget();
		Call(&Death, 0, Fields(uint8_t{22}, r.killer, uint8_t{9}));
		// Only a spawned victim's report counts. Reports before the first spawn and after the
		// death leave the wanted level at 4 and send nothing.
		EXPECT_EQ(TraceOf("script").size(), r.counts ? 1u : 0u);
		if (!r.counts) {
			EXPECT_TRUE(g_trace.empty());
			EXPECT_TRUE(fake.sent.empty());
			EXPECT_EQ(victim->GetWantedLevel(), 4);
		}
	}
	EXPECT_EQ(killer->GetScore(), 1);
}

// A dead player holds no seat: a driver or passenger leaves its vehicle, with the exit, before its
// death is told, and the driver's seat is free for the next driver.
TEST_F(PlayerCallsTest, ADyingPlayerLeavesItsSeatFirst)
{
	CPlayerPool* victim = Player(0, "Vic");
	CPlayerPool* other = Player(1, "Kim");
	CVehiclePool* v = AddVehicle();
	struct {
		// The driver's exit has an rcon line and false, while a passenger entering by 3 exits with
		// true and no rcon line. Both exits come before the death events.
		uint8_t entry;
		Strings exit;
	} cases[] = {
		{ENTRY_DRIVER,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "script onPlayerExitVehicle p0 v1 false"}},
		{3, {"plugin PlayerExitVehicle 0 1 true", "script onPlayerExitVehicle p0 v1 true"}},
	};
	for (const auto& c : cases) {
		Call(&Spawn, 0, {});
		Call(&EnterVehicle, 0, Fields(v->GetID(), c.entry));
		Forget();
		Call(&Death, 0, Fields(uint8_t{22}, uint8_t{255}, uint8_t{9}));
		Strings expected = c.exit;
		expected.insert(expected.end(), kNoKiller.begin(), kNoKiller.end());
		EXPECT_EQ(Events(), expected);
		EXPECT_EQ(victim->GetVehicle(), -1);
		EXPECT_EQ(v->GetDriver(), 255);
	}
	// The freed seat lets Bob drive the same vehicle.
	Call(&EnterVehicle, 1, Fields(v->GetID(), uint8_t{ENTRY_DRIVER}));
	EXPECT_EQ(other->GetVehicle(), v->GetID());
	EXPECT_EQ(v->GetDriver(), 1);
}

// ---------------------------------------------------------------- spectating

TEST_F(PlayerCallsTest, SpecNeedsAnUnspawnedSenderAndASpawnedTarget)
{
	CPlayerPool* a = Player(0, "Alice");
	CPlayerPool* b = Player(1, "Bob");
	struct {
		bool senderSpawned;
		bool targetSpawned;
		uint8_t target;
		bool starts;
	} cases[] = {{false, true, 1, true}, {true, true, 1, false}, {false, false, 1, false}, {false, true, 9, false}};
	for (const auto& c : cases) {
		a->SetSpawned(c.senderSpawned);
		a->SetSpectating(255);
		b->SetSpawned(c.targetSpawned);
		Forget();
		Call(&Spec, 0, Fields(c.target));
		if (!c.starts) {
			EXPECT_TRUE(g_trace.empty());
			EXPECT_EQ(a->GetSpectating(), 255);
			continue;
		}
		// An empty "SpecOn" goes to the spectator alone, before the rcon line.
		EXPECT_EQ(g_trace, (Strings{"plugin PlayerStartSpectating 0", "script onPlayerStartSpectating p0 p1",
		                            "send SpecOn", "rcon StartSpectating 0"}));
		EXPECT_EQ(a->GetSpectating(), 1);
		ASSERT_EQ(To(0, "SpecOn").size(), 1u);
		EXPECT_TRUE(To(0, "SpecOn")[0].bytes.empty());
		EXPECT_TRUE(To(1, "SpecOn").empty());
	}
}

// A watched player who leaves is watched no more: its spectators stop watching, with their end of
// spectating told once, and none of them watches the newcomer who takes its id.
TEST_F(PlayerCallsTest, SpectatorsStopWatchingAPlayerWhoLeaves)
{
	CPlayerPool* a = Player(0, "Alice");
	CPlayerPool* b = Player(1, "Bob");
	CPlayerPool* c = Player(2, "Carol");
	for (CPlayerPool* watcher : {a, c})
		watcher->SetSpectating(1);
	b->SetSpawned(true);
	Forget();
	// Both watchers stop in id order, 0 then 2, each with plug-in, script and rcon.
	CNetSends::KickPlayer(1);
	Strings stops;
	for (const std::string& e : g_trace)
		if (e.find("Spectating") != std::string::npos)
			stops.push_back(e);
	EXPECT_EQ(stops, (Strings{"plugin PlayerExitSpectating 0", "script onPlayerExitSpectating p0",
	                          "rcon StopSpectating 0", "plugin PlayerExitSpectating 2",
	                          "script onPlayerExitSpectating p2", "rcon StopSpectating 2"}));
	Join(1, "Newcomer");
	EXPECT_EQ(a->GetSpectating(), 255);
	EXPECT_EQ(c->GetSpectating(), 255);
	Forget();
	// Alice already stopped, so spawning her later raises no second exit.
	Call(&Spawn, 0, {});
	EXPECT_TRUE(TraceOf("script onPlayerExitSpectating").empty());
}

// ---------------------------------------------------------------- animations

TEST_F(PlayerCallsTest, DoAnimRefusesFallsAndNeverRelays32)
{
	CPlayerPool* a = Player(0, "Alice");
	Player(1, "Bob");
	a->SetSpawned(true);
	struct {
		uint8_t anim;
		bool fall;
		bool syncBlocked;
		std::vector<unsigned char> relayed; // empty: nothing
		bool refusal;
	} cases[] = {
		{5, true, false, {0, 5}, false},   {30, true, false, {0, 30}, false}, {30, false, false, {0, 0}, true},
		{32, true, false, {}, false},      {5, true, true, {}, false},
	};
	for (const auto& c : cases) {
		CConfigLoader::SetFallEnabled(c.fall);
		a->SetSyncBlocked(c.syncBlocked);
		Forget();
		Call(&DoAnim, 0, Fields(c.anim));
		EXPECT_EQ(TraceOf("rcon"), (Strings{"rcon DoAnim 0 " + std::to_string(c.anim)}));
		if (c.relayed.empty()) {
			EXPECT_TRUE(fake.sent.empty()) << int(c.anim);
			continue;
		}
		EXPECT_EQ(Reached("DoAnim"), (std::vector<int>{0, 1}));
		EXPECT_EQ(To(1, "DoAnim")[0].bytes, c.relayed);
		std::vector<SentMessage> pm = To(0, "MsgChat");
		if (c.refusal) {
			ASSERT_EQ(pm.size(), 1u);
			std::string text = "PM/fall has been disabled by server owner.";
			std::vector<unsigned char> bytes{200, 0, static_cast<unsigned char>(text.size())};
			bytes.insert(bytes.end(), text.begin(), text.end());
			EXPECT_EQ(pm[0].bytes, bytes);
			EXPECT_EQ(fake.Names(), (Strings{"MsgChat", "DoAnim"}));
		} else {
			EXPECT_TRUE(pm.empty());
		}
	}

	// Not spawned: nothing at all.
	a->SetSyncBlocked(false);
	a->SetSpawned(false);
	Forget();
	Call(&DoAnim, 0, Fields(uint8_t{5}));
	EXPECT_TRUE(g_trace.empty());
}

// ---------------------------------------------------------------- senders

TEST_F(PlayerCallsTest, SetSpikeTravelsAsNineBits)
{
	CPlayerPool* a = Player(3, "Alice");
	Player(1, "Bob");
	CNetSends::SetSpike(3, true);
	EXPECT_TRUE(a->GetSpikes());
	ASSERT_EQ(To(3, "SetSpike").size(), 1u);
	EXPECT_TRUE(To(1, "SetSpike").empty());
	SentMessage m = To(3, "SetSpike")[0];
	// Nine bits are sent: the player id byte, then the flag in the top bit of the next byte.
	EXPECT_EQ(m.bits, 9u);
	EXPECT_EQ(m.bytes.at(0), 3);
	EXPECT_EQ(m.bytes.at(1) & 0x80, 0x80);
	CNetSends::SetSpike(3, false);
	EXPECT_FALSE(a->GetSpikes());
	EXPECT_EQ(To(3, "SetSpike")[1].bytes.at(1) & 0x80, 0);
	// An id with no record sends nothing and the count stays at 2.
	CNetSends::SetSpike(9, true);
	EXPECT_EQ(fake.sent.size(), 2u);
}

TEST_F(PlayerCallsTest, ScoreboardShowsAdministratorsAddressesOnlyToAdministrators)
{
	CPlayerPool* a = Player(0, "Alice");
	CPlayerPool* b = Player(2, "Bob");
	a->SetScore(-4);
	a->SetPing(-2);
	b->SetScore(9);
	b->SetPing(120);
	b->SetAdmin(true);
	// Each entry is id, score, ping and a 32-bit address. Negative scores and pings pass
	// unchanged.
	auto entries = [&](uint8_t requester) {
		Forget();
		Call(&UpdateScoreAndPing, requester, {});
		std::vector<SentMessage> m = To(requester, "UpdateScPing");
		EXPECT_EQ(m.size(), 1u);
		EXPECT_EQ(fake.sent.size(), 1u);
		return m.empty() ? std::vector<unsigned char>{} : m[0].bytes;
	};
	std::vector<unsigned char> toPlayer = Fields(uint8_t{0}, int32_t{-4}, int32_t{-2}, 0u, uint8_t{2}, int32_t{9},
	                                             int32_t{120}, 0u);
	EXPECT_EQ(entries(0), toPlayer);
	std::vector<unsigned char> toAdmin = Fields(uint8_t{0}, int32_t{-4}, int32_t{-2}, 0u, uint8_t{2}, int32_t{9},
	                                            int32_t{120}, AddressOf(2).binaryAddress);
	EXPECT_EQ(entries(2), toAdmin);
	// The address travels as its four octets in order: 10.0.0.2.
	EXPECT_EQ(std::vector<unsigned char>(toAdmin.end() - 4, toAdmin.end()), (std::vector<unsigned char>{10, 0, 0, 2}));
	Forget();
	// A requester with no record gets no reply.
	Call(&UpdateScoreAndPing, 9, {});
	EXPECT_TRUE(fake.sent.empty());
}

TEST_F(PlayerCallsTest, RelaysOfDeathsFallsSpikesAndCrashes)
{
	Player(0, "Alice");
	Player(1, "Bob");

	// "PlayerDead" reaches everyone, the sender included, and raises no events.
	Call(&PlayerDied, 0, Fields(uint8_t{7}, uint8_t{8}));
	EXPECT_EQ(Reached("PlayerDead"), (std::vector<int>{0, 1}));
	EXPECT_EQ(To(1, "PlayerDead")[0].bytes, (std::vector<unsigned char>{0, 7, 8}));
	EXPECT_TRUE(Events().empty());

	Forget();
	Call(&PlayerFell, 0, Fields(int32_t{-5}, uint8_t{1}, uint8_t{2}));
	EXPECT_EQ(g_trace, (Strings{"plugin PlayerFall 0", "script onPlayerFall p0", "send PlayerFallen"}));
	EXPECT_EQ(Reached("PlayerFallen"), (std::vector<int>{1}));
	// The fall is relayed to the others only, with the sender id put first.
	EXPECT_EQ(To(1, "PlayerFallen")[0].bytes, Fields(uint8_t{0}, int32_t{-5}, uint8_t{1}, uint8_t{2}));

	Forget();
	Call(&SendSpikeStrip, 0, Fields(uint8_t{3}));
	EXPECT_EQ(Reached("SendSpikeStrip"), (std::vector<int>{1}));
	EXPECT_EQ(To(1, "SendSpikeStrip")[0].bytes, (std::vector<unsigned char>{0, 3}));

	Forget();
	// Only the second field shows in the crash-dump events, and nothing is sent.
	Call(&CrashDump, 0, Fields(0xFFFFFFFFu, 77u));
	EXPECT_EQ(g_trace, (Strings{"plugin PlayerCrashDump 0 77", "script onPlayerCrashDump p0 77"}));
	EXPECT_TRUE(fake.sent.empty());

	Forget();
	CNetSends::SetWepDam(24, 90);
	CNetSends::SetAdmin(CPlayerPoolManager::Find(1u));
	CNetSends::NotAdmin(CPlayerPoolManager::Find(1u));
	// NotAdmin with null sends nothing, so three messages are expected.
	CNetSends::NotAdmin(nullptr);
	EXPECT_EQ(fake.Names(), (Strings{"SetWepDam", "IsAdmin", "NotAdmin"}));
	EXPECT_EQ(fake.sent[0].bytes, (std::vector<unsigned char>{24, 90}));
	// IsAdmin carries the player id, 1.
	EXPECT_EQ(fake.sent[1].bytes, (std::vector<unsigned char>{1}));
	for (const SentMessage& m : fake.sent) {
		EXPECT_TRUE(m.broadcast);
		EXPECT_EQ(m.target, UNASSIGNED_PLAYER_ID);
		EXPECT_EQ(m.reliability, netkit::RELIABLE);
	}

	// Calls from an address without a record do nothing at all.
	Forget();
	// Id 30 has no record, so no handler acts or sends.
	for (auto handler : {&RequestClass, &Spawn, &Death, &Spec, &DoAnim, &PlayerDied, &PlayerFell, &SendSpikeStrip,
	                     &CrashDump})
		Call(handler, 30, Fields(uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{4}, uint8_t{5}, uint8_t{6},
		                         uint8_t{7}));
	EXPECT_TRUE(g_trace.empty());
}

} // namespace
