// Console sessions, the join and its answers, the framing of notices and the notices
// that game events raise, through the in-memory endpoints.
#include "RconFixture.h"

#include <cmath>

#include "GameSendPackets.h"
#include "MiscSendPackets.h"
#include "NetRPC.h"
#include "PlayerSendPackets.h"
#include "SpawnPool.h"

namespace {

using Strings = std::vector<std::string>;

// The six notices one accepted join yields, in this order; every console receives them, so a
// second console's join is seen by the first as the same six keys.
const Strings kJoinAnswers{"90/15", "90/5", "90/6", "90/7", "90/8", "90/9"};

TEST_F(RconTest, ConnectionsMakeAndRemoveUsersWithTheirLines)
{
	// A user exists as soon as its connection does: before any join it holds the slot's id, the
	// nick "Unknown" and the connection's address.
	CRconPool* pUser = ConnectConsole(2);
	ASSERT_NE(pUser, nullptr);
	EXPECT_EQ(pUser->GetID(), 2);
	EXPECT_STREQ(pUser->GetNick(), "Unknown");
	EXPECT_STREQ(pUser->GetIP(), "127.0.0.3");
	ConnectConsole(3);
	EXPECT_EQ(CRconPoolManager::Count(), 2);

	// A disconnection and a lost connection each remove their slot's user; the trace tells the two
	// apart by their last words.
	ConsoleEvent(2, netkit::ID_DISCONNECTION_NOTIFICATION);
	ConsoleEvent(3, netkit::ID_CONNECTION_LOST);
	EXPECT_EQ(CRconPoolManager::Count(), 0);
	EXPECT_EQ(TraceOf("console RCON"), (Strings{"console RCON 3 127.0.0.3 Connected", "console RCON 3 127.0.0.4 Connected",
	                                            "console RCON 5 127.0.0.3 Disconnected",
	                                            "console RCON 2 127.0.0.4 Connection lost."}));

	// A closing connection that holds no user: nothing at all.
	g_trace.clear();
	// Slot 4 never connected, so its closing finds no user and must not print a line.
	ConsoleEvent(4, netkit::ID_DISCONNECTION_NOTIFICATION);
	EXPECT_TRUE(TraceOf("console").empty());
}

// A connection's end names its user by index and address: one that matches another
// slot's user in only one of them removes nobody.
TEST_F(RconTest, AConnectionsEndRemovesOnlyTheUserOfItsIndexAndAddress)
{
	ConnectConsole(2);
	ConnectConsole(3);
	g_trace.clear();
	// Slot 2's user is fed a lost connection from slot 3's address, then from an address no user
	// has: each time the index and the address name different users, or none, so both users stay.
	for (netkit::PlayerID from : {ConsoleAddress(3), ConsoleAddress(9)}) {
		unsigned char lost = netkit::ID_CONNECTION_LOST;
		FeedConsole(2, &lost, 1, from);
	}
	EXPECT_EQ(CRconPoolManager::Count(), 2);
	EXPECT_TRUE(TraceOf("console").empty());
	// Index and address now agree, so exactly that user goes and slot 2's remains findable.
	ConsoleEvent(3, netkit::ID_CONNECTION_LOST);
	EXPECT_EQ(CRconPoolManager::Count(), 1);
	EXPECT_NE(CRconPoolManager::Find(2u), nullptr);
}

TEST_F(RconTest, WithoutConsoleOutputNoLinesButTheSameUsers)
{
	// Reset first so settings loaded by an earlier test don't carry into this configuration.
	CConfigLoader::ResetToStartValues();
	WriteFile("quiet.conf", "<Settings><ConsoleOutput>false</ConsoleOutput><AdminPassword>x</AdminPassword></Settings>");
	ASSERT_TRUE(CConfigLoader::Initialize("quiet.conf"));
	CConfigLoader::LoadSettings();
	g_trace.clear();
	ConnectConsole(0);
	Send(0, [] {
		netkit::BitStream bs = RconPacket(ID_RCON_MISC, 10);
		WriteText(bs, "hi", RCON_TEXT_SIZE);
		return bs;
	}());
	EXPECT_EQ(CRconPoolManager::Count(), 1);
	EXPECT_TRUE(TraceOf("console").empty());
	// The trace is silent, yet the chat line still goes back to the consoles as a notice.
	EXPECT_EQ(Keys(), (Strings{"90/10"}));
}

struct JoinCase {
	const char* name;
	uint16_t version;
	std::string nick;
	// Expected as the first u32 of the refusal notice's payload.
	uint32_t reject;  // 0: accepted
};

class JoinTest : public RconTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinTest, AnswersInOrderOrRefusesWithItsReason)
{
	const JoinCase& c = GetParam();
	CRconPool* pUser = ConnectConsole(1);
	SendJoin(1, c.version, c.nick);
	std::vector<Notice> notices = Notices();
	for (const Notice& n : notices) {
		// Both refusal and acceptance notices go to every console, high priority and reliable.
		EXPECT_TRUE(n.broadcast);
		EXPECT_EQ(n.priority, netkit::HIGH_PRIORITY);
		EXPECT_EQ(n.reliability, netkit::RELIABLE);
	}
	if (c.reject) {
		ASSERT_EQ(Keys(), (Strings{"90/2"}));
		CRconReader in = notices[0].Reader();
		EXPECT_EQ(in.U32(), c.reject);
		// A refused user keeps its slot and its "Unknown" nick; it is not disconnected.
		EXPECT_STREQ(pUser->GetNick(), "Unknown");
		EXPECT_EQ(CRconPoolManager::Find(1), pUser);
	} else {
		EXPECT_EQ(Keys(), kJoinAnswers);
		EXPECT_EQ(pUser->GetNick(), c.nick);
	}
}

