// Entering and leaving vehicles, picking up pickups, weapon shops, and the
// removal senders, through the in-memory endpoint.
#include <functional>

#include "GameplayFixture.h"
#include "Seats.h"
#include "WorldChanges.h"

namespace {

using Strings = std::vector<std::string>;
using Ids = std::vector<int>;

// An empty subclass of the gameplay fixture, so these tests share its players, vehicles, clock and
// in-memory endpoint under their own suite name.
class WorldCallsTest : public GameplayTest {};

TEST_F(WorldCallsTest, EnteringAsDriverAndAsPassenger)
{
	CPlayerPool* a = Player(0, "Alice");
	Player(1, "Bob");
	CVehiclePool* v = AddVehicle(150);
	v->SetHealth(700.0f);
	netkit::SetManualTime(kStart + 10);

	// The entry call carries the vehicle id and the entry kind. For an entry call the remote
	// console notice comes first, then the script event, then the plug-in callback, and the relay
	// goes out last.
	Call(&EnterVehicle, 0, Fields(v->GetID(), uint8_t{ENTRY_DRIVER}));
	EXPECT_EQ(g_trace, (Strings{"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false",
	                            "plugin PlayerEnterVehicle 0 1 false", "send EnterVehicle"}));
	EXPECT_EQ(a->GetVehicle(), 1);
	EXPECT_EQ(a->GetVehiclePassenger(), ENTRY_DRIVER);
	EXPECT_EQ(a->GetEnterVehicleTime(), kStart + 10);
	EXPECT_EQ(v->GetDriver(), 0);
	EXPECT_EQ(v->GetLastUsedTime(), kStart + 10);
	EXPECT_TRUE(v->GetBeenUsed());
	// The relay reaches Bob only; the entering player is not told of its own entry. Its bytes are
	// the player id, the vehicle id and the entry kind, here 0, 1 and ENTRY_DRIVER.
	EXPECT_EQ(Reached("EnterVehicle"), (Ids{1}));
	EXPECT_EQ(To(1, "EnterVehicle")[0].bytes, (std::vector<unsigned char>{0, 1, ENTRY_DRIVER}));

	// Bob as passenger: the driver stays.
	Forget();
	// Entry kind 3 is a passenger entry: the script event's last word turns to true and vehicle
	// 1's driver slot keeps Alice (0).
	Call(&EnterVehicle, 1, Fields(v->GetID(), uint8_t{3}));
	EXPECT_EQ(TraceOf("script"), (Strings{"script onPlayerEnterVehicle p1 v1 true"}));
	EXPECT_EQ(v->GetDriver(), 0);
	EXPECT_EQ(To(0, "EnterVehicle")[0].bytes, (std::vector<unsigned char>{1, 1, 3}));
}

// A locked vehicle and an unknown id behave alike: nothing is raised or stored, Alice hears
// nothing, yet Bob still gets a relay.
TEST_F(WorldCallsTest, ALockedOrMissingVehicleRefusesTheEntryButTheOthersHearOfIt)
{
	CPlayerPool* a = Player(0, "Alice");
	Player(1, "Bob");
	CVehiclePool* v = AddVehicle();
	v->SetLocked(true);
	// Giving Alice a stored entry of 7 shows what the refused relay carries: Bob's bytes end in 7,
	// not in the ENTRY_DRIVER that was asked for.
	a->SetVehiclePassenger(7); // from an earlier entry
	// Vehicle 99 does not exist, so the second pass covers the missing-vehicle case with the same
	// expectations as the locked one.
	for (uint8_t vehicle : {v->GetID(), uint8_t{99}}) {
		Forget();
		Call(&EnterVehicle, 0, Fields(vehicle, uint8_t{ENTRY_DRIVER}));
		EXPECT_TRUE(Events().empty());
		EXPECT_EQ(a->GetVehicle(), -1);
		// 255 in the driver slot is what every vehicle here shows with nobody at the wheel.
		EXPECT_EQ(v->GetDriver(), 255);
		EXPECT_FALSE(v->GetBeenUsed());
		EXPECT_EQ(To(1, "EnterVehicle")[0].bytes, (std::vector<unsigned char>{0, vehicle, 7}));
		EXPECT_TRUE(To(0, "EnterVehicle").empty());
	}

	// Withheld sync: the entry stands on the server, nobody hears of it.
	v->SetLocked(false);
	// With her sync blocked, Alice's entry and exit still change the driver slot on the server,
	// but the endpoint records no send for either.
	a->SetSyncBlocked(true);
	Forget();
	Call(&EnterVehicle, 0, Fields(v->GetID(), uint8_t{ENTRY_DRIVER}));
	EXPECT_EQ(v->GetDriver(), 0);
	EXPECT_TRUE(fake.sent.empty());
	Call(&ExitVehicle, 0, Fields(uint8_t{1}));
	EXPECT_EQ(v->GetDriver(), 255);
	EXPECT_TRUE(fake.sent.empty());
}

TEST_F(WorldCallsTest, TakingAnotherVehicleGivesUpTheFirstDriversSeat)
{
	CPlayerPool* a = Player(0, "Alice");
	Player(1, "Bob");
	CVehiclePool* first = AddVehicle();
	CVehiclePool* second = AddVehicle();
	CVehiclePool* third = AddVehicle();
	// Each driver entry first frees the driver slot of the vehicle Alice already drives, so after
	// the second call vehicle 1 shows 255 and vehicle 2 shows 0.
	Call(&EnterVehicle, 0, Fields(first->GetID(), uint8_t{ENTRY_DRIVER}));
	Call(&EnterVehicle, 0, Fields(second->GetID(), uint8_t{ENTRY_DRIVER}));
	EXPECT_EQ(first->GetDriver(), 255);
	EXPECT_EQ(second->GetDriver(), 0);

	// The put-in also frees the slot Alice holds in the second vehicle before seating her in the
	// third.
	CNetSends::PutPlayerInVehicle(0, third->GetID());
	EXPECT_EQ(second->GetDriver(), 255);
	EXPECT_EQ(third->GetDriver(), 0);
	EXPECT_EQ(a->GetVehicle(), third->GetID());

	// Entering as passenger also leaves the seat; someone else's seat stays.
	second->SetDriver(1);
	// A passenger entry frees Alice's driver slot in the third vehicle, but it leaves the second
	// vehicle's slot, which names Bob, untouched. The driver entry into the first vehicle that
	// follows frees nothing of Bob's either.
	Call(&EnterVehicle, 0, Fields(second->GetID(), uint8_t{2}));
	EXPECT_EQ(third->GetDriver(), 255);
	EXPECT_EQ(second->GetDriver(), 1);
	Call(&EnterVehicle, 0, Fields(first->GetID(), uint8_t{ENTRY_DRIVER}));
	EXPECT_EQ(second->GetDriver(), 1);
}

TEST_F(WorldCallsTest, PutPlayerInVehicleSeatsRaisesAndTellsEveryPlayer)
{
	CPlayerPool* a = Player(0, "Alice");
	Player(1, "Bob");
	CVehiclePool* v = AddVehicle(140);
	v->SetLocked(true);
	// Here only the vehicle's driver slot names Bob, while Bob's own seat fields stay unset; when
	// Bob enters through the call, as in NoPathTakesTheSeatOfAConnectedDriver, the put-in is
	// refused.
	v->SetDriver(1); // neither the lock nor a driver stops it
	netkit::SetManualTime(kStart + 5);
	CNetSends::PutPlayerInVehicle(0, v->GetID());
	// The put-in raises the same three steps in the same order as the entry call, but it ends in a
	// "Set" send rather than an EnterVehicle relay.
	EXPECT_EQ(g_trace, (Strings{"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false",
	                            "plugin PlayerEnterVehicle 0 1 false", "send Set"}));
	// Unlike the entry call's relay, the put-in's text reaches every player, Alice included, with
	// the same line.
	EXPECT_EQ(Texts(1), (Strings{"9 0 1"}));
	EXPECT_EQ(Texts(0), (Strings{"9 0 1"}));
	EXPECT_EQ(a->GetVehiclePassenger(), ENTRY_DRIVER);
	EXPECT_EQ(a->GetEnterVehicleTime(), kStart + 5);
	EXPECT_EQ(v->GetDriver(), 0);
	EXPECT_EQ(v->GetLastUsedTime(), kStart + 5);

	// A script that deletes the vehicle meanwhile: no further event, nothing sent.
	Forget();
	// The hook removes vehicle 2, the second vehicle added, during its script enter event. Alice
	// first leaves vehicle 1 with its three exit steps; then the entry into 2 stops after the
	// script event, with no plug-in callback and no send. The exit raises its plug-in callback
	// before its script event, the reverse of an entry.
	g_onEvent = [](const std::string& e) {
		// rfind with position 0 is a starts-with test: it matches only a prefix of e.
		if (e.rfind("script onPlayerEnterVehicle", 0) == 0)
			CVehiclePoolManager::Remove(uint8_t{2});
	};
	CNetSends::PutPlayerInVehicle(0, AddVehicle()->GetID());
	EXPECT_EQ(Events(), (Strings{"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false",
	                             "script onPlayerExitVehicle p0 v1 false", "rcon EnterVehicle 0 2",
	                             "script onPlayerEnterVehicle p0 v2 false"}));
	EXPECT_TRUE(fake.sent.empty());
}

TEST_F(WorldCallsTest, NoPathTakesTheSeatOfAConnectedDriver)
{
	CPlayerPool* a = Player(0, "Alice");
	Player(1, "Bob");
	CVehiclePool* v = AddVehicle();
	Call(&EnterVehicle, 1, Fields(v->GetID(), uint8_t{ENTRY_DRIVER}));
	// A 57-byte driver report, all zeros except the packet id in byte 0 and the vehicle id in byte
	// 1, which claims vehicle 1's driver seat while Bob holds it.
	std::vector<unsigned char> driverReport(57, 0);
	driverReport[0] = ID_VEHICLE_SYNC;
	driverReport[1] = v->GetID();
	// Each path gets a name for SCOPED_TRACE so that a failure says which path took the seat.
	struct Path {
		const char* name;
		std::function<void()> take;
	} paths[] = {
		{"EnterVehicle", [&] { Call(&EnterVehicle, 0, Fields(v->GetID(), uint8_t{ENTRY_DRIVER})); }},
		{"PutPlayerInVehicle", [&] { EXPECT_FALSE(CNetSends::PutPlayerInVehicle(0, v->GetID())); }},
		{"driver report", [&] { Raw(0, driverReport); }},
	};
	for (const Path& path : paths) {
		SCOPED_TRACE(path.name);
		Forget();
		path.take();
		// No path may raise anything, send anything, or touch Alice's seat fields or Bob's driver
		// slot while Bob is connected and driving.
		EXPECT_TRUE(Events().empty());
		EXPECT_TRUE(fake.sent.empty());
		EXPECT_EQ(a->GetVehicle(), -1);
		// 0 is the untouched entry kind of a player who never got in.
		EXPECT_EQ(a->GetVehiclePassenger(), 0);
		EXPECT_EQ(v->GetDriver(), 1);
	}

	// A passenger still gets in; once Bob has left the seat, it is free for anybody.
	Call(&EnterVehicle, 0, Fields(v->GetID(), uint8_t{3}));
	EXPECT_EQ(a->GetVehicle(), v->GetID());
	EXPECT_EQ(v->GetDriver(), 1);
	Call(&ExitVehicle, 1, Fields(uint8_t{0}));
	Call(&EnterVehicle, 0, Fields(v->GetID(), uint8_t{ENTRY_DRIVER}));
	EXPECT_EQ(v->GetDriver(), 0);
}

TEST_F(WorldCallsTest, Exits)
{
	CPlayerPool* a = Player(0, "Alice");
	CPlayerPool* b = Player(1, "Bob");
	CVehiclePool* v = AddVehicle(160);
	Call(&EnterVehicle, 0, Fields(v->GetID(), uint8_t{ENTRY_DRIVER}));
	Call(&EnterVehicle, 1, Fields(v->GetID(), uint8_t{4}));
	// The clock moves to kStart + 50 so the driver's exit stamp can be told apart from the entry
	// time.
	netkit::SetManualTime(kStart + 50);

	// The passenger: events, no notice, the driver and the stamps stay.
	v->SetBeenUsed(false);
	Forget();
	Call(&ExitVehicle, 1, Fields(uint8_t{9}));
	// A passenger exit raises no remote console notice: only the plug-in callback, the script
	// event (with true), and the relay.
	EXPECT_EQ(g_trace, (Strings{"plugin PlayerExitVehicle 1 1 true", "script onPlayerExitVehicle p1 v1 true",
	                            "send ExitVehicle"}));
	EXPECT_EQ(v->GetDriver(), 0);
	EXPECT_FALSE(v->GetBeenUsed());
	EXPECT_EQ(b->GetVehicle(), -1);
	EXPECT_EQ(b->GetVehiclePassenger(), 0);
	// Seat 255 is the cleared seat field after an exit.
	EXPECT_EQ(b->GetVehicleSeat(), 255u);
	// Bytes to Alice: Bob's id (1) and the byte from Bob's exit call (9), passed on unchanged.
	EXPECT_EQ(To(0, "ExitVehicle")[0].bytes, (std::vector<unsigned char>{1, 9}));

	// The driver.
	Forget();
	Call(&ExitVehicle, 0, Fields(uint8_t{2}));
	// The driver's exit raises the remote console notice first, stamps the last-used time with the
	// current clock (kStart + 50), sets the used flag and frees the driver slot.
	EXPECT_EQ(g_trace, (Strings{"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false",
	                            "script onPlayerExitVehicle p0 v1 false", "send ExitVehicle"}));
	EXPECT_EQ(v->GetDriver(), 255);
	EXPECT_EQ(v->GetLastUsedTime(), kStart + 50);
	EXPECT_TRUE(v->GetBeenUsed());
	EXPECT_EQ(a->GetVehicle(), -1);

	// On foot: only the relay.
	Forget();
	// An exit call from a player already on foot raises nothing but is still relayed, to Bob only.
	Call(&ExitVehicle, 0, Fields(uint8_t{2}));
	EXPECT_EQ(g_trace, (Strings{"send ExitVehicle"}));
	EXPECT_EQ(Reached("ExitVehicle"), (Ids{1}));
}

// ---------------------------------------------------------------- seat changes

// Alice's seat fields and vehicle 1's driver slot and been-used flag, as a line.
std::string Seats(const std::string& when)
{
	// Both records are looked up by id on each call, so the line reflects any removal a script or
	// plug-in made in the middle of a step.
	const CPlayerPool* a = CPlayerPoolManager::Find(0u);
	const CVehiclePool* v = CVehiclePoolManager::Find(1u);
	std::string line = when;
	// With vehicle 1 gone the line reads "no vehicle", and with Alice gone her part is left off
	// entirely; for example, a removed Alice with Alice driving gives "after driver 0 used 1".
	line += v ? " driver " + std::to_string(v->GetDriver()) + " used " + (v->GetBeenUsed() ? "1" : "0") : " no vehicle";
	if (a)
		line += " vehicle " + std::to_string(a->GetVehicle()) + " entry " + std::to_string(a->GetVehiclePassenger()) +
		        " seat " + std::to_string(a->GetVehicleSeat());
	return line;
}

bool IsSeatStep(const std::string& e)
{
	// These six prefixes are the remote console notices, plug-in callbacks and script events of an
	// entry or exit, the steps whose order the seat tests check.
	for (const char* prefix : {"rcon EnterVehicle", "rcon ExitVehicle", "plugin PlayerEnterVehicle",
	                           "plugin PlayerExitVehicle", "script onPlayerEnterVehicle", "script onPlayerExitVehicle"})
		if (e.rfind(prefix, 0) == 0)
			return true;
	return false;
}

// The seat steps, the records' lines and the sends of the trace, in order (a relay,
// which has no name, as "send raw").
Strings SeatTrace()
{
	// A relay is traced as "send " with an empty name, so that exact entry is renamed to "send
	// raw"; other entries are kept only when they are seat steps, "seen" and "after" lines, or
	// named sends.
	Strings out;
	for (const std::string& e : g_trace)
		if (e == "send ")
			out.push_back("send raw");
		else if (IsSeatStep(e) || e.rfind("seen", 0) == 0 || e.rfind("after", 0) == 0 || e.rfind("send", 0) == 0)
			out.push_back(e);
	return out;
}

// Where Alice (0) starts: on foot, or in vehicle 1 with an entry kind; Bob (1) may drive it.
struct SeatStart {
	bool aliceInside;
	uint8_t aliceEntry;
	bool bobDrives;
};
// RIDING is the only start in which Alice sits as a passenger (entry 3) while Bob drives;
// ON_FOOT_BOB_DRIVES serves the passenger entry call, which needs a driver already present.
constexpr SeatStart ON_FOOT{false, 0, false};
constexpr SeatStart ON_FOOT_BOB_DRIVES{false, 0, true};
constexpr SeatStart DRIVING{true, ENTRY_DRIVER, false};
constexpr SeatStart RIDING{true, 3, true};

// run takes the base fixture; the paths that call the fixture's helpers cast it to SeatChangeTest,
// which holds for every test that runs them.
struct SeatPath {
	const char* what;
	SeatStart start;
	void (*run)(WorldCallsTest&);
};

class SeatChangeTest : public WorldCallsTest {
public:
	// Start writes the seat fields directly, not through the handlers, so the trace holds no seat
	// steps until the path runs. A driver gets seat 0 and a passenger seat 1; only a driver start
	// fills the vehicle's driver slot.
	void Start(const SeatStart& start)
	{
		CPlayerPool* a = Player(0, "Alice");
		CPlayerPool* b = Player(1, "Bob");
		CVehiclePool* v = AddVehicle();
		if (start.bobDrives) {
			b->SetVehicle(v->GetID());
			b->SetVehiclePassenger(ENTRY_DRIVER);
			b->SetVehicleSeat(0);
			v->SetDriver(1);
		}
		if (start.aliceInside) {
			a->SetVehicle(v->GetID());
			a->SetVehiclePassenger(start.aliceEntry);
			a->SetVehicleSeat(start.aliceEntry == ENTRY_DRIVER ? 0 : 1);
			a->SetEnterVehicleTime(kStart);
			if (start.aliceEntry == ENTRY_DRIVER)
				v->SetDriver(0);
		}
		// Past the on-foot report's five seconds.
		netkit::SetManualTime(kStart + 5000);
		// Forget clears the trace and the endpoint's record of sends, so each case checks only
		// what its path produces.
		Forget();
	}
	// An in-car report for vehicle 1, which claims the driver seat.
	void DriverReport() { SendInCar(0, 1, InCar(5, 5)); }
	void OnFootReport() { SendOnFoot(0, OnFoot(0, 0)); }
	// Both the entry and exit helpers always name vehicle 1; the exit's byte 7 is relayed as it
	// stands.
	void Enter(uint8_t entry) { Call(&EnterVehicle, 0, Fields(uint8_t{1}, entry)); }
	void Exit() { Call(&ExitVehicle, 0, Fields(uint8_t{7})); }
};

const SeatPath kDriverReport{"driver report", ON_FOOT, [](WorldCallsTest& t) { static_cast<SeatChangeTest&>(t).DriverReport(); }};
const SeatPath kEnterAsDriver{"entry call as driver", ON_FOOT,
                              [](WorldCallsTest& t) { static_cast<SeatChangeTest&>(t).Enter(ENTRY_DRIVER); }};
const SeatPath kEnterAsPassenger{"entry call as passenger", ON_FOOT_BOB_DRIVES,
                                 [](WorldCallsTest& t) { static_cast<SeatChangeTest&>(t).Enter(3); }};
// The put-in and the leave paths drive the server functions directly and do not need the fixture.
const SeatPath kPutIn{"put in", ON_FOOT, [](WorldCallsTest&) { CNetSends::PutPlayerInVehicle(0, 1); }};
const SeatPath kDriverOnFoot{"on-foot report of the driver", DRIVING,
                             [](WorldCallsTest& t) { static_cast<SeatChangeTest&>(t).OnFootReport(); }};
const SeatPath kPassengerOnFoot{"on-foot report of a passenger", RIDING,
                                [](WorldCallsTest& t) { static_cast<SeatChangeTest&>(t).OnFootReport(); }};
const SeatPath kDriverExits{"exit call of the driver", DRIVING, [](WorldCallsTest& t) { static_cast<SeatChangeTest&>(t).Exit(); }};
const SeatPath kPassengerExits{"exit call of a passenger", RIDING,
                               [](WorldCallsTest& t) { static_cast<SeatChangeTest&>(t).Exit(); }};
const SeatPath kDriverLeaves{"the driver leaves the server", DRIVING,
                             [](WorldCallsTest&) { RemoveFromVehicle(CPlayerPoolManager::Find(0u)); }};
const SeatPath kPassengerLeaves{"a passenger leaves the server", RIDING,
                                [](WorldCallsTest&) { RemoveFromVehicle(CPlayerPoolManager::Find(0u)); }};

// Each path's stores fall between its notice, callback and event where its order puts them:
// every step sees the records as the steps before it left them.
TEST_F(SeatChangeTest, EachPathStoresAndRaisesInItsOrder)
{
	struct Case {
		const SeatPath& path;
		Strings steps;
	} cases[] = {
		{kDriverReport,
		 {"rcon EnterVehicle 0 1", "seen driver 0 used 1 vehicle 1 entry 18 seat 255", "plugin PlayerEnterVehicle 0 1 false",
		  "seen driver 0 used 1 vehicle 1 entry 18 seat 255", "script onPlayerEnterVehicle p0 v1 false",
		  "seen driver 0 used 1 vehicle 1 entry 18 seat 255", "send raw", "after driver 0 used 1 vehicle 1 entry 18 seat 0"}},
		{kEnterAsDriver,
		 {"rcon EnterVehicle 0 1", "seen driver 0 used 0 vehicle 1 entry 18 seat 255", "script onPlayerEnterVehicle p0 v1 false",
		  "seen driver 0 used 0 vehicle 1 entry 18 seat 255", "plugin PlayerEnterVehicle 0 1 false",
		  "seen driver 0 used 0 vehicle 1 entry 18 seat 255", "send EnterVehicle",
		  "after driver 0 used 1 vehicle 1 entry 18 seat 255"}},
		{kEnterAsPassenger,
		 {"rcon EnterVehicle 0 1", "seen driver 1 used 0 vehicle 1 entry 3 seat 255", "script onPlayerEnterVehicle p0 v1 true",
		  "seen driver 1 used 0 vehicle 1 entry 3 seat 255", "plugin PlayerEnterVehicle 0 1 true",
		  "seen driver 1 used 0 vehicle 1 entry 3 seat 255", "send EnterVehicle",
		  "after driver 1 used 1 vehicle 1 entry 3 seat 255"}},
		{kPutIn,
		 {"rcon EnterVehicle 0 1", "seen driver 255 used 0 vehicle 1 entry 18 seat 255",
		  "script onPlayerEnterVehicle p0 v1 false", "seen driver 255 used 0 vehicle 1 entry 18 seat 255",
		  "plugin PlayerEnterVehicle 0 1 false", "seen driver 255 used 0 vehicle 1 entry 18 seat 255", "send Set",
		  "after driver 0 used 1 vehicle 1 entry 18 seat 255"}},
		{kDriverOnFoot,
		 {"rcon ExitVehicle 0 1", "seen driver 255 used 1 vehicle -1 entry 0 seat 255", "plugin PlayerExitVehicle 0 1 false",
		  "seen driver 255 used 1 vehicle -1 entry 0 seat 255", "script onPlayerExitVehicle p0 v1 false",
		  "seen driver 255 used 1 vehicle -1 entry 0 seat 255", "send raw",
		  "after driver 255 used 1 vehicle -1 entry 0 seat 255"}},
		{kPassengerOnFoot,
		 {"plugin PlayerExitVehicle 0 1 true", "seen driver 1 used 0 vehicle -1 entry 0 seat 255",
		  "script onPlayerExitVehicle p0 v1 true", "seen driver 1 used 0 vehicle -1 entry 0 seat 255", "send raw",
		  "after driver 1 used 0 vehicle -1 entry 0 seat 255"}},
		{kDriverExits,
		 {"rcon ExitVehicle 0 1", "seen driver 255 used 1 vehicle -1 entry 0 seat 255", "plugin PlayerExitVehicle 0 1 false",
		  "seen driver 255 used 1 vehicle -1 entry 0 seat 255", "script onPlayerExitVehicle p0 v1 false",
		  "seen driver 255 used 1 vehicle -1 entry 0 seat 255", "send ExitVehicle",
		  "after driver 255 used 1 vehicle -1 entry 0 seat 255"}},
		{kPassengerExits,
		 {"plugin PlayerExitVehicle 0 1 true", "seen driver 1 used 0 vehicle -1 entry 0 seat 255",
		  "script onPlayerExitVehicle p0 v1 true", "seen driver 1 used 0 vehicle -1 entry 0 seat 255", "send ExitVehicle",
		  "after driver 1 used 0 vehicle -1 entry 0 seat 255"}},
		{kDriverLeaves,
		 {"plugin PlayerExitVehicle 0 1 false", "seen driver 255 used 1 vehicle -1 entry 18 seat 255",
		  "script onPlayerExitVehicle p0 v1 false", "seen driver 255 used 1 vehicle -1 entry 18 seat 255",
		  "rcon ExitVehicle 0 1", "seen driver 255 used 1 vehicle -1 entry 18 seat 255",
		  "after driver 255 used 1 vehicle -1 entry 18 seat 255"}},
		{kPassengerLeaves,
		 {"plugin PlayerExitVehicle 0 1 true", "seen driver 1 used 1 vehicle -1 entry 3 seat 255",
		  "script onPlayerExitVehicle p0 v1 true", "seen driver 1 used 1 vehicle -1 entry 3 seat 255",
		  "rcon ExitVehicle 0 1", "seen driver 1 used 1 vehicle -1 entry 3 seat 255",
		  "after driver 1 used 1 vehicle -1 entry 3 seat 255"}},
	};
	// Each case starts from a fresh world. The hook notes Alice's and vehicle 1's fields at every
	// seat step, so the "seen" lines show what each step finds stored. For the driver report,
	// driver 0, used 1 and entry 18 are all stored before the first step, but seat stays 255 until
	// after the relay, when it reads 0; for an entry call, used stays 0 through every step and is
	// 1 only afterwards.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path.what);
		Start(c.path.start);
		// The leave paths raise the plug-in callback, then the script event, then the remote
		// console notice last, and send nothing; the entry kind they leave behind (18 or 3) stays
		// stored, unlike after an exit call or on-foot report, where it drops to 0.
		g_onEvent = [](const std::string& e) {
			if (IsSeatStep(e))
				Note(Seats("seen"));
		};
		c.path.run(*this);
		// The hook is cleared before the final note, so "after" is noted exactly once and the next
		// case starts without the hook.
		g_onEvent = nullptr;
		Note(Seats("after"));
		EXPECT_EQ(SeatTrace(), c.steps);
		// ResetWorld clears players and vehicles, so the next Start can create Alice, Bob and
		// vehicle 1 with the same ids.
		ResetWorld();
	}
}

