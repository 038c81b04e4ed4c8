// The join: join words and nick rules, the accept sequence, the world catch-up, and
// the other join-time calls.
#include "NetFixture.h"

#include "NetSends.h"

namespace {

class JoinTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		// Each send is written into the trace as "send <name>", so one ordered list can hold sends
		// beside console, script, plug-in and rcon entries. It is set after NetTest::SetUp, which
		// clears that trace.
		fake.pfnOnSend = [](const SentMessage& m) { Note("send " + m.name); };
	}
	// The reason byte of the one "ConnectionRejected" sent to id, -1 for none.
	int Rejection(uint8_t id) const
	{
		// The EXPECTs require exactly one rejection, sent reliably. The reason is the first
		// payload byte, and at(0) throws if that payload is empty.
		std::vector<SentMessage> r = To(id, "ConnectionRejected");
		if (r.empty())
			return -1;
		EXPECT_EQ(r.size(), 1u);
		EXPECT_EQ(r[0].reliability, netkit::RELIABLE);
		return r[0].bytes.at(0);
	}
	// Skips the leading byte, which NetTest::Texts checks is the length of the rest, without
	// checking it here.
	static std::string SetText(const SentMessage& m) { return std::string(m.bytes.begin() + 1, m.bytes.end()); }
	std::vector<std::string> SetTexts(uint8_t id) const
	{
		std::vector<std::string> out;
		for (const SentMessage& m : To(id, "Set"))
			out.push_back(SetText(m));
		return out;
	}
};

struct NickCase {
	// One row per join payload. joined is the nick stored after acceptance; reason is only read
	// when joined is empty.
	const char* what;
	std::vector<unsigned char> payload;
	std::string joined; // empty: refused
	int reason;
};

std::vector<unsigned char> JoinWith(const std::string& nick, int announced = -1)
{
	// announced is the length byte put before the nick, and -1 means the nick's real size. For
	// example, JoinWith("abc", 10) claims 10 bytes but carries 3.
	return JoinPayload(nick, announced);
}

std::vector<unsigned char> WordsOnly()
{
	// Cut to 8 bytes, the size of two 32-bit join words. The case expects REJECT_NICK and not
	// REJECT_JOIN_WORDS, so the words still pass and only the nick is missing.
	std::vector<unsigned char> payload = JoinPayload("");
	payload.resize(8);
	return payload;
}

class NickTest : public JoinTest, public ::testing::WithParamInterface<NickCase> {};

TEST_P(NickTest, Rules)
{
	const NickCase& c = GetParam();
	// Alice is in the world first, so the "ALICE" row tests a duplicate that differs only in case.
	Join(0, "alice");
	Connect(1);
	// Cleared so the console check sees only this join's lines.
	g_trace.clear();
	Call(&ClientJoin, 1, c.payload);
	if (c.joined.empty()) {
		EXPECT_EQ(Rejection(1), c.reason);
		// A refused join leaves the nick the connection was given, "Player".
		EXPECT_STREQ(CPlayerPoolManager::Find(1u)->GetNick(), "Player");
		EXPECT_TRUE(TraceOf("console").empty());
		EXPECT_TRUE(To(1, "InitGame").empty());
	} else {
		EXPECT_EQ(Rejection(1), -1);
		EXPECT_EQ(CPlayerPoolManager::Find(1u)->GetNick(), c.joined);
	}
}