// Versions one below and one above 3020 are refused and 3020 is accepted; a nick of 16 characters
// passes, 17 or none is refused. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Cases, JoinTest,
                         ::testing::Values(JoinCase{"OlderVersion", 3019, "admin", RCON_REJECT_VERSION},
                                           JoinCase{"NewerVersion", 3021, "admin", RCON_REJECT_VERSION},
                                           JoinCase{"NickOf17", 3020, std::string(17, 'n'), RCON_REJECT_NICK},
                                           JoinCase{"EmptyNick", 3020, "", RCON_REJECT_NICK},
                                           JoinCase{"NickOf16", 3020, std::string(16, 'n'), 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RconTest, ARefusedUserMayJoinAgainAndASecondJoinRenames)
{
	ConnectConsole(0);
	SendJoin(0, 1, "admin");
	// After a refusal the same user joins normally, and a second join renames it, sending the full
	// six answers again rather than a shorter reply.
	SendJoin(0, RCON_VERSION, "first");
	SendJoin(0, RCON_VERSION, "second");
	Strings expected{"90/2"};
	for (int round = 0; round < 2; ++round)
		expected.insert(expected.end(), kJoinAnswers.begin(), kJoinAnswers.end());
	EXPECT_EQ(Keys(), expected);
	EXPECT_STREQ(CRconPoolManager::Find(0u)->GetNick(), "second");
}

TEST_F(RconTest, CommandsNeedTheUserOfTheSlotAtItsAddress)
{
	netkit::BitStream chat = RconPacket(ID_RCON_MISC, 10);
	WriteText(chat, "hello", RCON_TEXT_SIZE);
	// Copied out once so the identical bytes can be fed three times.
	std::vector<unsigned char> bytes(chat.GetData(), chat.GetData() + chat.GetNumberOfBytesUsed());

	FeedConsole(5, bytes.data(), bytes.size());  // no user at slot 5
	ConnectConsole(5);
	FeedConsole(5, bytes.data(), bytes.size(), ConsoleAddress(9));  // another address
	// Neither a slot without a user nor a matching slot at a wrong address gets an answer or a
	// trace line.
	EXPECT_TRUE(console.sent.empty());
	EXPECT_TRUE(TraceOf("console RCON CHAT").empty());

	// No join needed: the nick is still "Unknown".
	FeedConsole(5, bytes.data(), bytes.size());
	EXPECT_EQ(Keys(), (Strings{"90/10"}));
	EXPECT_EQ(TraceOf("console RCON CHAT"), (Strings{"console RCON CHAT 5 Unknown: hello"}));
}

TEST_F(RconTest, TheUserTableKeepsItsCountAndItsLookups)
{
	// Slot 50 is refused outright.
	EXPECT_EQ(CRconPoolManager::New(50), nullptr);
	CRconPool* pFirst = CRconPoolManager::New(7);
	pFirst->SetNick("Alpha");
	pFirst->SetConnectionID(ConsoleAddress(7));
	// A slot taken again replaces its user and keeps the count right.
	CRconPool* pSecond = CRconPoolManager::New(7);
	pSecond->SetNick("Beta");
	EXPECT_EQ(CRconPoolManager::Count(), 1);
	// Lookup by name matches a part of the nick; the exact lookup is case-sensitive, while removal
	// by "beta" still finds "Beta".
	EXPECT_EQ(CRconPoolManager::Find("ET"), pSecond);
	EXPECT_EQ(CRconPoolManager::FindExact("Beta"), pSecond);
	EXPECT_EQ(CRconPoolManager::FindExact("beta"), nullptr);
	// The connection id was set on the replaced user only; the new user at slot 7 never got one.
	EXPECT_EQ(CRconPoolManager::Find(ConsoleAddress(7)), nullptr);
	EXPECT_FALSE(CRconPoolManager::Remove(static_cast<CRconPool*>(nullptr)));
	EXPECT_TRUE(CRconPoolManager::Remove("beta"));
	EXPECT_EQ(CRconPoolManager::Count(), 0);
}

TEST_F(RconTest, NoticesAreFramedWithTheConsoleEncodings)
{
	Console(0);
	CGameSendPackets::SetTime(255, 5, 30);
	ASSERT_EQ(console.sent.size(), 1u);
	// 91; sub-id 1 as 1 0001; 255 as 0 11111111; 5 as 1 0101; 30 as 0 00011110; then padding.
	EXPECT_EQ(console.sent[0].bytes, (std::vector<unsigned char>{0x5B, 0x8B, 0xFE, 0xA1, 0xE0}));
	// 36 bits: 8 for the family, then a leading 1 with 4 bits for values below 16 and a leading 0
	// with 8 bits otherwise; rounded up to five bytes.
	EXPECT_EQ(console.sent[0].bits, 8u + 5 + 9 + 5 + 9);
	EXPECT_EQ(console.sent[0].priority, netkit::LOW_PRIORITY);
	EXPECT_EQ(console.sent[0].channel, 0);
}

TEST_F(RconTest, TheEndpointOffSendsNothingAndServerOrUserIdsAreChecked)
{
	Console(0);
	// With no endpoint the notice is dropped, not queued: restoring the endpoint sends nothing
	// afterwards.
	CRcon::SetInterface(nullptr);
	CMiscSendPackets::AdminChat(255, "x");
	CRcon::SetInterface(&console);
	EXPECT_TRUE(console.sent.empty());

	CGameSendPackets::SetWeather(255, 3);  // the server: always
	CGameSendPackets::SetWeather(0, 4);    // a user
	// Ids 255 and 0 each send one notice; id 9 has no user, so neither the weather nor the chat is
	// sent.
	CGameSendPackets::SetWeather(9, 5);    // no such user
	CMiscSendPackets::AdminChat(9, "x");
	EXPECT_EQ(Keys(), (Strings{"91/0", "91/0"}));
}

TEST_F(RconTest, TimeNoticesPutTheCurrentValueInPlaceOf255)
{
	Console(0);
	CConfigLoader::SetHour(7);
	CConfigLoader::SetMinute(45);
	CGameSendPackets::SetTime(0, 255, 30);
	CGameSendPackets::SetTime(0, 12, 255);
	// With the clock at 7:45, (255, 30) sends 7:30, (12, 255) sends 12:45 and (255, 255) sends
	// 7:45; the first byte is the id passed in.
	CGameSendPackets::SetTime(0, 255, 255);
	std::vector<std::pair<int, int>> seen;
	for (const Notice& n : Notices()) {
		CRconReader in = n.Reader();
		EXPECT_EQ(in.U8(), 0);
		uint8_t hour = in.U8();
		seen.push_back({hour, in.U8()});
	}
	EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{7, 30}, {12, 45}, {7, 45}}));
}