// A script or plug-in that removes the player or the vehicle in a seat step: the player's
// removal ends the path there; the vehicle's skips the steps that need it, and a report's own
// steps still follow, but an entry call's relay does not: the entry no longer holds.
TEST_F(SeatChangeTest, ARecordRemovedInAStepEndsWhatNeedsIt)
{
	struct Case {
		const SeatPath& path;
		const char* at;
		bool removeVehicle;
		Strings steps;
	} cases[] = {
		{kDriverReport, "plugin PlayerEnterVehicle", true,
		 {"rcon EnterVehicle 0 1", "plugin PlayerEnterVehicle 0 1 false", "after no vehicle vehicle 1 entry 18 seat 255"}},
		{kDriverReport, "script onPlayerEnterVehicle", false,
		 {"rcon EnterVehicle 0 1", "plugin PlayerEnterVehicle 0 1 false", "script onPlayerEnterVehicle p0 v1 false",
		  "after driver 0 used 1"}},
		{kEnterAsDriver, "script onPlayerEnterVehicle", true,
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false",
		  "after no vehicle vehicle 1 entry 18 seat 255"}},
		{kEnterAsDriver, "plugin PlayerEnterVehicle", true,
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false", "plugin PlayerEnterVehicle 0 1 false",
		  "after no vehicle vehicle 1 entry 18 seat 255"}},
		{kEnterAsDriver, "script onPlayerEnterVehicle", false,
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false", "after driver 0 used 0"}},
		{kPutIn, "plugin PlayerEnterVehicle", true,
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false", "plugin PlayerEnterVehicle 0 1 false",
		  "after no vehicle vehicle 1 entry 18 seat 255"}},
		{kPutIn, "script onPlayerEnterVehicle", false,
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false", "after driver 255 used 0"}},
		{kDriverOnFoot, "plugin PlayerExitVehicle", true,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "send raw",
		  "after no vehicle vehicle -1 entry 0 seat 255"}},
		{kDriverOnFoot, "script onPlayerExitVehicle", true,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "script onPlayerExitVehicle p0 v1 false", "send raw",
		  "after no vehicle vehicle -1 entry 0 seat 255"}},
		{kDriverOnFoot, "plugin PlayerExitVehicle", false,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "after driver 255 used 1"}},
		{kDriverExits, "plugin PlayerExitVehicle", true,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "send ExitVehicle",
		  "after no vehicle vehicle -1 entry 0 seat 255"}},
		{kDriverExits, "script onPlayerExitVehicle", false,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "script onPlayerExitVehicle p0 v1 false",
		  "after driver 255 used 1"}},
		{kDriverLeaves, "plugin PlayerExitVehicle", true,
		 {"plugin PlayerExitVehicle 0 1 false", "after no vehicle vehicle -1 entry 18 seat 255"}},
		{kDriverLeaves, "script onPlayerExitVehicle", false,
		 {"plugin PlayerExitVehicle 0 1 false", "script onPlayerExitVehicle p0 v1 false", "after driver 255 used 1"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.path.what) + ", removed at " + c.at);
		Start(c.path.start);
		// The hook reads the current case through a static, set anew before each run, so a
		// capture-less lambda can fit g_onEvent.
		static const Case* current;
		current = &c;
		g_onEvent = [](const std::string& e) {
			// Removal happens at the first step whose text starts with the case's prefix; vehicle
			// 1 or Alice (0) is removed depending on the case.
			if (e.rfind(current->at, 0) != 0)
				return;
			if (current->removeVehicle)
				CVehiclePoolManager::Remove(uint8_t{1});
			else
				CPlayerPoolManager::Remove(uint8_t{0});
		};
		// Where the vehicle is removed, Alice's fields are left pointing at vehicle 1 ("vehicle 1
		// entry 18"). An on-foot report or exit call still ends with its relay, while an entry
		// path sends nothing. Where Alice is removed, the path stops at that step with no send.
		c.path.run(*this);
		g_onEvent = nullptr;
		Note(Seats("after"));
		EXPECT_EQ(SeatTrace(), c.steps);
		ResetWorld();
	}
}

