// The numbered text commands: exact texts, float formatting, recipients, and
// senders whose records are missing.
#include "GameplayFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Checks the numbered text commands that every setter sends as a "Set" message, and who gets them.
class CommandsTest : public GameplayTest {
protected:
	void SetUp() override
	{
		// The base setup must run first; the players and vehicles made after it rely on what it
		// prepares.
		GameplayTest::SetUp();
		// Players 1 (the subject) and 2; vehicle 12.
		Player(1, "Alice");
		Player(2, "Bob");
		// Twelve vehicles are added so that vehicle 12 exists for the cases.
		for (int i = 0; i < 12; ++i)
			AddVehicle();
		// Clears whatever the setup recorded, so each test starts with an empty record.
		Forget();
	}
};

// Which of the two players should get the text, and whether it goes as a broadcast.
enum Who { EVERY, SUBJECT, OTHER };

struct CommandCase {
	const char* text;
	Who who; // EVERY: one broadcast; SUBJECT: player 1 only; OTHER: player 2 only
	// Gets player 1 and vehicle 12; state set in one case stays for the ones after it.
	std::function<void(CPlayerPool*, CVehiclePool*)> send;
};

TEST_F(CommandsTest, TextsAndRecipients)
{
	// Each text is a command number, the subject id and values; floats are printed with six
	// decimals, so 3.14159265 becomes 3.141593.
	CommandCase cases[] = {
		{"1 1 1.000000 2.500000 -3.000000 0", EVERY,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetX(1.0f);
			 p->SetY(2.5f);
			 p->SetZ(-3.0f);
			 CNetSends::SetPlayerPos(1, 0);
		 }},
		{"1 1 1000.000000 2.500000 -3.000000 3", SUBJECT,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetX(1000.0f);
			 CNetSends::SetPlayerPos2(1, 3);
		 }},
		{"2 12 1000.000000", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetVehicleHealth(12); }},
		{"2 12 -0.500000", EVERY,
		 [](CPlayerPool*, CVehiclePool* v) {
			 v->SetHealth(-0.5f);
			 CNetSends::SetVehicleHealth(12);
		 }},
		{"4 1 -250", EVERY,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetCash(-250);
			 CNetSends::SetPlayerCash(1);
		 }},
		{"5 1 31 -1", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetPlayerWeapon(1, 31, 0xFFFFFFFFu); }},
		{"6 1 1", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetPlayerFrozen(1); }},
		{"6 1 0", EVERY,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetFrozen(false);
			 CNetSends::SetPlayerFrozen(1);
		 }},
		{"7 1", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::RemovePlayerMarker(1); }},
		{"7 1", OTHER, [](CPlayerPool*, CVehiclePool*) { CNetSends::RemovePlayerLocalMarker(1, 2); }},
		{"8 12 4.000000 5.000000 6.250000", EVERY,
		 [](CPlayerPool*, CVehiclePool* v) {
			 v->SetX(4.0f);
			 v->SetY(5.0f);
			 v->SetZ(6.25f);
			 CNetSends::SetVehiclePosition(12);
		 }},
		{"8 12 4.000000 5.000000 6.250000", SUBJECT,
		 [](CPlayerPool*, CVehiclePool*) { CNetSends::SetVehiclePosition2(1, 12); }},
		{"10 1 77", EVERY,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetHealth(77);
			 CNetSends::SetPlayerHealth(1);
		 }},
		{"11 1 4", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetPlayerMarker(1, 4); }},
		{"11 1 5", OTHER, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetPlayerLocalMarker(1, 2, 5); }},
		{"12 1 200", EVERY,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetArmour(200);
			 CNetSends::SetPlayerArmour(1);
		 }},
		{"13 1 Round % 2 %s", SUBJECT, [](CPlayerPool* p, CVehiclePool*) { CNetSends::Announce(p, "Round % 2 %s"); }},
		{"14 1 All of you", EVERY, [](CPlayerPool* p, CVehiclePool*) { CNetSends::Announce2(p, "All of you"); }},
		{"15 1 6", SUBJECT,
		 [](CPlayerPool* p, CVehiclePool*) {
			 CNetSends::SetPlayerWantedLevel(p, 6);
			 EXPECT_EQ(p->GetWantedLevel(), 6);
		 }},
		{"16 3 1.500000 -2.000000 0.000000", EVERY,
		 [](CPlayerPool*, CVehiclePool*) { CNetSends::SetMarker(3, 1.5f, -2.0f, 0.0f); }},
		{"16 3 1.000000 2.000000 3.000000", SUBJECT,
		 [](CPlayerPool*, CVehiclePool*) { CNetSends::SetMarkerForPlayer(1, 3, 1.0f, 2.0f, 3.0f); }},
		{"18 12", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::KillVehicleEngine(12); }},
		{"19 12 1", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetFlatTyres(12, true); }},
		{"20 12", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::RespawnVehicle(12); }},
		{"21 1 3 250", SUBJECT, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetPlayerDrunkLevel(1, 3, 250); }},
		{"22 1 1", SUBJECT, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetDrivebyAbility(1); }},
		{"23 1 1", SUBJECT,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetCinematicBorder(true);
			 CNetSends::SetCinematicBorder(1);
		 }},
		{"24 1 0", SUBJECT, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetGreenScanLines(1); }},
		{"25 1 1", SUBJECT,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetWhiteScanLines(true);
			 CNetSends::SetWhiteScanLines(1);
		 }},
		{"26 12 3.141593", EVERY,
		 [](CPlayerPool*, CVehiclePool* v) {
			 v->SetRotation(3.14159265f);
			 CNetSends::SetVehicleAngle(12);
		 }},
		{"27 1 -7", SUBJECT, [](CPlayerPool*, CVehiclePool*) { CNetSends::ResetGameSettings(1, -7); }},
		{"28 1 101", EVERY,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetSkin(101);
			 CNetSends::SetPlayerSkin(1);
		 }},
		{"31 1 255", EVERY, [](CPlayerPool*, CVehiclePool*) { CNetSends::SetPlayerTeam(1); }},
		{"31 1 4", EVERY,
		 [](CPlayerPool* p, CVehiclePool*) {
			 p->SetTeam(4);
			 CNetSends::SetPlayerTeam(1);
		 }},
	};
	for (const CommandCase& c : cases) {
		Forget();
		// Fresh lookups each time, because a case may have changed the records.
		c.send(CPlayerPoolManager::Find(1u), CVehiclePoolManager::Find(12u));
		ASSERT_EQ(fake.sent.size(), 1u) << c.text;
		const SentMessage& m = fake.sent[0];
		// Every command travels as "Set", reliable, at high priority on channel 0, whoever
		// receives it.
		EXPECT_EQ(m.name, "Set");
		EXPECT_EQ(m.reliability, netkit::RELIABLE);
		EXPECT_EQ(m.priority, netkit::HIGH_PRIORITY);
		EXPECT_EQ(m.channel, 0);
		Strings text{c.text};
		// EVERY reaches both players, SUBJECT only player 1, OTHER only player 2.
		EXPECT_EQ(Texts(1), c.who == OTHER ? Strings{} : text) << c.text;
		EXPECT_EQ(Texts(2), c.who == SUBJECT ? Strings{} : text) << c.text;
		EXPECT_EQ(m.broadcast, c.who == EVERY) << c.text;
	}
}