TEST_F(RconTest, ThePlayerListAlwaysCarriesTeamAndSkin)
{
	CSpawnPool* pClass = CSpawnPoolManager::New();
	pClass->SetTeam(4);
	pClass->SetSkin(77);
	CPlayerPool* pAlice = Join(0, "Alice");
	pAlice->SetClassID(pClass->GetID());
	pAlice->SetCash(-5);
	pAlice->SetX(100.0f);
	CPlayerPool* pBob = Join(3, "Bob");
	// Bob's class is missing, so his entry still carries class 9 but team 255 and skin 0, while
	// Alice's real class gives team 4 and skin 77.
	pBob->SetClassID(9);  // no such class
	pBob->SetScore(12);
	Console(0);

	CMiscSendPackets::PlayerList(0);
	ASSERT_EQ(Keys(), (Strings{"90/6"}));
	CRconReader in = Notices()[0].Reader();
	ASSERT_EQ(in.U8(), 2);
	struct Entry {
		int id;
		std::string nick;
		int cash, score, classID, team, skin;
		float x;
	};
	std::vector<Entry> entries;
	// Each entry is read field by field in the notice's order; fields the test does not check are
	// read only to move past them.
	for (int i = 0; i < 2; ++i) {
		Entry e;
		char text[RCON_NICK_SIZE];
		e.id = in.U8();
		in.Text(text, RCON_NICK_SIZE);
		e.nick = text;
		in.Text(text, RCON_IP_SIZE);
		float y, z;
		in.Vector(e.x, y, z);
		in.Float();
		in.U8();
		in.U8();
		in.U8();
		e.cash = in.I32();
		in.Bit();
		in.Bit();
		in.Bit();
		e.score = in.I32();
		in.Bit();
		e.classID = in.U8();
		e.team = in.U8();
		e.skin = in.U8();
		entries.push_back(e);
	}
	EXPECT_FALSE(in.Ended());
	EXPECT_EQ(entries[0].id, 0);
	EXPECT_EQ(entries[0].nick, "Alice");
	EXPECT_NEAR(entries[0].x, 100.0f, 0.01f);
	EXPECT_EQ(entries[0].cash, -5);
	EXPECT_EQ(entries[0].team, 4);
	EXPECT_EQ(entries[0].skin, 77);
	EXPECT_EQ(entries[1].id, 3);
	EXPECT_EQ(entries[1].score, 12);
	EXPECT_EQ(entries[1].classID, 9);
	EXPECT_EQ(entries[1].team, 255);
	EXPECT_EQ(entries[1].skin, 0);
	// One byte remains after the two entries; only after it does the reader report the end.
	in.U8();
	EXPECT_TRUE(in.Ended());
}

