// The sync handlers: the range gate, the fire-key filter, the roll-vector rotation,
// the on-foot exit rule, the driver rules, and records that vanish or seats that change
// during events.
#include <algorithm>
#include <cmath>

#include "Budget.h"
#include "NetFixture.h"
#include "Seats.h"

namespace {

class SyncTest : public NetTest {
protected:
	void SetUp() override
	{
		NetTest::SetUp();
		// Every message the fake transport sends is noted in the trace as "send <name>", or "send
		// raw" when it has no name, so tests can see sends in order with events. The tests below
		// look for "send raw" to find relays.
		fake.pfnOnSend = [](const SentMessage& m) { Note("send " + (m.name.empty() ? std::string("raw") : m.name)); };
	}
	// Reuses the player with this id if there is one, and otherwise joins one named "P<id>".
	// Either way the player is moved to (x, y), so a loop can call this again after ResetWorld.
	CPlayerPool* At(uint8_t id, float x, float y)
	{
		CPlayerPool* p = CPlayerPoolManager::Find(id);
		if (!p)
			p = Join(id, "P" + std::to_string(id));
		p->SetX(x);
		p->SetY(y);
		return p;
	}
	// Sends n on-foot reports from player 0 at (0, 0), dt ms apart; the reports player 1 got.
	size_t Reports(int n, uint32_t dt)
	{
		// The first report goes out at the current clock and each later one after advancing dt, so
		// n reports span (n-1)*dt ms. For example, n=3 and dt=249 sends at 0, 249 and 498.
		for (int i = 0; i < n; ++i) {
			if (i)
				netkit::AdvanceManualTime(dt);
			SendOnFoot(0, OnFoot(0, 0));
		}
		// Counts every relay to player 1 in fake.sent, including any left from earlier sends, so
		// callers clear fake.sent first when they need an exact count.
		return RelaysTo(1).size();
	}
};

// A recipient within 250 units gets every report. Farther away, a report passes only once 250 ms
// have gone by since the last stamp. With 10 reports 50 ms apart (0..450), only 0 and 250 pass.
// With dt=249, 249 is held and 498 passes, giving 2; with dt=250, all three pass.
TEST_F(SyncTest, RangeGate)
{
	struct Case {
		float distance;
		int reports;
		uint32_t dt;
		size_t received;
	} cases[] = {
		{0.0f, 10, 50, 10},
		{250.0f, 10, 50, 10},    // within range: every report
		{250.001f, 10, 50, 2},   // beyond it: at 0 and 250 ms
		{250.001f, 3, 249, 2},   // 0 and 498 ms: 249 is not enough
		{250.001f, 3, 250, 3},
		{1e9f, 4, 1000, 4},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.distance);
		SCOPED_TRACE(c.dt);
		At(0, 0, 0);
		// Both players sit on the x axis, so their distance is exactly c.distance.
		At(1, c.distance, 0);
		fake.sent.clear();
		EXPECT_EQ(Reports(c.reports, c.dt), c.received);
		// The world and the clock are reset so that every case starts at kStart with fresh
		// players.
		ResetWorld();
		netkit::SetManualTime(kStart);
	}
}