// A 23-byte nick is kept whole, while 24 bytes or an announced 255 are cut to 22. '%', bytes of
// 0x80 and above, control bytes, '~' and '{' become '_', and a space stays. Refusals cover a
// case-blind duplicate, "Player" in any case, an empty nick, a length running past the payload,
// and no nick at all. Wrong join words and an empty payload get REJECT_JOIN_WORDS.
INSTANTIATE_TEST_SUITE_P(
	Join, NickTest,
	::testing::Values(
		NickCase{"announced23", JoinWith(std::string(23, 'a')), std::string(23, 'a'), 0},
		NickCase{"announced24", JoinWith(std::string(24, 'b')), std::string(22, 'b'), 0},
		NickCase{"announced255", JoinWith(std::string(40, 'c'), 255), std::string(22, 'c'), 0},
		NickCase{"percents", JoinWith(std::string(22, '%')), std::string(22, '_'), 0},
		NickCase{"highbytes", JoinWith("\x80\xff\xc3\xa9"), "____", 0},
		NickCase{"signs", JoinWith("a b~{z"), "a b__z", 0},
		NickCase{"control", JoinWith(std::string("x\x01y\x7f", 4)), "x_y_", 0},
		NickCase{"duplicatecase", JoinWith("ALICE"), "", REJECT_NICK},
		NickCase{"player", JoinWith("Player"), "", REJECT_NICK},
		NickCase{"playercase", JoinWith("pLAYER"), "", REJECT_NICK},
		NickCase{"empty", JoinWith(""), "", REJECT_NICK},
		NickCase{"nicklongerthanpayload", JoinWith("abc", 10), "", REJECT_NICK},
		NickCase{"wordsonly", WordsOnly(), "", REJECT_NICK},
		NickCase{"wrongword1", JoinPayload("Bob", -1, JOIN_WORD_1 + 1), "", REJECT_JOIN_WORDS},
		NickCase{"wrongword2", JoinPayload("Bob", -1, JOIN_WORD_1, 0), "", REJECT_JOIN_WORDS},
		NickCase{"nothing", {}, "", REJECT_JOIN_WORDS}),
	[](const auto& info) { return std::string(info.param.what); });

TEST_F(JoinTest, AcceptSequenceInOrder)
{
	// Both settings are turned on so the join sends the two "Set" commands whose texts are checked
	// below.
	CConfigLoader::SetStuntBike(true);
	CConfigLoader::SetShootInAir(true);
	Join(0, "Alice");
	Connect(1);
	g_trace.clear();
	// Cleared so To() sees only what Bob's join sent.
	fake.sent.clear();
	JoinCall(1, "Bob");
	// The expected order is: the console line, then the joiner's own setup messages, the
	// "ServerJoin" to the others, the script, plug-in and rcon events, and last the catch-up.
	std::vector<std::string> expected = {
		"console CONNECTION 3 Accepted [10.0.0.1] | Index [1] | Name [Bob]",
		"send InitGame", "send GameSettings", "send Set", "send Set", "send ServerJoin",
		"script onPlayerJoin", "plugin PlayerJoin 1", "rcon Join 1 Bob 10.0.0.1",
		// the catch-up: Alice, then weather and clock
		"send ServerJoin", "send SetWeather", "send SetHour", "send SetMinute"};
	EXPECT_EQ(g_trace, expected);

	EXPECT_EQ(SetTexts(1), (std::vector<std::string>{"29 1 1", "30 1 1"}));
	std::vector<SentMessage> join = To(0, "ServerJoin");
	ASSERT_EQ(join.size(), 1u);
	// The bytes are the new id 1, four more bytes, then the nick with no terminator.
	EXPECT_EQ(join[0].bytes, (std::vector<unsigned char>{1, 3, 0, 0, 0, 'B', 'o', 'b'}));
	EXPECT_TRUE(join[0].broadcast);
	// The broadcast names the joiner as its target. The next check shows Bob's only "ServerJoin"
	// is Alice's (first byte 0), so the joiner never gets his own.
	EXPECT_EQ(join[0].target, AddressOf(1));
	EXPECT_EQ(join[0].reliability, netkit::RELIABLE_ORDERED);
	EXPECT_TRUE(To(1, "ServerJoin").size() == 1 && To(1, "ServerJoin")[0].bytes[0] == 0);
}

