// The administration calls: the login, the refusal of every other call to a player
// who is no administrator, what each call does for one, and the kick and ban
// sequences in their order.
#include "AdminFixture.h"

#include "BanList.h"
#include "NetSends.h"

namespace {

class AdminCallTest : public AdminTest {
protected:
	void SetUp() override
	{
		AdminTest::SetUp();
		fake.pfnOnClose = [](const netkit::PlayerID& id) { Note("close " + netkit::IPString(id)); };
		Join(0, "Alice");
		Join(1, "Bob");
		fake.sent.clear();
		g_trace.clear();
	}
	CPlayerPool* Alice() { return CPlayerPoolManager::Find(0u); }
	void MakeAdmin(uint8_t id) { CPlayerPoolManager::Find(id)->SetAdmin(true); }
	// Bytes of the one message of this name that every player receives.
	std::vector<unsigned char> Broadcast(const std::string& name)
	{
		// Each of players 0 and 1 must get exactly one copy. If player 0 got none, an empty vector
		// is returned instead of indexing, so the caller's comparison fails cleanly.
		std::vector<SentMessage> to0 = To(0, name);
		std::vector<SentMessage> to1 = To(1, name);
		EXPECT_EQ(to0.size(), 1u) << name;
		EXPECT_EQ(to1.size(), 1u) << name;
		return to0.empty() ? std::vector<unsigned char>{} : to0[0].bytes;
	}
};

// Fills with NUL bytes up to the given size. For example, "s3cret" padded to 32 is 6 characters
// and 26 zeros, so LongText announces 32, one past the readable limit of 31.
std::string Padded(const std::string& text, size_t size)
{
	std::string out = text;
	out.resize(size, '\0');
	return out;
}

// LongText(kPassword) announces 6 and carries the 6 password bytes, which is the exact match the
// login needs.
TEST_F(AdminCallTest, LoginWithTheRightPassword)
{
	// Twice: a second login repeats the line, the events and "IsAdmin".
	for (int round = 0; round < 2; ++round) {
		g_trace.clear();
		fake.sent.clear();
		Call(&Admin, 0, LongText(kPassword));
		EXPECT_TRUE(Alice()->IsAdmin());
		EXPECT_EQ(g_trace, (std::vector<std::string>{"console ADMIN 3 Alice (IP=10.0.0.0) Logged In.",
		                                             "plugin PlayerRconLogin 0", "script onPlayerRconLogin",
		                                             "send IsAdmin"}));
		EXPECT_EQ(Broadcast("IsAdmin"), (std::vector<unsigned char>{0}));
	}
}

// Each row pairs a payload with the text the plug-in and script events receive. An announced
// length above 31, zero, negative or past the payload's end yields an empty text. A length shorter
// than the text yields that many bytes, as "s3cre" shows.
TEST_F(AdminCallTest, EveryOtherAttemptFailsWithoutPrintingTheText)
{
	const struct {
		const char* what;
		std::vector<unsigned char> payload;
		std::string seen; // the text the plug-ins and scripts get
	} cases[] = {
		{"wrong", LongText("guess"), "guess"},
		{"wrong case", LongText("S3CRET"), "S3CRET"},
		{"a prefix", LongText("s3cre"), "s3cre"},
		{"one more character", LongText("s3cret!"), "s3cret!"},
		{"announced shorter", LongText(kPassword, 5), "s3cre"},
		// Above 31: the text is not read, even when it holds the password.
		{"32 bytes", LongText(Padded(kPassword, 32)), ""},
		{"huge", LongText(Padded(kPassword, 40), 0x7fffffff), ""},
		{"negative", LongText(kPassword, -6), ""},
		{"zero", LongText(kPassword, 0), ""},
		{"announced beyond the payload", LongText(kPassword, 20), ""},
		{"empty payload", {}, ""},
	};
	for (const auto& c : cases) {
		// Running each case from both flag states shows that a failed attempt neither grants the
		// administrator flag nor takes it away.
		for (bool bWasAdmin : {false, true}) {
			Alice()->SetAdmin(bWasAdmin);
			// A fresh count for each, so that no hold line joins the trace.
			CPasswordGuard::Configure();
			g_trace.clear();
			fake.sent.clear();
			Call(&Admin, 0, c.payload);
			EXPECT_EQ(Alice()->IsAdmin(), bWasAdmin) << c.what;
			EXPECT_EQ(g_trace,
			          (std::vector<std::string>{"plugin PlayerRconLoginAttempt 0 '" + c.seen + "'",
			                                    "script onPlayerRconLoginAttempt '" + c.seen + "'",
			                                    "console ADMIN 2 Alice (IP=10.0.0.0) failed to login.",
			                                    "send NotAdmin"}))
			    << c.what;
			EXPECT_EQ(Broadcast("NotAdmin"), (std::vector<unsigned char>{0})) << c.what;
		}
	}
}

// Password guessing from one address: after five wrong ones even the right password
// fails, unchecked, with every event of a wrong one; one line tells the operator; other
// addresses log in; the hold ends after 60 s.
TEST_F(AdminCallTest, GuessingHoldsTheAddressBackWithTheEventsOfAWrongPassword)
{
	// The trace of a held right password is identical to a wrong one's. Only the text differs, and
	// the real password reaches plug-ins and scripts.
	const std::vector<std::string> failed = {"plugin PlayerRconLoginAttempt 0 '" + std::string(kPassword) + "'",
	                                         "script onPlayerRconLoginAttempt '" + std::string(kPassword) + "'",
	                                         "console ADMIN 2 Alice (IP=10.0.0.0) failed to login.",
	                                         "send NotAdmin"};
	// Four wrong guesses stay under the limit. The fifth one starts the hold, and that is the only
	// attempt expected to print the operator line.
	for (int i = 0; i < 4; ++i)
		Call(&Admin, 0, LongText("guess"));
	g_trace.clear();
	Call(&Admin, 0, LongText("guess"));
	EXPECT_EQ(TraceOf("console ADMIN 2 Too many"),
	          (std::vector<std::string>{"console ADMIN 2 Too many wrong admin passwords from [10.0.0.0]: its attempts "
	                                    "are refused for 60 s"}));
	for (int i = 0; i < 3; ++i) {
		g_trace.clear();
		Call(&Admin, 0, LongText(kPassword));
		EXPECT_EQ(g_trace, failed) << "no second line for the same hold";
		EXPECT_FALSE(Alice()->IsAdmin());
	}
	// The hold is keyed by the binary address of player 0.
	EXPECT_TRUE(CPasswordGuard::Get(PasswordKind::Admin)->IsHeld(AddressOf(0).binaryAddress));
	EXPECT_FALSE(CPasswordGuard::Get(PasswordKind::Join)->IsHeld(AddressOf(0).binaryAddress))
		<< "the join password keeps its own count";

	Call(&Admin, 1, LongText(kPassword));
	EXPECT_TRUE(CPlayerPoolManager::Find(1u)->IsAdmin());

	// The manual clock moves exactly the 60 s the hold lasts, which is enough for it to end.
	netkit::AdvanceManualTime(60000);
	Call(&Admin, 0, LongText(kPassword));
	EXPECT_TRUE(Alice()->IsAdmin());
}

// Slot 7 holds no joined player. Every handler returns before tracing, sending or kicking
// anything, even the login with the right password.
TEST_F(AdminCallTest, ASenderWithoutARecordGetsNothing)
{
	Call(&Admin, 7, LongText(kPassword));
	Call(&KickPlayer, 7, {0});
	Call(&SetA, 7, {1, 'x'});
	EXPECT_TRUE(g_trace.empty());
	EXPECT_TRUE(fake.sent.empty());
	EXPECT_NE(CPlayerPoolManager::Find(0u), nullptr);
}

struct AdminCall {
	const char* name;
	void (*handler)(RPCParameters*);
	std::vector<unsigned char> payload;
};

// The BanIPAddress payload is a four-byte length of 7 followed by the seven address characters.
// The Set and SetA payloads are a length byte of 3 followed by the text "1 2".
const AdminCall kAdminCalls[] = {
	{"KickPlayer", &KickPlayer, {1}},
	{"Ban", &Ban, {1}},
	{"BanIPAddress", &BanIPAddress, {7, 0, 0, 0, '1', '.', '2', '.', '3', '.', '4'}},
	{"SetHr", &SetHr, {20}},
	{"SetMin", &SetMin, {45}},
	{"SetWeather", &SetWeather, {2}},
	{"SetTimeRate", &SetTimeRate, {9}},
	{"Set", &Set, {3, '1', ' ', '2'}},
	{"SetA", &SetA, {3, '1', ' ', '2'}},
};

TEST_F(AdminCallTest, EveryCallButTheLoginRefusesANonAdministrator)
{
	for (const AdminCall& c : kAdminCalls) {
		g_trace.clear();
		fake.sent.clear();
		Call(c.handler, 0, c.payload);
		EXPECT_EQ(g_trace, (std::vector<std::string>{"send NotAdmin"})) << c.name;
		// The single byte of NotAdmin is the refused sender's id, which is 0 here.
		EXPECT_EQ(Broadcast("NotAdmin"), (std::vector<unsigned char>{0})) << c.name;
	}
	// None of the refused calls took effect. Bob is still joined, no ban file was written, and
	// weather and time rate keep their start value of 4.
	EXPECT_NE(CPlayerPoolManager::Find(1u), nullptr);
	EXPECT_FALSE(CUtils::FileExists(CBanList::kFile));
	EXPECT_EQ(CConfigLoader::GetWeather(), 4);
	EXPECT_EQ(CConfigLoader::GetTimeRate(), 4);
}

TEST_F(AdminCallTest, ClockWeatherAndRateForAnAdministrator)
{
	MakeAdmin(0);
	// Relayed as received, the server's own clock untouched.
	Call(&SetHr, 0, {30});
	Call(&SetMin, 0, {99});
	EXPECT_EQ(Broadcast("SetHour"), (std::vector<unsigned char>{30}));
	EXPECT_EQ(Broadcast("SetMinute"), (std::vector<unsigned char>{99}));
	EXPECT_EQ(CConfigLoader::GetHour(), 12);
	EXPECT_EQ(CConfigLoader::GetMinute(), 30);

	// Unlike the hour and minute, the weather is stored as well as relayed.
	Call(&SetWeather, 0, {2});
	EXPECT_EQ(Broadcast("SetWeather"), (std::vector<unsigned char>{2}));
	EXPECT_EQ(CConfigLoader::GetWeather(), 2);

	g_trace.clear();
	fake.sent.clear();
	Call(&SetTimeRate, 0, {9});
	EXPECT_EQ(CConfigLoader::GetTimeRate(), 9);
	// The rate change is reported only through the rcon notification.
	EXPECT_EQ(g_trace, (std::vector<std::string>{"rcon UpdateTimeRate 9"}));
	EXPECT_TRUE(fake.sent.empty()) << "game clients get no message of the rate";
}

TEST_F(AdminCallTest, NumberedTextCommandsNeedTheAdministratorFlagBoth)
{
	MakeAdmin(0);
	for (auto handler : {&Set, &SetA}) {
		fake.sent.clear();
		// The payload is relayed byte for byte. Sender 1 is no administrator, so the same call is
		// refused with a NotAdmin that names it.
		Call(handler, 0, {5, '3', ' ', 'a', 'b', 'c'});
		EXPECT_EQ(Broadcast("Set"), (std::vector<unsigned char>{5, '3', ' ', 'a', 'b', 'c'}));
		fake.sent.clear();
		Call(handler, 1, {5, '3', ' ', 'a', 'b', 'c'});
		EXPECT_TRUE(To(0, "Set").empty());
		EXPECT_EQ(Broadcast("NotAdmin"), (std::vector<unsigned char>{1}));
	}
}

TEST_F(AdminCallTest, BanIPAddressTakesOnlyAValidAddress)
{
	MakeAdmin(0);
	// A wildcard address is accepted and written to bans.lst with a trailing newline.
	Call(&BanIPAddress, 0, LongText("10.0.*"));
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.*\n");
	EXPECT_EQ(TraceOf("console"), (std::vector<std::string>{"console ADMIN 2 Alice Banned IP: 10.0.*"}));
	EXPECT_NE(CPlayerPoolManager::Find(1u), nullptr) << "connected players from the address stay";

	g_trace.clear();
	fake.sent.clear();
	for (const auto& payload : {LongText("1.2.3.4\nx"), LongText("1.2.3.4 "), LongText("../bans")})
		Call(&BanIPAddress, 0, payload);
	// A text of valid length that is not a valid address is dropped silently, with no NotAdmin and
	// no trace.
	EXPECT_TRUE(g_trace.empty());
	EXPECT_TRUE(fake.sent.empty());
	// A length outside 1-31 is refused unread.
	Call(&BanIPAddress, 0, LongText(Padded("1.2.3.4", 32)));
	Call(&BanIPAddress, 0, LongText("1.2.3.4", -1));
	Call(&BanIPAddress, 0, LongText(""));
	// Each refused length gets its own NotAdmin, and the ban file keeps only the first ban.
	EXPECT_EQ(g_trace, (std::vector<std::string>{"send NotAdmin", "send NotAdmin", "send NotAdmin"}));
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.*\n");
}

TEST_F(AdminCallTest, KickAndBanOfAFreeIdDoNothing)
{
	MakeAdmin(0);
	// Only ids 0 and 1 are joined. The calls through the handlers and the direct CNetSends calls
	// all return with no message, trace or close.
	Call(&KickPlayer, 0, {9});
	Call(&Ban, 0, {200});
	CNetSends::KickPlayer(49);
	CNetSends::BanPlayer(255);
	EXPECT_TRUE(g_trace.empty());
	EXPECT_TRUE(fake.sent.empty());
}

// steps is the expected trace without console lines; line is the single console line expected.
struct RemovalCase {
	const char* what;
	void (*handler)(RPCParameters*);
	std::vector<std::string> steps;
	const char* line;
};

class RemovalSequenceTest : public AdminCallTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalSequenceTest, RunsInOrderAndClosesTheConnectionAfterTheMessages)
{
	const RemovalCase& c = GetParam();
	MakeAdmin(0);
	CPlayerPool* bob = CPlayerPoolManager::Find(1u);
	// Bob is made the driver of a vehicle and given a client pickup. The removal must then raise
	// the exit-vehicle events, free the driver seat and drop the pickup.
	CVehiclePool* v = AddVehicle();
	v->SetDriver(1);
	bob->SetVehicle(v->GetID());
	bob->SetVehiclePassenger(ENTRY_DRIVER);
	CClientPickupPoolManager::New(1);
	g_trace.clear();