// The on-foot relay is 45 bytes: the message id, the sender's id, then the 43-byte record.
// byteRest[9] landing in byte 44 shows the record is copied through to its last byte.
TEST_F(SyncTest, RelayMessageLayouts)
{
	At(0, 0, 0);
	At(1, 10, 0);
	_ONFOOT_SYNC_DATA d = OnFoot(0, 0);
	d.byteRest[9] = 0xAB;
	SendOnFoot(0, d);
	std::vector<SentMessage> r = RelaysTo(1);
	ASSERT_EQ(r.size(), 1u);
	ASSERT_EQ(r[0].bytes.size(), 45u);
	EXPECT_EQ(r[0].bytes[0], ID_PLAYER_SYNC);
	EXPECT_EQ(r[0].bytes[1], 0);
	EXPECT_EQ(r[0].bytes[44], 0xAB);
	EXPECT_EQ(r[0].priority, netkit::MEDIUM_PRIORITY);
	EXPECT_EQ(r[0].reliability, netkit::UNRELIABLE);
	EXPECT_EQ(r[0].channel, 0);
	EXPECT_FALSE(r[0].broadcast);
	// The sender never gets its own report back.
	EXPECT_TRUE(RelaysTo(0).empty());

	// Aim: both records, low priority.
	std::vector<unsigned char> aim{ID_AIM_SYNC};
	// The aim message is the id, the on-foot record, then 28 aim bytes. The relay adds the player
	// id: 2 + 43 + 28 = 73 bytes.
	std::vector<unsigned char> rec = RecordBytes(d);
	aim.insert(aim.end(), rec.begin(), rec.end());
	aim.resize(aim.size() + 28, 0x5A);
	Raw(0, aim);
	r = RelaysTo(1);
	ASSERT_EQ(r.size(), 2u);
	EXPECT_EQ(r[1].bytes.size(), 2u + 43 + 28);
	EXPECT_EQ(r[1].bytes[0], ID_AIM_SYNC);
	EXPECT_EQ(r[1].bytes.back(), 0x5A);
	EXPECT_EQ(r[1].priority, netkit::LOW_PRIORITY);

	// Driver: the vehicle id after the player id.
	CVehiclePool* v = AddVehicle();
	// The driver relay puts the vehicle id in byte 2, after the player id, followed by the 55-byte
	// in-car record: 3 + 55 bytes.
	SendInCar(0, v->GetID(), InCar(0, 0));
	r = RelaysTo(1);
	ASSERT_EQ(r.size(), 3u);
	EXPECT_EQ(r[2].bytes.size(), 3u + 55);
	EXPECT_EQ(r[2].bytes[0], ID_VEHICLE_SYNC);
	EXPECT_EQ(r[2].bytes[2], v->GetID());
	EXPECT_EQ(r[2].priority, netkit::MEDIUM_PRIORITY);
}

// Player 1 is 1000 units away, so the 250 ms gate applies. The report withheld at 0 still stamps
// player 1, so the report at 100 is held, and the one at 250 passes.
TEST_F(SyncTest, AWithheldRecipientStillAdvancesItsStamp)
{
	CPlayerPool* subject = At(0, 0, 0);
	At(1, 1000, 0);
	subject->SetSyncBlockedTo(1, true);
	SendOnFoot(0, OnFoot(0, 0));
	EXPECT_TRUE(RelaysTo(1).empty());
	subject->SetSyncBlockedTo(1, false);
	netkit::AdvanceManualTime(100);
	SendOnFoot(0, OnFoot(0, 0));
	EXPECT_TRUE(RelaysTo(1).empty()) << "held back by the stamp of the withheld report";
	netkit::AdvanceManualTime(150);
	SendOnFoot(0, OnFoot(0, 0));
	EXPECT_EQ(RelaysTo(1).size(), 1u);
}

// Unlike a per-recipient block, blocking the subject from everybody stamps no one (the stamp stays
// 0). The report is still stored and its events still run.
TEST_F(SyncTest, ASubjectWithheldFromEverybodyIsStoredButNotRelayed)
{
	CPlayerPool* subject = At(0, 0, 0);
	At(1, 1, 0);
	subject->SetSyncBlocked(true);
	SendOnFoot(0, OnFoot(5, 6));
	EXPECT_TRUE(RelaysTo(1).empty());
	EXPECT_EQ(subject->GetLastSyncTime(1), 0u);
	EXPECT_EQ(subject->GetX(), 5.0f);
	EXPECT_EQ(TraceOf("script onPlayerMove").size(), 1u);
}