TEST_F(JoinTest, InitGameAndGameSettingsContents)
{
	// Two classes and an ammu entry are made so their count and the gravity change can be seen in
	// the join messages.
	CSpawnPoolManager::New();
	CSpawnPoolManager::New();
	CAmmuPoolManager::New(4);
	pGameSettings.fGravity = 0.5f;
	Join(7, "Alice");
	std::vector<SentMessage> init = To(7, "InitGame");
	ASSERT_EQ(init.size(), 1u);
	ASSERT_EQ(init[0].bytes.size(), 63u);
	int32_t classes;
	// The class count sits as a 32-bit value at offset 52 of the 63-byte InitGame.
	memcpy(&classes, &init[0].bytes[52], 4);
	EXPECT_EQ(classes, 2);
	EXPECT_EQ(init[0].bytes[56], 0);  // friendly fire
	EXPECT_EQ(init[0].bytes[57], 1);  // show on radar
	EXPECT_EQ(init[0].bytes[58], 7);  // own id
	EXPECT_EQ(init[0].bytes[59], 1);  // weapon shops
	EXPECT_EQ(init[0].bytes[60] | init[0].bytes[61] | init[0].bytes[62], 0);
	std::vector<SentMessage> settings = To(7, "GameSettings");
	ASSERT_EQ(settings.size(), 1u);
	// GameSettings carries the raw bytes of pGameSettings, so the 0.5 gravity travels unchanged,
	// and it goes only to the joiner.
	EXPECT_EQ(settings[0].bytes, RecordBytes(pGameSettings));
	EXPECT_FALSE(settings[0].broadcast);
}

TEST_F(JoinTest, CatchUpBringsTheWorld)
{
	// In the world Dave joins, Alice is spawned with a class of skin 9, Bob is joined but not
	// spawned, and Carol is spawned with class 99, which names no class. There are two spawned
	// vehicles and one unspawned, and one spawned pickup and one unspawned.
	CSpawnPool* cls = CSpawnPoolManager::New();
	cls->SetSkin(9);
	CPlayerPool* a = Join(0, "Alice");
	a->SetClassID(cls->GetID());
	a->SetSpawned(true);
	Join(1, "Bob"); // joined, not spawned
	CPlayerPool* c = Join(2, "Carol");
	c->SetClassID(99); // names no class
	c->SetSpawned(true);
	CVehiclePool* v1 = AddVehicle(130, 1.0f, 2.0f);
	v1->SetLocked(true);
	v1->SetLights(true);
	CVehiclePool* v2 = AddVehicle(131);
	v2->SetAlarm(true);
	AddVehicle(132)->SetSpawned(false);
	CPickupPool* p1 = CPickupPoolManager::New();
	p1->SetSpawned(true);
	p1->SetModel(1240);
	CPickupPoolManager::New(); // not spawned
	CConfigLoader::SetWeather(7);
	CConfigLoader::SetHour(21);
	CConfigLoader::SetMinute(5);
	fake.sent.clear();

	Join(3, "Dave");

	std::vector<int> joined;
	for (const SentMessage& m : To(3, "ServerJoin"))
		joined.push_back(m.bytes[0]);
	// Every earlier player gets a "ServerJoin", unspawned Bob included, in id order.
	EXPECT_EQ(joined, (std::vector<int>{0, 1, 2}));
	std::vector<SentMessage> spawn = To(3, "Spawn");
	// Only Alice gets a "Spawn": Bob is not spawned and Carol's class does not exist. Byte 2
	// carries the class skin 9.
	ASSERT_EQ(spawn.size(), 1u);
	EXPECT_EQ(spawn[0].bytes.size(), 43u);
	EXPECT_EQ(spawn[0].bytes[0], 0);
	EXPECT_EQ(spawn[0].bytes[2], 9);
	std::vector<SentMessage> vehicles = To(3, "VehicleSpawn");
	// The unspawned third vehicle is skipped.
	ASSERT_EQ(vehicles.size(), 2u);
	EXPECT_EQ(vehicles[0].bytes.size(), 46u);
	EXPECT_EQ(vehicles[0].bytes[0], v1->GetID());
	EXPECT_EQ(vehicles[1].bytes[0], v2->GetID());
	// Dave gets one "Set" text that player 0 does not, then the lights and alarm texts, which
	// player 0 also receives.
	EXPECT_EQ(SetTexts(3), (std::vector<std::string>{"3 1 4", "33 1 1", "32 2 1"}));
	EXPECT_EQ(SetTexts(0), (std::vector<std::string>{"33 1 1", "32 2 1"})) << "lights and alarm go to everybody";
	std::vector<SentMessage> pickups = To(3, "PickupSpawn");
	ASSERT_EQ(pickups.size(), 1u);
	EXPECT_EQ(pickups[0].bytes.size(), 22u);
	EXPECT_EQ(pickups[0].bytes[0], 255);
	// Pickup spawns travel on channel 1, and the unspawned pickup is skipped.
	EXPECT_EQ(pickups[0].channel, 1);
	// Weather and clock are broadcast, so player 0 gets them too.
	for (const char* name : {"SetWeather", "SetHour", "SetMinute"}) {
		std::vector<SentMessage> m = To(0, name);
		ASSERT_EQ(m.size(), 1u) << name;
		EXPECT_TRUE(m[0].broadcast);
	}
	EXPECT_EQ(To(0, "SetWeather")[0].bytes[0], 7);
	EXPECT_EQ(To(0, "SetHour")[0].bytes[0], 21);
	EXPECT_EQ(To(0, "SetMinute")[0].bytes[0], 5);
}