// The seat steps, the part events and the named sends of the trace, in order.
Strings ChangeTrace()
{
	Strings out;
	// Unlike SeatTrace, this keeps part events and named sends but drops "seen" lines and relays,
	// whose trace entry is the bare "send ".
	for (const std::string& e : g_trace)
		if (IsSeatStep(e) || e.find("Part") != std::string::npos || e.rfind("after", 0) == 0 ||
		    (e.rfind("send ", 0) == 0 && e != "send "))
			out.push_back(e);
	return out;
}

// What a script or plug-in does inside a seat step of Alice's.
void KickAlice() { CNetSends::KickPlayer(0); }
// Moving Alice out is done through RemoveFromVehicle, the same call that the leave paths make.
void MoveAlice() { RemoveFromVehicle(CPlayerPoolManager::Find(0u)); }
// The put-in target is a new vehicle, which gets id 2 beside vehicle 1.
void PutAliceInAnother() { CNetSends::PutPlayerInVehicle(0, CVehiclePoolManager::New()->GetID()); }
void RemoveTheVehicle() { RemoveVehicle(CVehiclePoolManager::Find(1u)); }

// A seat change asked for inside the callback or event of another (a kick, a move, another
// vehicle, the vehicle's removal) first runs the rest of the one in progress, so that every
// audience hears of each entry and exit once, the entry first; and every exit is stored before it
// is raised, so the removal inside it finds Alice on foot and raises no second exit. The call's
// relay goes only where its change still holds: the put-in told the other vehicle.
TEST_F(SeatChangeTest, AChangeInsideAChangeFinishesItFirst)
{
	struct Case {
		const SeatPath& path;
		const char* at;
		void (*act)();
		Strings steps;
	} cases[] = {
		{kDriverExits, "plugin PlayerExitVehicle", &KickAlice,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "send Kicked", "send ServerQuit",
		  "script onPlayerExitVehicle p0 v1 false", "rcon Part 0 2", "script onPlayerPart p0 2", "plugin PlayerPart 0 2",
		  "after driver 255 used 1"}},
		{kDriverOnFoot, "plugin PlayerExitVehicle", &MoveAlice,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "script onPlayerExitVehicle p0 v1 false",
		  "after driver 255 used 1 vehicle -1 entry 0 seat 255"}},
		{kEnterAsDriver, "script onPlayerEnterVehicle", &KickAlice,
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false", "send Kicked", "send ServerQuit",
		  "plugin PlayerEnterVehicle 0 1 false", "plugin PlayerExitVehicle 0 1 false",
		  "script onPlayerExitVehicle p0 v1 false", "rcon ExitVehicle 0 1", "rcon Part 0 2", "script onPlayerPart p0 2",
		  "plugin PlayerPart 0 2", "after driver 255 used 1"}},
		{kEnterAsDriver, "script onPlayerEnterVehicle", &PutAliceInAnother,
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false", "plugin PlayerEnterVehicle 0 1 false",
		  "rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "script onPlayerExitVehicle p0 v1 false",
		  "rcon EnterVehicle 0 2", "script onPlayerEnterVehicle p0 v2 false", "plugin PlayerEnterVehicle 0 2 false",
		  "send Set", "after driver 255 used 1 vehicle 2 entry 18 seat 255"}},
		{kPutIn, "script onPlayerEnterVehicle", &RemoveTheVehicle,
		 {"rcon EnterVehicle 0 1", "script onPlayerEnterVehicle p0 v1 false", "plugin PlayerEnterVehicle 0 1 false",
		  "rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "script onPlayerExitVehicle p0 v1 false",
		  "send DeleteVehicle", "after no vehicle vehicle -1 entry 0 seat 255"}},
		{kDriverExits, "script onPlayerExitVehicle", &PutAliceInAnother,
		 {"rcon ExitVehicle 0 1", "plugin PlayerExitVehicle 0 1 false", "script onPlayerExitVehicle p0 v1 false",
		  "rcon EnterVehicle 0 2", "script onPlayerEnterVehicle p0 v2 false", "plugin PlayerEnterVehicle 0 2 false",
		  "send Set", "after driver 255 used 1 vehicle 2 entry 18 seat 255"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.path.what) + ", acting at " + c.at);
		Start(c.path.start);
		static const Case* current;
		// armed lets the act run only once: the act's own steps, such as the script enter event
		// for vehicle 2, can match the same prefix and would otherwise act again inside
		// themselves.
		static bool armed;
		current = &c;
		armed = true;
		// For example, a kick inside the script enter event sends Kicked and ServerQuit at once.
		// It then finishes the entry's plug-in callback, raises the exit's three steps, and only
		// then the part steps; the final line has no Alice part because she is gone.
		g_onEvent = [](const std::string& e) {
			if (armed && e.rfind(current->at, 0) == 0) {
				armed = false;
				current->act();
			}
		};
		// The put-in that removes its vehicle mid-entry ends with DeleteVehicle as its only named
		// send; the "Set" of the put-in does not follow, because Alice no longer holds that seat.
		c.path.run(*this);
		g_onEvent = nullptr;
		Note(Seats("after"));
		EXPECT_EQ(ChangeTrace(), c.steps);
		ResetWorld();
	}
}