// Expected order: the key event, then a plugin call and a script call for health, armour, weapon,
// cash and move, then the relay, with the remote console's FootSync last.
TEST_F(SyncTest, OnFootReportEventsAndStoreInOrder)
{
	CPlayerPool* p = At(0, 0, 0);
	At(1, 1, 1);
	g_trace.clear();
	_ONFOOT_SYNC_DATA d = OnFoot(1, 2, 3);
	d.wKeys = 0x0001;
	d.byteHealth = 80;
	d.byteArmour = 20;
	d.byteCurrentWeapon = 22;
	d.iCash = -5;
	d.fRotation = 90.0f;
	// Move speed is stored divided by 10000: 5000 becomes 0.5 and -10000 becomes -1.0.
	d.vecMoveSpeed = {5000, -10000, 0};
	SendOnFoot(0, d);
	std::vector<std::string> expected = {
		"keys Player 0 1", "script onPlayerKeyStateChange 0 true",
		"plugin PlayerHealthChange 0 80", "script onPlayerHealthChange 0 80",
		"plugin PlayerArmourChange 0 20", "script onPlayerArmourChange 0 20",
		"plugin PlayerWeaponChange 0 22", "script onPlayerWeaponChange 0 22",
		"plugin PlayerCashChange 0 -5", "script onPlayerCashChange 0 -5",
		"plugin PlayerMove 0", "script onPlayerMove",
		"send raw", "rcon FootSync 0"};
	EXPECT_EQ(g_trace, expected);
	EXPECT_EQ(p->GetKeys(), 1);
	EXPECT_EQ(p->GetZ(), 3.0f);
	EXPECT_EQ(p->GetRotation(), 90.0f);
	EXPECT_EQ(p->GetHealth(), 80);
	EXPECT_EQ(p->GetArmour(), 20);
	EXPECT_EQ(p->GetWeapon(), 22);
	EXPECT_EQ(p->GetCash(), -5);
	EXPECT_FLOAT_EQ(p->GetMoveSpeedX(), 0.5f);
	EXPECT_FLOAT_EQ(p->GetMoveSpeedY(), -1.0f);

	// The same report again changes nothing.
	g_trace.clear();
	SendOnFoot(0, d);
	// Nothing changed, position included, so no change or move events are raised; only the relay
	// and the console copy remain.
	EXPECT_EQ(g_trace, (std::vector<std::string>{"send raw", "rcon FootSync 0"}));

	// An aim report raises no cash event but stores the cash.
	g_trace.clear();
	// The aim record carries the on-foot record, so its cash is stored, yet no cash event is
	// raised.
	d.iCash = 50;
	std::vector<unsigned char> aim{ID_AIM_SYNC};
	std::vector<unsigned char> rec = RecordBytes(d);
	aim.insert(aim.end(), rec.begin(), rec.end());
	aim.resize(aim.size() + 28);
	Raw(0, aim);
	EXPECT_EQ(g_trace, (std::vector<std::string>{"send raw", "rcon FootSync 0"}));
	EXPECT_EQ(p->GetCash(), 50);
}