TEST_F(RconTest, ServerDataSaysWhetherThereIsAJoinPasswordButNeverWhich)
{
	Console(0);
	// A real password and "none" must come out as "set" and "none": the password text itself never
	// reaches a console.
	for (const char* password : {"hunter2", "none"}) {
		CNet::SetPassword(password);
		console.sent.clear();
		CMiscSendPackets::ServerData(0);
		CRconReader in = Notices()[0].Reader();
		// Skips the fields before the password: one u32, five bytes and two bits.
		in.U32();
		for (int i = 0; i < 5; ++i)
			in.U8();
		in.Bit();
		in.Bit();
		char text[RCON_PASSWORD_SIZE];
		in.Text(text, sizeof(text));
		EXPECT_STREQ(text, strcmp(password, "none") == 0 ? "none" : "set");
		char name[RCON_NAME_SIZE];
		in.Text(name, sizeof(name));
		EXPECT_STREQ(name, "S");
	}
}

TEST_F(RconTest, ThePickupListCountsPlainAndWalksInIdOrder)
{
	for (uint32_t id : {9u, 1u, 5u}) {
		CPickupPool* p = CPickupPoolManager::New(id);
		p->SetModel(1000 + id);
	}
	Console(0);
	CMiscSendPackets::PickupList(0);
	CRconReader in = Notices()[0].Reader();
	// The count, ids and models use the plain 32-bit form, not the compact one the framing test
	// shows.
	EXPECT_EQ(in.PlainU32(), 3u);
	std::vector<uint32_t> ids;
	for (int i = 0; i < 3; ++i) {
		ids.push_back(in.PlainU32());
		EXPECT_EQ(in.PlainU32(), 1000 + ids.back());
		float x, y, z;
		in.Vector(x, y, z);
	}
	// Created as 9, 1, 5 but listed as 1, 5, 9.
	EXPECT_EQ(ids, (std::vector<uint32_t>{1, 5, 9}));
	EXPECT_FALSE(in.Ended());
}

TEST_F(RconTest, ANonFiniteVectorIsWrittenAsZero)
{
	Console(0);
	CPickupPool* p = CPickupPoolManager::New(0);
	p->SetX(INFINITY);
	p->SetY(NAN);
	CMiscSendPackets::PickupList(0);
	CRconReader in = Notices()[0].Reader();
	in.PlainU32();
	in.PlainU32();
	in.PlainU32();
	// Set to 1 first so the zeros can only come from the reader.
	float x = 1, y = 1, z = 1;
	in.Vector(x, y, z);
	EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0, 0, 0}));
	in.U8();
	EXPECT_TRUE(in.Ended());  // nothing after the 32 bits of a zero magnitude
}