// The seat already held: nothing is raised or stored again, and a call is still relayed.
TEST_F(SeatChangeTest, TheSeatAlreadyHeldRaisesNothing)
{
	struct Case {
		const SeatPath& path;
		Strings sends;
	} cases[] = {{kEnterAsDriver, {"EnterVehicle"}}, {kEnterAsPassenger, {"EnterVehicle"}}, {kPutIn, {"Set"}},
	             {kDriverReport, {"raw"}}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path.what);
		Start(c.path.start);
		c.path.run(*this);
		// The state after the first run is kept to compare with the second run, which must leave
		// every field as it was.
		const std::string held = Seats("held");
		Forget();
		// Running the same path a second time raises no seat step. The sends still go out: the
		// entry calls relay, the put-in sends "Set", and the driver report's relay shows as "raw"
		// in fake.Names().
		c.path.run(*this);
		for (const std::string& e : g_trace)
			EXPECT_FALSE(IsSeatStep(e)) << e;
		EXPECT_EQ(Seats("held"), held);
		EXPECT_EQ(fake.Names(), c.sends);
		ResetWorld();
	}
}

// Nobody sits down on the way out of the server, nor dead until it spawns again, whichever path
// asks: nothing is raised, stored or sent, and the put-in reports false.
TEST_F(SeatChangeTest, NobodySitsDownLeavingOrDead)
{
	const SeatPath* paths[] = {&kDriverReport, &kEnterAsDriver, &kEnterAsPassenger, &kPutIn};
	// Each entry path is tried twice: once on a player who has died, and once on a player whose
	// removal has begun.
	for (bool bDead : {false, true}) {
		for (const SeatPath* path : paths) {
			SCOPED_TRACE(std::string(path->what) + (bDead ? ", dead" : ", leaving"));
			Start(path->start);
			CPlayerPool* a = CPlayerPoolManager::Find(0u);
			if (bDead) {
				// Alice is marked spawned before the death call, and Spawn later puts her back;
				// the death fields passed to the call are used only to bring about the dead state.
				a->SetSpawned(true);
				Call(&Death, 0, Fields(uint8_t{22}, uint8_t{255}, uint8_t{0}));
			} else {
				a->BeginRemoval();
			}
			const std::string before = Seats("before");
			Forget();
			path->run(*this);
			EXPECT_EQ(SeatTrace(), Strings{});
			EXPECT_EQ(Seats("before"), before);
			// The put-in reports false in both states, apart from raising and sending nothing.
			EXPECT_FALSE(CNetSends::PutPlayerInVehicle(0, 1));
			if (bDead) {
				// After Spawn the same path seats Alice in vehicle 1, so the refusal lasts only
				// while she is dead.
				Call(&Spawn, 0, {});
				Forget();
				path->run(*this);
				EXPECT_EQ(a->GetVehicle(), 1) << "seated once it spawned";
			}
			ResetWorld();
		}
	}
}