// The fire key survives only when weapon 22 is enabled in the table, the player's weapon sync is
// not blocked, and the id is one that passes. Id 36 passes, while 37 and 255 lose the key. The
// other key bit (0x0004) is always kept.
TEST_F(SyncTest, FireKeyFilter)
{
	struct Case {
		const char* what;
		uint8_t weapon;
		bool tableDisabled;
		bool playerBlocked;
		bool fire;
	} cases[] = {
		{"enabled", 22, false, false, true},
		{"disabledintable", 22, true, false, false},
		{"playerblocked", 22, false, true, false},
		{"id36", 36, false, false, true},
		{"id37", 37, false, false, false},
		{"id255", 255, false, false, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		CPlayerPool* p = At(0, 0, 0);
		At(1, 1, 1);
		// The table is set for each case and put back to enabled at the end of the loop, so later
		// cases and tests see weapon 22 enabled.
		CConfigLoader::SetWeaponEnabled(22, !c.tableDisabled);
		p->SetWeaponSyncBlocked(c.playerBlocked);
		fake.sent.clear();
		_ONFOOT_SYNC_DATA d = OnFoot(0, 0);
		d.wKeys = KEY_FIRE | 0x0004;
		d.byteCurrentWeapon = c.weapon;
		SendOnFoot(0, d);
		uint16_t expected = c.fire ? (KEY_FIRE | 0x0004) : 0x0004;
		EXPECT_EQ(p->GetKeys(), expected);
		std::vector<SentMessage> r = RelaysTo(1);
		ASSERT_EQ(r.size(), 1u);
		// The relayed keys sit little-endian in bytes 2 and 3, after the id and the player id. The
		// relay carries the filtered keys, not the sent ones.
		EXPECT_EQ(r[0].bytes[2] | (r[0].bytes[3] << 8), expected);
		ResetWorld();
		CConfigLoader::SetWeaponEnabled(22, true);
	}
}

// An in-car fire key is kept only when drive-by is enabled and the player's weapon sync is not
// blocked.
TEST_F(SyncTest, DriveByFilter)
{
	struct Case {
		bool drivebyEnabled;
		bool playerBlocked;
		bool fire;
	} cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
	for (const Case& c : cases) {
		CPlayerPool* p = At(0, 0, 0);
		CVehiclePool* v = AddVehicle();
		CConfigLoader::SetDrivebyEnabled(c.drivebyEnabled);
		p->SetWeaponSyncBlocked(c.playerBlocked);
		_INCAR_SYNC_DATA d = InCar(0, 0);
		d.wKeys = KEY_FIRE;
		SendInCar(0, v->GetID(), d);
		EXPECT_EQ(p->GetKeys(), c.fire ? KEY_FIRE : 0);
		ResetWorld();
	}
}

// Each roll component is read as the value over 10000. 32767 gives 3.2767, which is clamped, so
// the rotation stays a number instead of NaN. (-32767, -1) must still come out within 1e-3 of 180.
TEST_F(SyncTest, RotationFromTheRollVector)
{
	struct Case {
		int16_t x, y;
		float degrees;
	} cases[] = {
		{10000, 0, 0.0f}, {0, 10000, 90.0f}, {-10000, 0, 180.0f}, {0, -10000, 270.0f},
		{32767, 0, 0.0f},       // beyond 1: clamped, never NaN
		{-32767, -1, 180.0f},
	};
	At(0, 0, 0);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.x);
		SCOPED_TRACE(c.y);
		CVehiclePool* v = AddVehicle();
		_INCAR_SYNC_DATA d = InCar(0, 0);
		d.cvecRoll = {c.x, c.y, 0};
		SendInCar(0, v->GetID(), d);
		EXPECT_FALSE(std::isnan(v->GetRotation()));
		EXPECT_NEAR(v->GetRotation(), c.degrees, 1e-3);
		// The vehicle is removed and the player unseated, so each case's new vehicle is taken
		// fresh.
		CVehiclePoolManager::Remove(v);
		CPlayerPoolManager::Find(0u)->SetVehicle(-1);
	}
}

// An on-foot report from a seated player unseats them only once 5000 ms have passed since entry;
// 4999 keeps them seated. Only a driver's exit is told to the console and plug-ins, frees the
// driver slot (255) and stamps the last-used time.
TEST_F(SyncTest, OnFootExitAfterFiveSeconds)
{
	struct Case {
		uint32_t after;
		bool driver;
		bool leaves;
	} cases[] = {{4999, true, false}, {5000, true, true}, {5000, false, true}, {4999, false, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.after);
		SCOPED_TRACE(c.driver);
		CPlayerPool* p = At(0, 0, 0);
		CVehiclePool* v = AddVehicle();
		p->SetVehicle(v->GetID());
		p->SetVehiclePassenger(c.driver ? ENTRY_DRIVER : 3);
		p->SetVehicleSeat(c.driver ? 0 : 1);
		p->SetEnterVehicleTime(kStart);
		// In the passenger case the driver slot holds another id (9), so the test can check that
		// the passenger's exit leaves it alone.
		v->SetDriver(c.driver ? 0 : 9);
		netkit::SetManualTime(kStart + c.after);
		g_trace.clear();
		SendOnFoot(0, OnFoot(0, 0));
		EXPECT_EQ(p->GetVehicle(), c.leaves ? -1 : v->GetID());
		std::vector<std::string> exits = TraceOf("rcon ExitVehicle");
		EXPECT_EQ(exits.size(), c.leaves && c.driver ? 1u : 0u);
		if (c.leaves) {
			EXPECT_EQ(p->GetVehicleSeat(), 255u);
			EXPECT_EQ(p->GetVehiclePassenger(), 0);
			EXPECT_EQ(v->GetDriver(), c.driver ? 255 : 9);
		}
		if (c.leaves && c.driver) {
			EXPECT_EQ(TraceOf("plugin PlayerExitVehicle"), (std::vector<std::string>{"plugin PlayerExitVehicle 0 1 false"}));
			EXPECT_EQ(v->GetLastUsedTime(), kStart + c.after);
		}
		ResetWorld();
		netkit::SetManualTime(kStart);
	}
}