	Call(c.handler, 0, {1});

	// Order: the Kicked or Banned message, the ServerQuit broadcast and the close, then the
	// vehicle exit, then the part events. The part reason is 2 for a kick and 3 for a ban.
	EXPECT_EQ(Steps(), c.steps);
	EXPECT_EQ(TraceOf("console"), (std::vector<std::string>{c.line}));
	EXPECT_EQ(CPlayerPoolManager::Find(1u), nullptr);
	EXPECT_EQ(CClientPickupPoolManager::Count(1), 0u);
	EXPECT_EQ(v->GetDriver(), 255);
	EXPECT_EQ(fake.closed, (std::vector<netkit::PlayerID>{AddressOf(1)}));
	// Game clients hear of a ban with the kick reason.
	EXPECT_EQ(Broadcast("ServerQuit"), (std::vector<unsigned char>{1, PARTREASON_KICKED}));
}

// Each instance is named after its what field, giving "kick" and "ban".
INSTANTIATE_TEST_SUITE_P(
    Admin, RemovalSequenceTest,
    ::testing::Values(
        RemovalCase{"kick",
                    &KickPlayer,
                    {"send Kicked", "send ServerQuit", "close 10.0.0.1", "plugin PlayerExitVehicle 1 1 false",
                     "script onPlayerExitVehicle false", "rcon ExitVehicle 1 1", "rcon Part 1 2",
                     "script onPlayerPart 2", "plugin PlayerPart 1 2"},
                    "console CONNECTION 2 Kicked [Bob] | Index [1]"},
        RemovalCase{"ban",
                    &Ban,
                    {"send Banned", "send ServerQuit", "close 10.0.0.1", "plugin PlayerExitVehicle 1 1 false",
                     "script onPlayerExitVehicle false", "rcon ExitVehicle 1 1", "rcon Part 1 3",
                     "script onPlayerPart 3", "plugin PlayerPart 1 3"},
                    "console CONNECTION 2 Banned [Bob] | IP [10.0.0.1] | Index [1]"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(AdminCallTest, ABanAddsTheAddressLast)
{
	MakeAdmin(0);
	// When the plug-in part event is raised, bans.lst must not exist yet. This proves the address
	// is written after every part event.
	g_onEvent = [](const std::string& e) {
		if (e.rfind("plugin PlayerPart", 0) == 0) {
			EXPECT_FALSE(CUtils::FileExists(CBanList::kFile));
		}
	};
	Call(&Ban, 0, {1});
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.0.1\n");
	// The Banned message carries Bob's id, 1.
	EXPECT_EQ(Broadcast("Banned"), (std::vector<unsigned char>{1}));
}

TEST_F(AdminCallTest, AnAdministratorMayKickItself)
{
	MakeAdmin(0);
	// Alice kicks herself, and is removed and closed like any other player.
	Call(&KickPlayer, 0, {0});
	EXPECT_EQ(CPlayerPoolManager::Find(0u), nullptr);
	EXPECT_EQ(Broadcast("Kicked"), (std::vector<unsigned char>{0}));
	EXPECT_EQ(fake.closed, (std::vector<netkit::PlayerID>{AddressOf(0)}));
}

TEST_F(AdminCallTest, APartHandlerThatRemovesThePlayerEndsTheSequenceButNotTheBan)
{
	MakeAdmin(0);
	// The player is removed inside the script part event. The plug-in part event then never fires,
	// yet bans.lst still gets Bob's address.
	g_onEvent = [](const std::string& e) {
		if (e == "script onPlayerPart 3")
			CPlayerPoolManager::Remove(uint8_t{1});
	};
	Call(&Ban, 0, {1});
	EXPECT_TRUE(TraceOf("plugin PlayerPart").empty());
	EXPECT_EQ(ReadFile(CBanList::kFile), "10.0.0.1\n");
	EXPECT_EQ(CPlayerPoolManager::Find(1u), nullptr);
}

} // namespace