// ---------------------------------------------------------------- pickups

TEST_F(WorldCallsTest, AGlobalPickupShadowsThePlayersOwn)
{
	Player(0, "Alice");
	Player(1, "Bob");
	CPickupPool* global = CPickupPoolManager::New();
	CPickupPool* own = CClientPickupPoolManager::New(0);
	// The global pickup and Alice's own share id 1, so a report of id 1 has to pick one of them.
	ASSERT_EQ(global->GetID(), own->GetID());
	global->SetSpawned(true);
	own->SetSpawned(true);
	netkit::SetManualTime(kStart + 3);

	Call(&PickedUp, 0, Fields(global->GetID()));
	// For a pickup the relay goes out before the plug-in callback and the script event. Only the
	// global is taken: it is unspawned and stamped with kStart + 3, while the own pickup stays
	// spawned.
	EXPECT_EQ(g_trace, (Strings{"send PickedUp", "plugin PickupHit 0 1", "script onPickupPickedUp p0 k1"}));
	EXPECT_FALSE(global->GetSpawned());
	EXPECT_TRUE(own->GetSpawned());
	EXPECT_EQ(global->GetPickedUpTime(), kStart + 3);
	EXPECT_EQ(Reached("PickedUp"), (Ids{1}));
	EXPECT_EQ(To(1, "PickedUp")[0].bytes, Fields(1u));
	// The relay reaches Bob only, carrying the pickup id as a 32-bit field, and is sent reliable
	// and ordered.
	EXPECT_EQ(To(1, "PickedUp")[0].reliability, netkit::RELIABLE_ORDERED);

	// Not spawned: a stale report, ignored. The own pickup of that id stays shadowed.
	Forget();
	// The global id 1 is now unspawned, so the report is ignored and the player's own id 1 is not
	// taken in its place.
	Call(&PickedUp, 0, Fields(global->GetID()));
	EXPECT_TRUE(g_trace.empty());
	EXPECT_TRUE(own->GetSpawned());

	// Only the player's own of id 2: taken, nothing sent.
	CPickupPool* own2 = CClientPickupPoolManager::New(0);
	own2->SetSpawned(true);
	Forget();
	// Id 2 has no global pickup, so Alice's own is taken: both events are raised, no send is made,
	// and it is unspawned.
	Call(&PickedUp, 0, Fields(own2->GetID()));
	EXPECT_EQ(g_trace, (Strings{"plugin PickupHit 0 2", "script onPickupPickedUp p0 k2"}));
	EXPECT_FALSE(own2->GetSpawned());

	// Another player's own pickup is not this player's: nothing.
	Forget();
	// Bob reports id 2, which only Alice owns, so nothing is raised or sent.
	Call(&PickedUp, 1, Fields(2u));
	EXPECT_TRUE(g_trace.empty());
}