TEST_F(SyncTest, ShortMessagesAreDroppedAndTimeStampsSkipped)
{
	CPlayerPool* p = At(0, 0, 0);
	At(1, 1, 1);
	p->SetHealth(55);
	CVehiclePool* v = AddVehicle();
	std::vector<unsigned char> full{ID_PLAYER_SYNC};
	std::vector<unsigned char> rec = RecordBytes(OnFoot(7, 8));
	full.insert(full.end(), rec.begin(), rec.end());
	fake.sent.clear();

	// Each of the following is one byte short or otherwise malformed: a bare id, the record minus
	// one byte, 44 bytes with id 0, the in-car message minus one byte, a 6-byte passenger message,
	// and aim data one byte short of 28. None may send anything or change any state.
	Raw(0, {ID_PLAYER_SYNC});
	Raw(0, std::vector<unsigned char>(full.begin(), full.end() - 1));
	Raw(0, std::vector<unsigned char>(44, 0)); // right length, id 0: not a sync message
	std::vector<unsigned char> car(57, 0);
	car[0] = ID_VEHICLE_SYNC;
	car[1] = v->GetID();
	Raw(0, std::vector<unsigned char>(car.begin(), car.end() - 1));
	Raw(0, {ID_PASSENGER_SYNC, 1, 0, 0, 0, 0});
	std::vector<unsigned char> aim(full);
	aim[0] = ID_AIM_SYNC;
	aim.resize(aim.size() + 27);
	Raw(0, aim);
	EXPECT_EQ(fake.Names(), std::vector<std::string>{});
	EXPECT_EQ(p->GetHealth(), 55);
	// A driver slot still at 255 shows the short in-car message did not seat the player.
	EXPECT_EQ(v->GetDriver(), 255);

	// A five-byte prefix in front of the full message is skipped, and the sync message after it is
	// handled as usual.
	std::vector<unsigned char> stamped{26, 1, 2, 3, 4};
	stamped.insert(stamped.end(), full.begin(), full.end());
	Raw(0, stamped);
	EXPECT_EQ(p->GetX(), 7.0f);
	EXPECT_EQ(RelaysTo(1).size(), 1u);
}

// An in-car report for a vehicle with no driver seats the sender as its driver: slot, entry kind,
// entry time, seat 0 and the been-used flag. The enter events come before the vehicle's move
// events and relay.
TEST_F(SyncTest, TakingAFreeVehicle)
{
	CPlayerPool* p = At(0, 0, 0);
	At(1, 1, 1);
	CVehiclePool* first = AddVehicle();
	CVehiclePool* second = AddVehicle();
	p->SetHealth(100);
	g_trace.clear();
	SendInCar(0, first->GetID(), InCar(5, 5));
	EXPECT_EQ(first->GetDriver(), 0);
	EXPECT_EQ(p->GetVehicle(), first->GetID());
	EXPECT_EQ(p->GetVehiclePassenger(), ENTRY_DRIVER);
	EXPECT_EQ(p->GetEnterVehicleTime(), kStart);
	EXPECT_EQ(p->GetVehicleSeat(), 0u);
	EXPECT_TRUE(first->GetBeenUsed());
	EXPECT_EQ(first->GetX(), 5.0f);
	std::vector<std::string> expected = {
		"rcon EnterVehicle 0 1", "plugin PlayerEnterVehicle 0 1 false", "script onPlayerEnterVehicle false",
		"plugin VehicleMove 1", "script onVehicleMove", "send raw", "rcon VehicleSync 0 1"};
	EXPECT_EQ(g_trace, expected);

	// Switching straight to another vehicle frees the first one's driver slot.
	SendInCar(0, second->GetID(), InCar(6, 6));
	EXPECT_EQ(first->GetDriver(), 255);
	EXPECT_EQ(second->GetDriver(), 0);
}

