// The world tick with the driven clock: the game clock, the weather, pickup and
// vehicle respawns.
#include "AdminFixture.h"

#include "CarCols.h"
#include "GameProc.h"
#include "NetSends.h"
#include "WorldRandom.h"

namespace {

// Each test starts with players 0 and 1 joined, both sync marks at kStart, and empty send and
// trace logs. A test's first At() therefore measures elapsed time from kStart, and its assertions
// see only what that tick produced.
class GameProcTest : public AdminTest {
protected:
	void SetUp() override
	{
		AdminTest::SetUp();
		Join(0, "Alice");
		Join(1, "Bob");
		// With the marks at kStart, the offset given to At() is the elapsed time, so At(kStart +
		// 500) is exactly 500 ms since the last clock and weather sync.
		CGameProc::m_uiLastTimeSync = kStart;
		CGameProc::m_uiLastWeatherSync = kStart;
		// The joins above sent and traced their own lines; clearing them keeps the expected traces
		// to the tick alone.
		fake.sent.clear();
		g_trace.clear();
	}
	void TearDown() override
	{
		// The random source and the car colour lists are set through static calls, so they are
		// reset here; otherwise a test's fixed source or colour lists would carry into the next
		// test.
		WorldRandom::SetSource(nullptr);
		CCarColManager::RemoveAll();
		AdminTest::TearDown();
	}
	// The order of the three steps is the order the expected traces assume: clock and weather
	// lines first, then pickups, then vehicles.
	static void Tick()
	{
		CGameProc::TimeAndWeatherSync();
		CGameProc::PickupRespawn();
		CGameProc::VehicleRespawn();
	}
	// One call is one server frame: the manual network clock is set first, so every step in Tick
	// reads the same time.
	void At(uint32_t ms)
	{
		netkit::SetManualTime(ms);
		Tick();
	}
	// Gives the bytes only when exactly one message of that name reached player 1; none or a
	// duplicate gives an empty vector, which fails any byte comparison.
	std::vector<unsigned char> Sent(const std::string& name)
	{
		std::vector<SentMessage> m = To(1, name);
		return m.size() == 1 ? m[0].bytes : std::vector<unsigned char>{};
	}
};

// A minute of 59 or more wraps to 0 and carries into the hour, and an hour of 23 or more wraps to
// 0. For example, 10:75 becomes 11:00 rather than 10:76, and 200:255 becomes 0:00. hourSent marks
// the cases where the hour changed.
TEST_F(GameProcTest, TheClockStepsOneMinuteAndRollsOverTheHour)
{
	const struct {
		uint8_t hour, minute;
		uint8_t newHour, newMinute;
		bool hourSent;
	} cases[] = {
		{23, 59, 0, 0, true},
		{12, 30, 12, 31, false},
		{12, 59, 13, 0, true},
		{0, 58, 0, 59, false},
		// Stored out of range by a script: rolls over instead of counting on.
		{10, 75, 11, 0, true},
		{30, 59, 0, 0, true},
		{200, 255, 0, 0, true},
	};
	// now keeps growing across cases, and each At() moves the sync mark, so every case is exactly
	// 500 ms after the last and makes one step.
	uint32_t now = kStart;
	for (const auto& c : cases) {
		CConfigLoader::SetHour(c.hour);
		CConfigLoader::SetMinute(c.minute);
		g_trace.clear();
		fake.sent.clear();
		now += 500; // the default rate 4: one minute per 500 ms
		At(now);
		std::string label = std::to_string(c.hour) + ":" + std::to_string(c.minute);
		EXPECT_EQ(CConfigLoader::GetHour(), c.newHour) << label;
		EXPECT_EQ(CConfigLoader::GetMinute(), c.newMinute) << label;
		std::string h = std::to_string(c.newHour), m = std::to_string(c.newMinute);
		std::vector<std::string> expected;
		// When the hour changes, its two lines come before the minute's. The plugin callback and
		// the script event follow the SetMinute send and carry the new time.
		if (c.hourSent)
			expected = {"send SetHour", "rcon SetTime 255 " + h + " 0"};
		for (const std::string& e : {std::string("send SetMinute"), "plugin TimeChange " + h + " " + m,
		                             "script onTimeChange " + h + " " + m})
			expected.push_back(e);
		EXPECT_EQ(g_trace, expected) << label;
		// The SetMinute payload is the single byte of the new minute.
		EXPECT_EQ(Sent("SetMinute"), (std::vector<unsigned char>{c.newMinute})) << label;
		if (c.hourSent) {
			EXPECT_EQ(Sent("SetHour"), (std::vector<unsigned char>{c.newHour})) << label;
		}
	}
}

// Rate r makes a minute every 125 * r ms: rate 4 gives 500, rate 1 gives 125, and rate 255 gives
// 31875. A tick 1 ms short changes nothing.
TEST_F(GameProcTest, TheRateSetsTheLengthOfAMinute)
{
	const struct {
		uint8_t rate;
		uint32_t notYet, due;
	} cases[] = {{4, 499, 500}, {1, 124, 125}, {255, 31874, 31875}};
	for (const auto& c : cases) {
		CConfigLoader::SetTimeRate(c.rate);
		CConfigLoader::SetMinute(0);
		// The previous case moved the mark, so it is put back to kStart before each rate is
		// measured.
		CGameProc::m_uiLastTimeSync = kStart;
		At(kStart + c.notYet);
		EXPECT_EQ(CConfigLoader::GetMinute(), 0) << int(c.rate);
		At(kStart + c.due);
		EXPECT_EQ(CConfigLoader::GetMinute(), 1) << int(c.rate);
		// Measured from the turn of the step.
		At(kStart + c.due + c.notYet);
		EXPECT_EQ(CConfigLoader::GetMinute(), 1) << int(c.rate);
		At(kStart + c.due + c.due);
		EXPECT_EQ(CConfigLoader::GetMinute(), 2) << int(c.rate);
	}
	// Rate 0 never steps, even after 10,000,000 ms; the minute stays at the 2 left by the last
	// case.
	CConfigLoader::SetTimeRate(0);
	At(kStart + 10000000);
	EXPECT_EQ(CConfigLoader::GetMinute(), 2) << "rate 0 stops the clock";
}

// The elapsed time is an unsigned difference. 0x000000F4 - 0xFFFFFF00 wraps to 256 + 244 = 500,
// which is one minute at rate 4, while 0xF3 gives 499.
TEST_F(GameProcTest, TheClockAcrossTheWrapOfTheNetworkClock)
{
	CGameProc::m_uiLastTimeSync = 0xFFFFFF00u;
	CConfigLoader::SetMinute(0);
	At(0xFFFFFF00u + 499); // still before the wrap
	At(0x000000F3u);       // 499 ms after the mark, past the wrap
	EXPECT_EQ(CConfigLoader::GetMinute(), 0);
	At(0x000000F4u);
	EXPECT_EQ(CConfigLoader::GetMinute(), 1);
}

// Given to WorldRandom::SetSource in the weather test, so the drawn weather is fixed rather than
// random.
int Two()
{
	return 7; // 7 % 5 = 2
}

// The time rate is 0, so no clock lines mix into the trace. The weather is drawn every WeatherRate
// ms. The plugin and script handlers run before the stored weather changes and before the
// SetWeather send and rcon line.
TEST_F(GameProcTest, TheWeatherChangesAtItsRateAndHandlersSeeTheOldOne)
{
	WorldRandom::SetSource(&Two);
	CConfigLoader::SetTimeRate(0);
	CConfigLoader::SetWeatherRate(10000);
	// g_onEvent runs for each traced event; here it checks that the weather is still the old 4
	// while the WeatherChange handlers run.
	g_onEvent = [](const std::string& e) {
		if (e.find("WeatherChange") != std::string::npos) {
			EXPECT_EQ(CConfigLoader::GetWeather(), 4) << e;
		}
	};
	At(kStart + 9999);
	EXPECT_TRUE(g_trace.empty());
	At(kStart + 10000);
	EXPECT_EQ(g_trace, (std::vector<std::string>{"plugin WeatherChange 4 2", "script onWeatherChange 4 2",
	                                             "send SetWeather", "rcon SetWeather 255 2"}));
	EXPECT_EQ(CConfigLoader::GetWeather(), 2);
	EXPECT_EQ(Sent("SetWeather"), (std::vector<unsigned char>{2}));

	// The same weather again is a change all the same.
	g_onEvent = nullptr;
	g_trace.clear();
	At(kStart + 20000);
	EXPECT_EQ(TraceOf("script"), (std::vector<std::string>{"script onWeatherChange 2 2"}));

	// Weather rate 0 never changes the weather, even 5,000,000 ms on.
	CConfigLoader::SetWeatherRate(0);
	g_trace.clear();
	At(kStart + 5000000);
	EXPECT_TRUE(g_trace.empty()) << "weather rate 0 freezes the weather";
}

TEST_F(GameProcTest, PickupsComeBackAfterTheirRespawnTimeAcrossTheWrap)
{
	CConfigLoader::SetTimeRate(0);
	CConfigLoader::SetWeatherRate(0);
	// The player-owned pool belongs to player 1, so only player 1 should receive its spawn
	// message.
	CPickupPool* global = CPickupPoolManager::New();
	CPickupPool* own = CClientPickupPoolManager::New(1);
	CPickupPool* waiting = CPickupPoolManager::New();
	ASSERT_TRUE(global && own && waiting);
	const uint32_t picked = 0xFFFF0000u;
	for (CPickupPool* p : {global, own, waiting}) {
		p->SetRespawnTime(60000);
		p->SetPickedUpTime(picked);
		p->SetSpawned(false);
	}
	// This pool falls due at picked + 90000, so it is still down when the other two come back at
	// picked + 60000.
	waiting->SetPickedUpTime(picked + 30000);

	// At 59999 ms after pick-up, 1 ms short of the respawn time, nothing is spawned or traced.
	At(picked + 59999); // past the wrap already
	EXPECT_FALSE(global->GetSpawned());
	EXPECT_TRUE(g_trace.empty());

	At(picked + 60000);
	EXPECT_TRUE(global->GetSpawned());
	EXPECT_TRUE(own->GetSpawned());
	EXPECT_FALSE(waiting->GetSpawned());
	// Each respawn traces its send, then the plugin callback with the pickup's ID, then the script
	// event; the global pool comes before the player's own.
	std::string g = std::to_string(global->GetID()), o = std::to_string(own->GetID());
	EXPECT_EQ(g_trace, (std::vector<std::string>{"send PickupSpawn", "plugin PickupRespawn " + g,
	                                             "script onPickupRespawn", "send PickupSpawn",
	                                             "plugin PickupRespawn " + o, "script onPickupRespawn"}));
	// The global one to everybody, the player's own to its owner only.
	EXPECT_EQ(To(0, "PickupSpawn").size(), 1u);
	EXPECT_EQ(To(1, "PickupSpawn").size(), 2u);

	g_trace.clear();
	At(picked + 60005);
	EXPECT_TRUE(g_trace.empty()) << "a spawned pickup is not sent again";
}

// The plugin callback removes every pickup. The script event must then be skipped, since the
// pickup it would name no longer exists.
TEST_F(GameProcTest, APickupDeletedByItsRespawnCallbackIsNotRaisedToScripts)
{
	CPickupPool* p = CPickupPoolManager::New();
	p->SetRespawnTime(1000);
	p->SetPickedUpTime(kStart);
	p->SetSpawned(false);
	g_onEvent = [](const std::string& e) {
		if (e.rfind("plugin PickupRespawn", 0) == 0)
			CPickupPoolManager::RemoveAll();
	};
	// Time and weather keep their rates in this test; TraceOf keeps only the script lines, so
	// clock messages do not matter.
	At(kStart + 1000);
	EXPECT_TRUE(TraceOf("script onPickupRespawn").empty());
	EXPECT_EQ(CPickupPoolManager::Count(), 0u);
}

// A vehicle that has been used and has no driver respawns 210000 ms after its last use. It returns
// to its spawn point with health 1000, is marked unused, has its last-use time set to 0, and gets
// a colour pair drawn from its model's list.
TEST_F(GameProcTest, AVehicleAbandonedFor210SecondsGoesBackWithFullHealth)
{
	CConfigLoader::SetTimeRate(0);
	CConfigLoader::SetWeatherRate(0);
	CCarCols* colours = CCarColManager::New(130);
	colours->AddColour(1, 2);
	colours->AddColour(3, 4);
	colours->AddColour(5, 6);
	CVehiclePool* v = AddVehicle(130, 500.0f, 600.0f);
	v->SetSpawnX(1.0f);
	v->SetSpawnY(2.0f);
	v->SetSpawnZ(3.0f);
	v->SetSpawnRotation(0.5f);
	v->SetRandomColour1(true);
	v->SetRandomColour2(true);
	v->SetHealth(0.0f);
	v->SetBeenUsed(true);
	v->SetLastUsedTime(kStart);
	// This vehicle is just as overdue, but it has a driver, so it stays where it is.
	CVehiclePool* driven = AddVehicle(130);
	driven->SetBeenUsed(true);
	driven->SetLastUsedTime(kStart);
	driven->SetDriver(0);
	// This vehicle was never used, so its last-use time alone never makes it respawn.
	CVehiclePool* untouched = AddVehicle(130, 9.0f, 9.0f);
	untouched->SetLastUsedTime(kStart);

	At(kStart + 209999);
	EXPECT_EQ(v->GetX(), 500.0f);
	EXPECT_TRUE(g_trace.empty());

	At(kStart + 210000);
	EXPECT_EQ(v->GetX(), 1.0f);
	EXPECT_EQ(v->GetY(), 2.0f);
	EXPECT_EQ(v->GetZ(), 3.0f);
	EXPECT_EQ(v->GetRotation(), 0.5f);
	EXPECT_EQ(v->GetHealth(), 1000.0f);
	EXPECT_FALSE(v->GetBeenUsed());
	EXPECT_EQ(v->GetLastUsedTime(), 0u);
	// The two colours must come from one listed pair, so a mix such as 1 and 4 fails.
	bool bListedPair = (v->GetColour1() == 1 && v->GetColour2() == 2) ||
	                   (v->GetColour1() == 3 && v->GetColour2() == 4) ||
	                   (v->GetColour1() == 5 && v->GetColour2() == 6);
	EXPECT_TRUE(bListedPair) << int(v->GetColour1()) << " " << int(v->GetColour2());
	std::string id = std::to_string(v->GetID());
	EXPECT_EQ(g_trace,
	          (std::vector<std::string>{"send VehicleSpawn", "plugin VehicleRespawn " + id, "script onVehicleRespawn"}));
	// The spawn message carries the new state.
	std::vector<SentMessage> spawn = To(1, "VehicleSpawn");
	ASSERT_EQ(spawn.size(), 1u);
	// The sent bytes must equal the record built from the vehicle after the reset, which shows the
	// spawn is sent after the new state is set.
	EXPECT_EQ(spawn[0].bytes, RecordBytes(CNetSends::VehicleData(v)));
	EXPECT_EQ(driven->GetX(), 0.0f);
	EXPECT_EQ(untouched->GetX(), 9.0f);

	// A random model is drawn again, and its colours from its own list.
	for (uint8_t model = 130; model <= 235; ++model)
		if (!CCarColManager::Find(model))
			CCarColManager::New(model)->AddColour(model, model);
	// Every model from 130 to 235 now has a list whose only pair is (model, model), so the new
	// colours equal the drawn model. Model 130 is the exception, because its list still holds the
	// three earlier pairs.
	v->SetRandomModel(true);
	v->SetBeenUsed(true);
	// The last use is set to the previous respawn, so the next one falls due at kStart + 420000.
	v->SetLastUsedTime(kStart + 210000);
	At(kStart + 420000);
	EXPECT_GE(v->GetModel(), 130);
	EXPECT_LE(v->GetModel(), 235);
	if (v->GetModel() != 130) {
		EXPECT_EQ(v->GetColour1(), v->GetModel());
		EXPECT_EQ(v->GetColour2(), v->GetModel());
	}
}

// The plugin callback removes vehicle 1 while it is respawning. No script event may follow, and
// only the unused vehicle is left.
TEST_F(GameProcTest, AVehicleDeletedByItsRespawnCallbackIsNotRaisedToScripts)
{
	CVehiclePool* v = AddVehicle(130);
	v->SetBeenUsed(true);
	v->SetLastUsedTime(kStart);
	// Because it was never used, this second vehicle does not respawn; it stays as the one
	// counted.
	AddVehicle(131)->SetBeenUsed(false);
	g_onEvent = [](const std::string& e) {
		if (e.rfind("plugin VehicleRespawn", 0) == 0)
			CVehiclePoolManager::Remove(uint8_t{1});
	};
	At(kStart + 210000);
	EXPECT_TRUE(TraceOf("script onVehicleRespawn").empty());
	EXPECT_EQ(CVehiclePoolManager::Count(), 1u);
}

} // namespace