TEST_F(RconTest, AGameJoinChatAndDeathReachTheConsoleInOrder)
{
	Console(0);
	CPlayerPool* pVictim = Join(2, "Vic");
	Join(3, "Kim");
	// The chat payload is a length byte, 5, followed by the five characters.
	std::vector<unsigned char> chat{5, 'h', 'e', 'l', 'l', 'o'};
	Call(&Chat, 2, chat);
	// The victim is marked spawned before its death packet is fed.
	pVictim->SetSpawned(true);
	netkit::BitStream death;
	death.Write(uint8_t{22});
	death.Write(uint8_t{3});
	death.Write(uint8_t{9});
	Call(&Death, 2, Bytes(death));

	// Both game joins come first, then the chat, then the death, in the order they happened.
	EXPECT_EQ(Keys(), (Strings{"92/1", "92/1", "92/0", "92/9"}));
	std::vector<Notice> n = Notices();
	CRconReader join = n[0].Reader();
	char text[RCON_TEXT_SIZE];
	EXPECT_EQ(join.U8(), 2);
	join.Text(text, RCON_NICK_SIZE);
	EXPECT_STREQ(text, "Vic");
	join.Text(text, RCON_IP_SIZE);
	EXPECT_STREQ(text, "10.0.0.2");
	CRconReader said = n[2].Reader();
	EXPECT_EQ(said.U8(), 2);
	said.Text(text, RCON_TEXT_SIZE);
	EXPECT_STREQ(text, "hello");
	CRconReader kill = n[3].Reader();
	// The kill notice starts with killer 3, then victim 2, then the two values 22 and 9 from the
	// death packet.
	EXPECT_EQ(kill.U8(), 3);
	kill.U8();
	EXPECT_EQ(kill.U8(), 2);
	kill.U8();
	EXPECT_EQ(kill.U8(), 22);
	EXPECT_EQ(kill.U8(), 9);
	// The death goes at medium priority, unlike the low priority of the time notice.
	EXPECT_EQ(n[3].priority, netkit::MEDIUM_PRIORITY);
}

TEST_F(RconTest, PlayerNoticesNeedTheirPlayers)
{
	Console(0);
	Join(1, "Ann");
	console.sent.clear();
	CPlayerSendPackets::PM(1, 1, 7, "to nobody");  // failed: the target may be missing
	CPlayerSendPackets::PM(0, 1, 7, "x");          // delivered needs the target
	CPlayerSendPackets::Kill(9, 0, 1, 0, 0, 0);    // the killer left
	CPlayerSendPackets::StartSpectating(1);
	CPlayerSendPackets::RequestClass(1, 3, 0, 0);  // no such class
	// Of the five calls only the failed message and the spectating one produce notices; the others
	// lack the player or class they name.
	EXPECT_EQ(Keys(), (Strings{"92/4", "92/37"}));
	CRconReader pm = Notices()[0].Reader();
	EXPECT_EQ(pm.U8(), 1);
	EXPECT_EQ(pm.U8(), 1);
	EXPECT_EQ(pm.U8(), 7);
}

TEST_F(RconTest, SyncNoticesGoUnreliable)
{
	Console(0);
	CPlayerPool* p = Join(1, "Ann");
	p->SetPing(42);
	console.sent.clear();
	CPlayerSendPackets::FootSync(p, OnFoot(10.0f, 20.0f, 30.0f));
	ASSERT_EQ(Keys(), (Strings{"92/14"}));
	Notice n = Notices()[0];
	// A sync notice is sent unreliable, where the join and chat notices are reliable.
	EXPECT_EQ(n.reliability, netkit::UNRELIABLE);
	CRconReader in = n.Reader();
	EXPECT_EQ(in.U8(), 1);
	float x, y, z;
	in.Vector(x, y, z);
	EXPECT_NEAR(y, 20.0f, 0.01f);
	in.Float();
	in.U8();
	in.U8();
	in.U8();
	// The ping is read as a plain 16-bit value and taken as signed.
	EXPECT_EQ(static_cast<int16_t>(in.PlainU16()), 42);
	EXPECT_FALSE(in.Ended());
}

TEST_F(RconTest, SecondConsoleJoiningIsSeenByTheFirst)
{
	Console(0);
	ConnectConsole(1);
	SendJoin(1, RCON_VERSION, "other");
	EXPECT_EQ(Keys(), kJoinAnswers);
	// The second notice of the join is the user list: a count of 2, then id, nick and address of
	// each console, the first one "admin".
	CRconReader users = Notices()[1].Reader();
	EXPECT_EQ(users.U8(), 2);
	char text[RCON_NICK_SIZE];
	EXPECT_EQ(users.U8(), 0);
	users.Text(text, RCON_NICK_SIZE);
	EXPECT_STREQ(text, "admin");
	users.Text(text, RCON_IP_SIZE);
	EXPECT_EQ(users.U8(), 1);
	users.Text(text, RCON_NICK_SIZE);
	EXPECT_STREQ(text, "other");
}

} // namespace