// Vehicle 1 already has driver 1, so player 0's report leaves the vehicle's data unstored and
// unrelayed. Player 0's own position and health are still stored, and they are not seated.
TEST_F(SyncTest, SomebodyElsesVehicleIsNeitherUpdatedNorRelayed)
{
	CPlayerPool* p = At(0, 0, 0);
	CPlayerPool* driver = At(1, 1, 1);
	CVehiclePool* v = AddVehicle();
	v->SetDriver(1);
	driver->SetVehicle(v->GetID());
	driver->SetVehiclePassenger(ENTRY_DRIVER);
	v->SetHealth(700.0f);
	_INCAR_SYNC_DATA d = InCar(30, 40);
	d.bytePlayerHealth = 66;
	SendInCar(0, v->GetID(), d);
	EXPECT_EQ(v->GetDriver(), 1);
	EXPECT_EQ(v->GetX(), 0.0f);
	EXPECT_EQ(v->GetHealth(), 700.0f);
	EXPECT_TRUE(RelaysTo(1).empty());
	EXPECT_TRUE(TraceOf("rcon VehicleSync").empty());
	// The player-level steps still ran.
	EXPECT_EQ(p->GetX(), 30.0f);
	EXPECT_EQ(p->GetHealth(), 66);
	EXPECT_EQ(p->GetVehicle(), -1);
}

// Vehicle 77 does not exist, so the player's fields are stored but nothing is relayed.
TEST_F(SyncTest, AReportForAMissingVehicleStopsAfterThePlayer)
{
	CPlayerPool* p = At(0, 0, 0);
	At(1, 1, 1);
	SendInCar(0, 77, InCar(3, 4));
	EXPECT_EQ(p->GetX(), 3.0f);
	EXPECT_TRUE(RelaysTo(1).empty());
}

// In each case, one named event removes player 0 or vehicle 1 (the vehicle AddVehicle made). After
// that event, no relay and no console message may follow.
TEST_F(SyncTest, RecordsRemovedDuringEventsStopTheHandler)
{
	struct Case {
		const char* event;
		bool removeVehicle;
	} cases[] = {
		{"script onPlayerHealthChange 0 80", false},
		{"plugin PlayerMove 0", false},
		{"keys Player 0 1", false},
		{"script onPlayerEnterVehicle false", true},
		{"plugin PlayerEnterVehicle 0 1 false", false},
		{"plugin VehicleHealthChange 1", true},
		{"script onVehicleMove", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.event);
		At(0, 0, 0);
		At(1, 1, 1);
		CVehiclePool* v = AddVehicle();
		v->SetHealth(500.0f);
		fake.sent.clear();
		g_trace.clear();
		// Static so that the captureless lambda can reach it; it is reassigned for every case.
		static const Case* current;
		current = &c;
		g_onEvent = [](const std::string& e) {
			if (e != current->event)
				return;
			if (current->removeVehicle)
				CVehiclePoolManager::Remove(uint8_t{1});
			else
				CPlayerPoolManager::Remove(uint8_t{0});
		};
		_ONFOOT_SYNC_DATA foot = OnFoot(9, 9);
		foot.wKeys = 1;
		foot.byteHealth = 80;
		SendOnFoot(0, foot);
		SendInCar(0, v->GetID(), InCar(9, 9));
		// The hook is cleared before the checks, so nothing later calls back into a case that no
		// longer exists.
		g_onEvent = nullptr;
		std::vector<std::string> trace = g_trace;
		size_t at = std::find(trace.begin(), trace.end(), c.event) - trace.begin();
		ASSERT_LT(at, trace.size());
		// After the event that removed a record, nothing more is stored or relayed.
		for (size_t i = at + 1; i < trace.size(); ++i) {
			EXPECT_NE(trace[i], "send raw");
			EXPECT_EQ(trace[i].rfind("rcon", 0), std::string::npos) << trace[i];
		}
		ResetWorld();
	}
}