TEST_F(WorldCallsTest, AOnceOnlyPickupIsTakenThenDestroyed)
{
	Player(0, "Alice");
	Player(1, "Bob");
	CPickupPool* global = CPickupPoolManager::New();
	global->SetSpawned(true);
	global->SetOneTime(true);
	Call(&PickedUp, 0, Fields(1u));
	// After the pickup events, a one-time pickup is destroyed: the remote console notice, then the
	// plug-in callback, then the script event, after which it is gone from the pool.
	EXPECT_EQ(Events(), (Strings{"plugin PickupHit 0 1", "script onPickupPickedUp p0 k1", "rcon DelPickup 1",
	                             "plugin PickupDestroy 1", "script onPickupDestroy k1"}));
	EXPECT_EQ(CPickupPoolManager::Find(1), nullptr);

	CPickupPool* own = CClientPickupPoolManager::New(1);
	own->SetSpawned(true);
	own->SetOneTime(true);
	Forget();
	Call(&PickedUp, 1, Fields(own->GetID()));
	// Bob's own one-time pickup gets id 1 in his own set and is destroyed there too, raising its
	// destroy event.
	EXPECT_EQ(TraceOf("script"), (Strings{"script onPickupPickedUp p1 k1", "script onPickupDestroy k1"}));
	EXPECT_EQ(CClientPickupPoolManager::Find(1, 1), nullptr);

	// A script that removes the pickup meanwhile ends the sequence.
	global = CPickupPoolManager::New();
	global->SetSpawned(true);
	global->SetOneTime(true);
	Forget();
	// Removing the pickup during its script event ends the sequence with no destroy steps raised.
	g_onEvent = [](const std::string& e) {
		if (e.rfind("script onPickupPickedUp", 0) == 0)
			CPickupPoolManager::Remove(1u);
	};
	Call(&PickedUp, 0, Fields(1u));
	EXPECT_EQ(Events(), (Strings{"plugin PickupHit 0 1", "script onPickupPickedUp p0 k1"}));
}

