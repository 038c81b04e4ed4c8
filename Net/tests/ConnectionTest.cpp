// Connection events and the part sequences, the message id past a time stamp, the
// ping refresh and the password rule, at the endpoint's start and at run time.
#include <cstdlib>

#include "GameEndpoint.h"
#include "NetFixture.h"

#include "NetSends.h"

namespace {

class ConnectionTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		// Each sent message is noted in the trace as "send <name>", so the expected sequences show
		// where sends fall among the plugin, script and rcon steps.
		fake.pfnOnSend = [](const SentMessage& m) { Note("send " + m.name); };
	}
	// The trace without console lines.
	static std::vector<std::string> Steps()
	{
		std::vector<std::string> out;
		// rfind at position 0 matches only a prefix: entries starting with "console" are dropped
		// and every other entry keeps its order.
		for (const std::string& e : g_trace)
			if (e.rfind("console", 0) != 0)
				out.push_back(e);
		return out;
	}
};

TEST_F(ConnectionTest, NewConnectionMakesARecordAndPrintsTheLine)
{
	// Connect makes a record for index 3 whose IP and player id follow from the index, with the
	// default nick; the plugin event is traced before the console line.
	CPlayerPool* p = Connect(3);
	ASSERT_NE(p, nullptr);
	EXPECT_STREQ(p->GetIP(), "10.0.0.3");
	EXPECT_EQ(p->GetPlayerID(), AddressOf(3));
	EXPECT_STREQ(p->GetNick(), "Player");
	EXPECT_EQ(g_trace, (std::vector<std::string>{"plugin PlayerConnect 3", "console CONNECTION 2 Incoming [10.0.0.3] | Index [3]"}));

	// Beyond the table: the line, but no record.
	g_trace.clear();
	// Index 50 lies outside the player table: the console line is still printed, but no plugin
	// event follows and Connect returns null.
	EXPECT_EQ(Connect(50), nullptr);
	EXPECT_EQ(g_trace, (std::vector<std::string>{"console CONNECTION 2 Incoming [10.0.0.50] | Index [50]"}));

}

struct PartCase {
	const char* what;
	uint8_t event; // 20, 21, or 0 for the "Quit" call
	std::vector<std::string> steps;
};

class PartSequenceTest : public ConnectionTest, public ::testing::WithParamInterface<PartCase> {};

TEST_P(PartSequenceTest, RunsInItsOwnOrder)
{
	const PartCase& c = GetParam();
	Join(0, "Alice");
	CPlayerPool* p = Join(1, "Bob");
	// Bob drives a vehicle and owns pickups, so his part must take him out of the vehicle and
	// remove his pickups; Alice stays to receive the ServerQuit broadcast.
	CVehiclePool* v = AddVehicle();
	v->SetDriver(1);
	p->SetVehicle(v->GetID());
	p->SetVehiclePassenger(ENTRY_DRIVER);
	CClientPickupPoolManager::New(1);
	// Clearing after setup leaves only the part's own steps to compare.
	g_trace.clear();

	// A nonzero case is fed as that network event; zero calls Quit for player 1 instead, which
	// must give the same steps as event 20.
	if (c.event)
		Event(1, c.event);
	else
		Call(&Quit, 1, {0});

	EXPECT_EQ(Steps(), c.steps);
	// Event 21 prints "Lost" and every other case "Closed"; this console line comes first in the
	// full trace, ahead of the steps Steps() keeps.
	std::string line = std::string("console CONNECTION 2 ") + (c.event == 21 ? "Lost" : "Closed") + " [10.0.0.1] | Index [1]";
	EXPECT_EQ(g_trace.front(), line);
	EXPECT_EQ(CPlayerPoolManager::Find(1u), nullptr);
	EXPECT_EQ(CClientPickupPoolManager::Count(1), 0u);
	// After the part the vehicle has no driver (255) but is still marked as used.
	EXPECT_EQ(v->GetDriver(), 255);
	EXPECT_TRUE(v->GetBeenUsed());
	std::vector<SentMessage> quit = To(0, "ServerQuit");
	ASSERT_EQ(quit.size(), 1u);
	// The ServerQuit bytes are the player index 1, then 0 for a lost connection or 1 for a close
	// or a Quit call.
	EXPECT_EQ(quit[0].bytes, (std::vector<unsigned char>{1, static_cast<unsigned char>(c.event == 21 ? 0 : 1)}));
	EXPECT_TRUE(quit[0].broadcast);
	EXPECT_EQ(quit[0].target, UNASSIGNED_PLAYER_ID);
}

// For a close or a Quit call, the ServerQuit send and the rcon part come before the script and
// plugin part events; the lost case below runs those events first and sends afterwards.
const std::vector<std::string> kClosed = {
	"plugin PlayerExitVehicle 1 1 false", "script onPlayerExitVehicle false", "rcon ExitVehicle 1 1",
	"send ServerQuit", "rcon Part 1 1", "script onPlayerPart 1", "plugin PlayerPart 1 1"};