// A seat changed inside any event of a report (the clock moving on meanwhile) holds: nothing of
// the report is stored over it or relayed. A put-in while on foot, an unseating (as a plug-in's
// SetPlayerPos does) or a put-in into vehicle 2 while driving vehicle 1.
TEST_F(SyncTest, ASeatChangedDuringEventsEndsTheReport)
{
	enum Action { PUT_IN_1, PUT_IN_2, UNSEAT };
	struct Case {
		const char* event;
		bool driving;
		Action action;
	} cases[] = {
		{"keys Player 0 1", false, PUT_IN_1},
		{"plugin PlayerHealthChange 100 80", false, PUT_IN_1},
		{"script onPlayerArmourChange 0 20", false, PUT_IN_1},
		{"plugin PlayerWeaponChange 0 22", false, PUT_IN_1},
		{"script onPlayerCashChange 0 -5", false, PUT_IN_1},
		{"plugin PlayerMove 0", false, PUT_IN_1},
		{"script onPlayerMove", false, PUT_IN_1},
		{"keys Vehicle 0 1", true, UNSEAT},
		{"script onPlayerHealthChange 100 80", true, PUT_IN_2},
		{"plugin VehicleHealthChange 1", true, UNSEAT},
		{"script onVehicleHealthChange", true, PUT_IN_2},
		{"plugin VehicleMove 1", true, PUT_IN_2},
		{"script onVehicleMove", true, UNSEAT},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.event);
		CPlayerPool* p = At(0, 0, 0);
		At(1, 1, 1);
		CVehiclePool* first = AddVehicle();
		// This is vehicle 2, the target of PUT_IN_2.
		AddVehicle();
		p->SetHealth(100);
		// In driving cases the player is first seated in vehicle 1 by a report at the origin.
		// On-foot cases start unseated.
		if (c.driving)
			SendInCar(0, first->GetID(), InCar(0, 0, 0));
		fake.sent.clear();
		g_trace.clear();
		static const Case* current;
		current = &c;
		g_onEvent = [](const std::string& e) {
			if (e != current->event)
				return;
			// The clock moves on inside the event, so the report's time checks run against a later
			// clock.
			netkit::AdvanceManualTime(20);
			if (current->action == UNSEAT)
				RemoveFromVehicle(CPlayerPoolManager::Find(uint8_t{0}));
			else
				PutInAsDriver(0, current->action == PUT_IN_1 ? 1 : 2);
		};
		_INCAR_SYNC_DATA car = InCar(9, 9);
		car.wKeys = 1;
		car.bytePlayerHealth = 80;
		car.fCarHealth = 500.0f;
		_ONFOOT_SYNC_DATA foot = OnFoot(9, 9);
		foot.wKeys = 1;
		foot.byteHealth = 80;
		foot.byteArmour = 20;
		foot.byteCurrentWeapon = 22;
		foot.iCash = -5;
		if (c.driving)
			SendInCar(0, first->GetID(), car);
		else
			SendOnFoot(0, foot);
		g_onEvent = nullptr;
		std::vector<std::string> trace = g_trace;
		size_t at = std::find(trace.begin(), trace.end(), c.event) - trace.begin();
		// EXPECT rather than ASSERT, so the remaining cases still run. When the event is missing,
		// at equals the trace size and the loop below checks nothing.
		EXPECT_LT(at, trace.size()) << ::testing::PrintToString(trace);
		// The seat change is told; the report is not, to the clients or the remote consoles.
		for (size_t i = at + 1; i < trace.size(); ++i) {
			EXPECT_NE(trace[i], "send raw");
			EXPECT_EQ(trace[i].find("Sync"), std::string::npos) << trace[i];
		}
		EXPECT_EQ(p->GetVehicle(), c.action == UNSEAT ? -1 : c.action == PUT_IN_1 ? 1 : 2);
		// Put-in and unseat leave the seat at 255; the report's own seat must not be stored over
		// it.
		EXPECT_EQ(p->GetVehicleSeat(), 255u) << "no seat number of the report";
		EXPECT_EQ(first->GetX(), 0.0f) << "no vehicle data of the report";
		// 1000 is vehicle 1's health before the report; the report's 500 must not land.
		EXPECT_EQ(first->GetHealth(), 1000.0f);
		if (!c.driving) {
			EXPECT_EQ(p->GetX(), 0.0f) << "no position of the report";
		}
		ResetWorld();
		netkit::SetManualTime(kStart);
	}
}