TEST_F(CommandsTest, ThePositionTextTravelsAfterItsLength)
{
	CPlayerPool* p = Player(5, "Erin");
	p->SetX(1.0f);
	p->SetY(2.5f);
	p->SetZ(-3.0f);
	CNetSends::SetPlayerPos(5, 0);
	std::string text = "1 5 1.000000 2.500000 -3.000000 0";
	ASSERT_EQ(text.size(), 33u);
	// The payload is one length byte, 33, followed by the text, with no terminator.
	std::vector<unsigned char> bytes{33};
	bytes.insert(bytes.end(), text.begin(), text.end());
	EXPECT_EQ(fake.sent.at(0).bytes, bytes);
}

TEST_F(CommandsTest, AnAnnouncementIsCutTo255Bytes)
{
	std::string text(300, 'a');
	CNetSends::Announce(CPlayerPoolManager::Find(1u), text.c_str());
	ASSERT_EQ(fake.sent.size(), 1u);
	EXPECT_EQ(fake.sent[0].bytes.size(), 256u);
	EXPECT_EQ(fake.sent[0].bytes[0], 255);
	// The 255 bytes begin with the five-character "13 1 ", leaving room for 250 of the 300 'a's.
	EXPECT_EQ(std::string(fake.sent[0].bytes.begin() + 1, fake.sent[0].bytes.begin() + 6), "13 1 ");
}