INSTANTIATE_TEST_SUITE_P(
	Parts, PartSequenceTest,
	::testing::Values(PartCase{"closed", 20, kClosed}, PartCase{"quit", 0, kClosed},
	                  PartCase{"lost", 21,
	                           {"plugin PlayerExitVehicle 1 1 false", "script onPlayerExitVehicle false",
	                            "rcon ExitVehicle 1 1", "script onPlayerPart 0", "plugin PlayerPart 1 0",
	                            "send ServerQuit", "rcon Part 1 0"}}),
	[](const auto& info) { return std::string(info.param.what); });

TEST_F(ConnectionTest, QuitThenCloseIsOnePart)
{
	Join(0, "Alice");
	Call(&Quit, 0, {0});
	// Once Quit has removed the record, a later close and a lost connection on the same index run
	// no second part.
	Event(0, netkit::ID_DISCONNECTION_NOTIFICATION);
	Event(0, netkit::ID_CONNECTION_LOST);
	EXPECT_EQ(TraceOf("script onPlayerPart").size(), 1u);
	EXPECT_EQ(fake.To(AddressOf(1), "ServerQuit").size(), 1u);
}

TEST_F(ConnectionTest, APassengerLeavesTheDriverInPlace)
{
	Join(0, "Driver");
	CPlayerPool* passenger = Join(1, "Rider");
	CVehiclePool* v = AddVehicle();
	v->SetDriver(0);
	passenger->SetVehicle(v->GetID());
	// Seat 3 is not the driver's seat, so the part leaves the vehicle's driver in place and the
	// exit event's last field is true.
	passenger->SetVehiclePassenger(3);
	g_trace.clear();
	Event(1, netkit::ID_DISCONNECTION_NOTIFICATION);
	EXPECT_EQ(v->GetDriver(), 0);
	EXPECT_EQ(TraceOf("plugin PlayerExitVehicle"), (std::vector<std::string>{"plugin PlayerExitVehicle 1 1 true"}));
}

TEST_F(ConnectionTest, APlayerRemovedDuringThePartEventsIsNotRemovedTwice)
{
	Join(0, "Alice");
	Join(1, "Bob");
	// The hook removes Bob's record while the script part event runs; since that event comes
	// before the plugin one, the plugin PlayerPart is skipped and only Alice's record remains.
	g_onEvent = [](const std::string& e) {
		if (e == "script onPlayerPart 1")
			CPlayerPoolManager::Remove(uint8_t{1});
	};
	Event(1, netkit::ID_DISCONNECTION_NOTIFICATION);
	EXPECT_TRUE(TraceOf("plugin PlayerPart").empty());
	EXPECT_EQ(CPlayerPoolManager::Count(), 1);
}

TEST_F(ConnectionTest, PacketIDs)
{
	// A leading 26 is skipped with the four bytes after it and the id is the byte past them; a
	// packet too short to hold that byte, an empty one or a null one gives 255.
	struct Case {
		std::vector<unsigned char> data;
		uint8_t id;
	} cases[] = {
		{{82, 1, 2}, 82},
		{{26, 1, 2, 3, 4, 84}, 84},
		{{26, 1, 2, 3, 4}, 255},
		{{26}, 255},
		{{}, 255},
	};
	for (Case& c : cases) {
		Packet packet;
		// An empty case passes a null data pointer with zero length.
		packet.data = c.data.empty() ? nullptr : c.data.data();
		packet.length = static_cast<unsigned>(c.data.size());
		packet.bitSize = packet.length * 8;
		EXPECT_EQ(CNet::GetPacketID(&packet), c.id);
	}
	EXPECT_EQ(CNet::GetPacketID(nullptr), 255);
}

TEST_F(ConnectionTest, PingsRefreshAtTheFirstTurnThenOncePerSecond)
{
	Connect(0);
	// The first Listen refreshes pings at once and stores 42; 999 ms later the new ping 7 is not
	// yet taken, and at 1000 ms it is.
	fake.iPing = 42;
	CNet::Listen();
	EXPECT_EQ(CPlayerPoolManager::Find(0u)->GetPing(), 42);
	fake.iPing = 7;
	netkit::AdvanceManualTime(999);
	CNet::Listen();
	EXPECT_EQ(CPlayerPoolManager::Find(0u)->GetPing(), 42);
	netkit::AdvanceManualTime(1);
	CNet::Listen();
	EXPECT_EQ(CPlayerPoolManager::Find(0u)->GetPing(), 7);
}

TEST_F(ConnectionTest, NothingIsSentWithoutAnEndpoint)
{
	Join(0, "Alice");
	// With the endpoint set to null, no send path puts anything out: not a part, a weather change
	// or an on-foot relay.
	CNet::SetInterface(nullptr);
	fake.sent.clear();
	CNetSends::PlayerPart(0, 1);
	CNetSends::SetWeather(3);
	SendOnFoot(0, OnFoot(1, 2));
	EXPECT_TRUE(fake.sent.empty());
}