TEST_F(WorldCallsTest, PickupRemovalSenders)
{
	CPlayerPool* a = Player(0, "Alice");
	CPlayerPool* b = Player(1, "Bob");
	Player(2, "Carol");
	// The globals get ids 1 to 3 with models 1000 to 1002; removing 2 leaves ids 1 and 3, and
	// Bob's own pickup takes id 1.
	for (int i = 0; i < 3; ++i)
		CPickupPoolManager::New()->SetModel(static_cast<uint32_t>(1000 + i));
	CPickupPool* own = CClientPickupPoolManager::New(1);
	CPickupPoolManager::Remove(2u); // globals 1 and 3 remain
	struct {
		std::function<void()> call;
		Ids reached;
		uint32_t id;
	} cases[] = {
		{[&] { CNetSends::DeletePickup(CPickupPoolManager::Find(1)); }, {0, 1, 2}, 1},
		{[&] { CNetSends::DeletePickup(own); }, {1}, 1},
		{[&] { CNetSends::DeletePickup(CPickupPoolManager::Find(3), a); }, {0}, 3},
		{[&] { CNetSends::DeletePickup(uint8_t{1}, 3u); }, {0, 2}, 3},
		{[&] { CNetSends::DeletePickupForPlayer(2, 3); }, {2}, 3},
		{[&] { CNetSends::PickedUpPickup(2, 1); }, {0, 1}, 1},
		{[&] { CNetSends::PickupHit(own, b); }, {}, 0},
		{[&] { CNetSends::DeletePickup(uint8_t{1}, 2u); }, {}, 0},
		{[&] { CNetSends::DeletePickupForPlayer(9, 3); }, {}, 0},
		{[&] { CNetSends::PickedUpPickup(0, 2); }, {}, 0},
		{[&] { CNetSends::DeletePickup(nullptr, a); }, {}, 0},
		{[&] { CNetSends::DeletePickupForAll(2); }, {}, 0},
	};
	for (size_t i = 0; i < std::size(cases); ++i) {
		Forget();
		cases[i].call();
		EXPECT_EQ(Reached("PickedUp"), cases[i].reached) << "case " << i;
		EXPECT_LE(fake.sent.size(), 1u) << "case " << i;
		if (!cases[i].reached.empty()) {
			EXPECT_EQ(fake.sent[0].bytes, Fields(cases[i].id)) << "case " << i;
		}
	}
	Forget();
	CNetSends::PickedUpPickup(2, 3);
	// The remote console notice names the player, the pickup and its model: pickup 3 is the third
	// one created, so it carries 1002.
	EXPECT_EQ(g_trace, (Strings{"rcon PickedUpPickup 2 3 1002", "send PickedUp"}));

	Forget();
	// DeletePickupForAll also removes pickup 3 from the global pool.
	CNetSends::DeletePickupForAll(3);
	EXPECT_EQ(Reached("PickedUp"), (Ids{0, 1, 2}));
	EXPECT_EQ(CPickupPoolManager::Find(3), nullptr);
	CPickupPoolManager::New(7);
	Forget();
	// With pickups 1 and 7 left, one send goes out per pickup, in id order, and the pool ends up
	// empty.
	CNetSends::DeleteAllPickupsForAll();
	EXPECT_EQ(fake.sent.size(), 2u);
	EXPECT_EQ(fake.sent[0].bytes, Fields(1u));
	EXPECT_EQ(fake.sent[1].bytes, Fields(7u));
	EXPECT_EQ(CPickupPoolManager::Count(), 0u);
}