TEST_F(CommandsTest, SendersForMissingRecordsSendNothing)
{
	// No player has id 9 and no vehicle has id 42; each sender below must find a record missing
	// and stop.
	const uint8_t free = 9;
	const uint8_t noVehicle = 42;
	std::function<void()> calls[] = {
		[&] { CNetSends::SetPlayerPos(free, 0); },
		[&] { CNetSends::SetPlayerPos2(free, 0); },
		[&] { CNetSends::SetVehicleHealth(noVehicle); },
		[&] { CNetSends::SetPlayerCash(free); },
		[&] { CNetSends::SetPlayerWeapon(free, 1, 1); },
		[&] { CNetSends::SetPlayerFrozen(free); },
		[&] { CNetSends::RemovePlayerMarker(free); },
		[&] { CNetSends::RemovePlayerLocalMarker(free, 1); },
		[&] { CNetSends::RemovePlayerLocalMarker(1, free); },
		[&] { CNetSends::SetVehiclePosition(noVehicle); },
		[&] { CNetSends::SetVehiclePosition2(free, 12); },
		[&] { CNetSends::SetVehiclePosition2(1, noVehicle); },
		[&] { CNetSends::PutPlayerInVehicle(free, 12); },
		[&] { CNetSends::PutPlayerInVehicle(1, noVehicle); },
		[&] { CNetSends::SetPlayerHealth(free); },
		[&] { CNetSends::SetPlayerMarker(free, 1); },
		[&] { CNetSends::SetPlayerLocalMarker(1, free, 1); },
		[&] { CNetSends::SetPlayerArmour(free); },
		[&] { CNetSends::Announce(nullptr, "x"); },
		[&] { CNetSends::Announce2(nullptr, "x"); },
		[&] { CNetSends::SetPlayerWantedLevel(nullptr, 1); },
		[&] { CNetSends::SetMarkerForPlayer(free, 1, 0, 0, 0); },
		[&] { CNetSends::KillVehicleEngine(noVehicle); },
		[&] { CNetSends::SetFlatTyres(noVehicle, true); },
		[&] { CNetSends::RespawnVehicle(noVehicle); },
		[&] { CNetSends::SetPlayerDrunkLevel(free, 1, 1); },
		[&] { CNetSends::SetDrivebyAbility(free); },
		[&] { CNetSends::SetCinematicBorder(free); },
		[&] { CNetSends::SetGreenScanLines(free); },
		[&] { CNetSends::SetWhiteScanLines(free); },
		[&] { CNetSends::SetVehicleAngle(noVehicle); },
		[&] { CNetSends::ResetGameSettings(free, 1); },
		[&] { CNetSends::SetPlayerSkin(free); },
		[&] { CNetSends::SetPlayerTeam(free); },
		[&] { CNetSends::SpecOn(free); },
		[&] { CNetSends::DoAnim(free, 1); },
		[&] { CNetSends::PlayerDead(free, 1, 1); },
		[&] { CNetSends::PlayerFallen(nullptr, 1, 1, 1); },
		[&] { CNetSends::SendSpikeStrip(free, 1); },
		[&] { CNetSends::UpdateScoreAndPing(nullptr); },
		[&] { CNetSends::SetAdmin(nullptr); },
		[&] { CNetSends::Death(free, 1, 0, 0); },
		[&] { CNetSends::Chat(nullptr, "x"); },
		[&] { CNetSends::Action(nullptr, "x"); },
		[&] { CNetSends::PM(free, 1, "x"); },
		[&] { CNetSends::PM(1, free, "x"); },
		[&] { CNetSends::TeamChat(free, 255, "x"); },
		[&] { CNetSends::EnterVehicle(nullptr, 12); },
		[&] { CNetSends::ExitVehicle(nullptr, 0); },
		[&] { CNetSends::RequestAmmu(1, 3); },
		[&] { CNetSends::RequestWep(free, 3, 0); },
	};
	// Forget after every call keeps one call's output from being blamed on the next.
	for (size_t i = 0; i < std::size(calls); ++i) {
		calls[i]();
		EXPECT_TRUE(fake.sent.empty()) << "call " << i;
		// Nothing may be traced either: the sender stops before doing anything that leaves a mark.
		EXPECT_TRUE(g_trace.empty()) << "call " << i;
		Forget();
	}
}

TEST_F(CommandsTest, WithTheEndpointDownTheStateChangesStill)
{
	// With no endpoint installed, the senders still update player and vehicle state.
	CNet::SetInterface(nullptr);
	CPlayerPool* p = CPlayerPoolManager::Find(1u);
	CNetSends::SetPlayerWantedLevel(p, 3);
	CNetSends::SetSpike(1, true);
	CNetSends::PutPlayerInVehicle(1, 12);
	EXPECT_EQ(p->GetWantedLevel(), 3);
	EXPECT_TRUE(p->GetSpikes());
	// Putting player 1 in vehicle 12 makes them the driver even though nothing could be sent.
	EXPECT_EQ(CVehiclePoolManager::Find(12u)->GetDriver(), 1);
	EXPECT_TRUE(fake.sent.empty());
	// Puts the fake endpoint back for whatever runs after this test.
	CNet::SetInterface(&fake);
}

} // namespace