TEST_F(ConnectionTest, PasswordAtRunTimeFollowsTheSameRule)
{
	struct Case {
		const char* password;
		bool set;
	} cases[] = {{"secret", true}, {"none", false}, {"None", true}, {"", false}, {"x", true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.password);
		EXPECT_TRUE(CNet::SetPassword(c.password));
		EXPECT_EQ(fake.password, c.set ? std::optional<std::string>(c.password) : std::nullopt);
		EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], c.set ? 1 : 0);
		EXPECT_STREQ(CConfigLoader::GetPassword(), c.set ? c.password : "none");
	}
	// Too long for the field, or no text: nothing changes.
	EXPECT_FALSE(CNet::SetPassword(std::string(32, 'p').c_str()));
	EXPECT_FALSE(CNet::SetPassword(nullptr));
	EXPECT_EQ(fake.password, "x");
	EXPECT_STREQ(CConfigLoader::GetPassword(), "x");
	// With the endpoint down only the advertised flag follows.
	CNet::SetInterface(nullptr);
	// "later" raises the flag to 1 while the endpoint keeps "x"; "none" then lowers it again.
	CNet::SetPassword("later");
	EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], 1);
	EXPECT_EQ(fake.password, "x");
	CNet::SetPassword("none");
	EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], 0);
}

// The real endpoint on a free loopback port. Its start starts the announcer, with
// Announce on: the listing hosts are this machine's discard port.
class EndpointStartTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		setenv("GS_MASTER_LIST_HOST", "127.0.0.1:9", 1);
		setenv("GS_LISTING_REPORT_HOST", "127.0.0.1:9", 1);
	}
	void TearDown() override
	{
		// Stop runs first, so a case that failed partway still leaves no endpoint running before
		// the config is reset.
		CNet::Stop();
		CConfigLoader::ResetToStartValues();
		unsetenv("GS_MASTER_LIST_HOST");
		unsetenv("GS_LISTING_REPORT_HOST");
	}
};

TEST_F(EndpointStartTest, PasswordNoneOrEmptyMeansNoneAnythingElseIsThePassword)
{
	struct Case {
		const char* password;
		bool set;
	} cases[] = {{"none", false}, {"None", true}, {"", false}, {"secret", true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.password);
		// Port 0 lets the system pick a free port, which GetPort then reports as nonzero.
		CConfigLoader::SetListenPort(0);
		CConfigLoader::SetListenIP("127.0.0.1");
		CConfigLoader::SetPassword(c.password);
		// The flag is cleared before each Start, so the check shows that Start itself sets it from
		// the configured password.
		pServerInfo[SERVER_INFO_PASSWORD] = 0;
		ASSERT_TRUE(CNet::Start());
		EXPECT_NE(CNet::GetPort(), 0);
		EXPECT_EQ(CGameEndpoint::Get()->HasPassword(), c.set);
		EXPECT_EQ(pServerInfo[SERVER_INFO_PASSWORD], c.set ? 1 : 0);
		CNet::Stop();
		// Stop clears the endpoint, so the next case starts a fresh one.
		EXPECT_EQ(CGameEndpoint::Get(), nullptr);
	}
}

} // namespace

// A client back from the same address before its old connection timed out has a
// connection (and record) of its own; events on one never reach the other's record.
TEST_F(ConnectionTest, TwoConnectionsFromOneAddressKeepTheirOwnRecords)
{
	Join(0, "Alice");
	// feed builds a one-byte packet with Alice's address but the given connection index, as a
	// second connection from her address would send.
	auto feed = [](uint8_t index, unsigned char id) {
		unsigned char data[1] = {id};
		Packet packet;
		packet.data = data;
		packet.length = 1;
		packet.bitSize = 8;
		packet.playerId = AddressOf(0);
		packet.playerIndex = index;
		CNet::HandlePacket(&packet);
	};
	feed(1, netkit::ID_NEW_INCOMING_CONNECTION);
	ASSERT_NE(CPlayerPoolManager::Find(1u), nullptr);
	feed(1, netkit::ID_DISCONNECTION_NOTIFICATION);
	EXPECT_EQ(CPlayerPoolManager::Find(1u), nullptr);
	ASSERT_NE(CPlayerPoolManager::Find(0u), nullptr);
	EXPECT_STREQ(CPlayerPoolManager::Find(0u)->GetNick(), "Alice");
}

// A message that names a connection index whose record holds another address is nobody's:
// it is not taken as that player's.
TEST_F(ConnectionTest, MessageFromAnotherAddressOnAPlayersIndexIsDropped)
{
	Join(0, "Alice");
	Join(1, "Bob");
	fake.sent.clear();
	std::vector<unsigned char> data = Bytes(bot::EncodePlayerSync(OnFoot(1, 2)));
	Packet packet;
	packet.data = data.data();
	packet.length = static_cast<unsigned>(data.size());
	packet.bitSize = packet.length * 8;
	// The report names index 0, Alice's, but comes from the address of index 7, so Bob gets no
	// relay.
	packet.playerId = AddressOf(7);
	packet.playerIndex = 0;
	CNet::HandlePacket(&packet);
	EXPECT_TRUE(RelaysTo(1).empty());
	// The same report from Alice's own address is hers.
	SendOnFoot(0, OnFoot(1, 2));
	EXPECT_FALSE(RelaysTo(1).empty());
}