TEST_F(JoinTest, AJoinerAloneGetsNoServerJoin)
{
	// With nobody else joined there is no player to list and no one to announce to.
	Join(0, "Alice");
	EXPECT_TRUE(fake.To(AddressOf(0), "ServerJoin").empty());
}

TEST_F(JoinTest, ACallerWithoutARecordGetsOnlyThePlayerList)
{
	Join(0, "Alice");
	CVehiclePool* v = AddVehicle();
	v->SetLights(true);
	CPickupPoolManager::New()->SetSpawned(true);
	// The peer is known to the endpoint but was never fed a connection event, so no player record
	// exists.
	fake.peers[5] = AddressOf(5); // connected, but no record
	fake.sent.clear();
	g_trace.clear();
	JoinCall(5, "Ghost");
	EXPECT_EQ(To(5, "ServerJoin").size(), 1u);
	EXPECT_TRUE(To(5, "InitGame").empty());
	EXPECT_TRUE(To(5, "VehicleSpawn").empty());
	EXPECT_TRUE(To(5, "PickupSpawn").empty());
	// The lights text and the weather still reach player 0, but the recordless caller gets no
	// InitGame, vehicles, pickups or script events.
	EXPECT_EQ(SetTexts(0), (std::vector<std::string>{"33 1 1"}));
	EXPECT_EQ(To(0, "SetWeather").size(), 1u);
	EXPECT_TRUE(TraceOf("script").empty());
}

TEST_F(JoinTest, AJoinerKickedByAScriptGetsNoCatchUp)
{
	Join(0, "Alice");
	Connect(1);
	// Removing Bob inside his own onPlayerJoin must stop the join there: no plug-in call and no
	// catch-up.
	g_onEvent = [](const std::string& e) {
		if (e == "script onPlayerJoin")
			CPlayerPoolManager::Remove(uint8_t{1});
	};
	fake.sent.clear();
	g_trace.clear();
	JoinCall(1, "Bob");
	EXPECT_TRUE(TraceOf("plugin PlayerJoin").empty());
	EXPECT_TRUE(To(1, "SetWeather").empty());
}

TEST_F(JoinTest, JoiningAgainWithTheSameNickIsRefused)
{
	Join(0, "Alice");
	// Rejoining with one's own nick counts as a duplicate. A different nick then replaces it on
	// the same record.
	JoinCall(0, "Alice");
	EXPECT_EQ(Rejection(0), REJECT_NICK);
	JoinCall(0, "Alicia");
	EXPECT_STREQ(CPlayerPoolManager::Find(0u)->GetNick(), "Alicia");
}

TEST_F(JoinTest, PatchVersionAndQuitA)
{
	Join(0, "Alice");
	// The one-byte patch version is stored on the record.
	Call(&ClientJoinPatch, 0, {3});
	EXPECT_EQ(CPlayerPoolManager::Find(0u)->GetPatchVersion(), 3);
	fake.sent.clear();
	// QuitA sends nothing and leaves the record in place.
	Call(&QuitA, 0, {1, 2, 3});
	EXPECT_TRUE(fake.sent.empty());
	EXPECT_NE(CPlayerPoolManager::Find(0u), nullptr);
}

} // namespace