TEST_F(WorldCallsTest, DeleteVehicleSenders)
{
	Player(0, "Alice");
	Player(1, "Bob");
	CVehiclePool* v = AddVehicle();
	// Five calls make only two sends: a broadcast for vehicle 1 whose single byte is its id, and a
	// targeted send to Bob. Vehicle 50 and player 7 do not exist, so nothing is sent for them.
	CNetSends::DeleteVehicle(v->GetID());
	CNetSends::DeleteVehicleForPlayer(1, v->GetID());
	CNetSends::DeleteVehicle(50);
	CNetSends::DeleteVehicleForPlayer(1, 50);
	CNetSends::DeleteVehicleForPlayer(7, v->GetID());
	ASSERT_EQ(fake.sent.size(), 2u);
	EXPECT_TRUE(fake.sent[0].broadcast);
	EXPECT_EQ(fake.sent[0].bytes, (std::vector<unsigned char>{1}));
	EXPECT_EQ(fake.sent[1].target, AddressOf(1));
	EXPECT_FALSE(fake.sent[1].broadcast);
}

// ---------------------------------------------------------------- shops

TEST_F(WorldCallsTest, WeaponShops)
{
	Player(0, "Alice");
	Player(1, "Bob");
	CAmmuPool* shop = CAmmuPoolManager::New(4);
	shop->SetX(1.0f);
	shop->SetCameraX(4.0f);
	shop->SetCameraAngleX(7.0f);
	shop->SetWeaponX(10.0f);
	// Slot 2 gets weapon, cost and enabled; slot 3 gets weapon and cost but is left disabled;
	// slots 0 and 4 are never set.
	shop->SetWeapon(2, 26);
	shop->SetWeaponCost(2, 1500);
	shop->SetWeaponEnabled(2, true);
	shop->SetWeapon(3, 31);
	shop->SetWeaponCost(3, 2000);

	Call(&RequestAmmu, 0, Fields(uint8_t{4}));
	// A shop request sends its reply first, then raises the plug-in callback and the script event,
	// with the remote console notice last.
	EXPECT_EQ(g_trace, (Strings{"send RequestAmmu", "plugin PlayerRequestAmmunation 0 4",
	                            "script onPlayerRequestAmmunation p0 4", "rcon RequestAmmunation 0 4"}));
	ASSERT_EQ(Reached("RequestAmmu"), (Ids{0}));
	// After the two leading bytes (1, then the shop id 4), the set values land as 1.0, then 7.0,
	// then 4.0, each followed by two zeros: the shop's position, then its camera angle, then its
	// camera position.
	EXPECT_EQ(To(0, "RequestAmmu")[0].bytes, Fields(uint8_t{1}, uint8_t{4}, 1.0f, 0.0f, 0.0f, 7.0f, 0.0f, 0.0f, 4.0f,
	                                                0.0f, 0.0f));

	struct {
		uint32_t slot;
		bool replied;
		uint8_t offered;
		uint32_t weapon;
		uint32_t price;
	} cases[] = {{2, true, 1, 26, 1500}, {3, true, 0, 31, 2000}, {0, true, 0, 0, 0}, {4, false, 0, 0, 0}, {0xFFFFFFFF, false, 0, 0, 0}};
	for (const auto& c : cases) {
		Forget();
		Call(&RequestWep, 0, Fields(uint8_t{4}, c.slot));
		if (!c.replied) {
			EXPECT_TRUE(g_trace.empty()) << c.slot;
			continue;
		}
		std::string s = std::to_string(c.slot);
		EXPECT_EQ(g_trace, (Strings{"send RequestWep", "plugin PlayerRequestAmmuWeapon 0 4 " + s,
		                            "script onPlayerRequestAmmuWeapon p0 4 " + s, "rcon RequestAmmuWeapon 0 4 " + s}));
		EXPECT_EQ(To(0, "RequestWep")[0].bytes,
		          Fields(c.offered, c.slot, uint8_t{4}, 10.0f, 0.0f, 0.0f, c.weapon, c.price));
	}

	// A shop that does not exist: nothing.
	Forget();
	// Shop 5 does not exist, so neither request raises or sends anything.
	Call(&RequestAmmu, 0, Fields(uint8_t{5}));
	Call(&RequestWep, 0, Fields(uint8_t{5}, 0u));
	EXPECT_TRUE(g_trace.empty());
}

} // namespace