// A passenger message is the id, a vehicle byte, a 4-byte seat and three floats. The position and
// seat are stored, but the player is not seated. The relay is reliable and goes to everyone except
// the sender and recipients the sender is blocked to.
TEST_F(SyncTest, PassengerReports)
{
	CPlayerPool* p = At(0, 0, 0);
	CPlayerPool* other = At(1, 1, 1);
	CPlayerPool* blocked = At(2, 2, 2);
	p->SetSyncBlockedTo(blocked->GetID(), true);
	CVehiclePool* v = AddVehicle();
	auto send = [&](uint8_t vehicle, uint32_t seat, float x) {
		netkit::BitStream bs;
		bs.Write(static_cast<uint8_t>(ID_PASSENGER_SYNC));
		bs.Write(vehicle);
		bs.Write(seat);
		bs.Write(x);
		bs.Write(2.0f);
		bs.Write(3.0f);
		Raw(0, Bytes(bs));
	};
	send(v->GetID(), 2, 11.0f);
	EXPECT_EQ(p->GetX(), 11.0f);
	EXPECT_EQ(p->GetVehicleSeat(), 2u);
	EXPECT_EQ(p->GetVehicle(), -1);
	std::vector<SentMessage> m = To(other->GetID(), "Passenger");
	ASSERT_EQ(m.size(), 1u);
	// The relayed bytes are the player id, the vehicle id, and the seat's four bytes.
	EXPECT_EQ(m[0].bytes, (std::vector<unsigned char>{0, v->GetID(), 2, 0, 0, 0}));
	EXPECT_EQ(m[0].reliability, netkit::RELIABLE);
	EXPECT_TRUE(To(blocked->GetID(), "Passenger").empty());
	EXPECT_TRUE(To(0, "Passenger").empty());

	g_trace.clear();
	// A vehicle id with no vehicle behind it (99) is still stored, moved and relayed.
	send(99, 4, 12.0f);
	EXPECT_EQ(p->GetX(), 12.0f);
	EXPECT_EQ(p->GetVehicleSeat(), 4u);
	EXPECT_EQ(TraceOf("script onPlayerMove").size(), 1u);
	EXPECT_EQ(To(other->GetID(), "Passenger").size(), 1u);

	// A subject blocked from everybody sends no further Passenger relay.
	p->SetSyncBlocked(true);
	send(v->GetID(), 1, 13.0f);
	EXPECT_EQ(To(other->GetID(), "Passenger").size(), 1u);
}

} // namespace

namespace {

// In each second the first budget reports are relayed and the rest dropped and counted. Far past
// budget * kFloodFactor, the sender is kicked once and one flood line is printed; other players
// stay.
TEST_F(SyncTest, ABudgetPerSecondDropsTheExcessAndKicksAFlood)
{
	At(0, 0, 0);
	At(1, 0, 0);
	const uint32_t budget = CConfigLoader::GetSyncBudget();
	// dt 0 keeps every report inside the same second.
	EXPECT_EQ(Reports(static_cast<int>(budget) + 1, 0), budget) << "one second's worth, then dropped";
	EXPECT_EQ(CBudget::Dropped(0), 1u);
	netkit::AdvanceManualTime(1000);
	fake.sent.clear();
	EXPECT_EQ(Reports(1, 0), 1u) << "a new second, a new budget";

	// Far over: kicked once, with one line; what follows is dropped quietly.
	g_trace.clear();
	Reports(static_cast<int>(budget * kFloodFactor) + 10, 0);
	EXPECT_EQ(CPlayerPoolManager::Find(uint8_t{0}), nullptr);
	std::vector<std::string> names = fake.Names();
	EXPECT_EQ(std::count(names.begin(), names.end(), "Kicked"), 1);
	std::vector<std::string> lines = TraceOf("console CONNECTION");
	ASSERT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("Flood from") != l.npos; }), 1)
	    << ::testing::PrintToString(lines);
	EXPECT_NE(std::find_if(lines.begin(), lines.end(),
	                       [](auto& l) { return l.find("Flood from [10.0.0.0] | Index [0] | Dropped [") != l.npos; }),
	          lines.end());
	EXPECT_NE(CPlayerPoolManager::Find(uint8_t{1}), nullptr) << "the others stay";

	// Other calls have a budget of their own, far smaller.
	const uint32_t calls = CConfigLoader::GetCallBudget();
	// The call budget is counted apart from sync. Once player 1 has used all its calls, the next
	// call is refused while a sync is still taken.
	for (uint32_t i = 0; i < calls; ++i)
		EXPECT_TRUE(CBudget::Take(1, AddressOf(1), BudgetKind::Call));
	EXPECT_FALSE(CBudget::Take(1, AddressOf(1), BudgetKind::Call));
	EXPECT_TRUE(CBudget::Take(1, AddressOf(1), BudgetKind::Sync));
}

} // namespace
