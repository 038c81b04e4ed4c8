// The script functions of the shared world: the clock and the weather with their events and the
// driven clock, the game settings reaching every player, weapon shops, markers, camera effects
// and key binds fired from a sync message.
#include "WorldFixture.h"

#include <cstring>

#include "AmmuPool.h"
#include "GameProc.h"
#include "KeyBinds.h"

namespace {

using Lines = std::vector<std::string>;

// Adds a watcher script whose handlers print the new values together with what the getters still
// return while the event is being raised.
class WorldFuncsTest : public ScriptWorldTest {
protected:
	void SetUp() override
	{
		ScriptWorldTest::SetUp();
		// Handlers read the world back while the change is being raised.
		ASSERT_NE(LoadScript("watcher.nut",
		                     "function onTimeChange(h, m) { print(\"time \" + h + \":\" + m + \" was \" + GetHour() + \":\" + GetMinute()); }\n"
		                     "function onWeatherChange(a, b) { print(\"weather \" + a + \" \" + b + \" was \" + GetWeather()); }\n"),
		          nullptr);
	}

	// The single byte of the last message of that name to player id.
	int LastByte(uint8_t id, const std::string& name) const
	{
		// -1 stands for no such message, or one whose payload is not exactly one byte.
		std::vector<SentMessage> sent = To(id, name);
		if (sent.empty() || sent.back().bytes.size() != 1)
			return -1;
		return sent.back().bytes[0];
	}
};

TEST_F(WorldFuncsTest, ClockAndWeatherAreRaisedBeforeTheyAreStoredAndSent)
{
	// Each case holds an expression, the ordered trace it should produce, and the hour, minute and
	// weather afterwards, starting from 12:30 and weather 4.
	const struct {
		const char* expr;
		Lines order;
		int hour, minute, weather;
	} cases[] = {
		{"SetHour(25)", {"plugin TimeChange 25 30", "script onTimeChange 25 30", "print time 25:30 was 12:30", "send SetHour"},
		 25, 30, 4},
		{"SetMinute(70)",
		 {"plugin TimeChange 25 70", "script onTimeChange 25 70", "print time 25:70 was 25:30", "send SetMinute"}, 25, 70, 4},
		{"SetTime(7, 5)",
		 {"plugin TimeChange 7 5", "script onTimeChange 7 5", "print time 7:5 was 25:70", "send SetHour", "send SetMinute"},
		 7, 5, 4},
		{"SetTime(256 + 23, -1)",
		 {"plugin TimeChange 23 255", "script onTimeChange 23 255", "print time 23:255 was 7:5", "send SetHour",
		  "send SetMinute"},
		 23, 255, 4},
		{"SetWeather(300)",
		 {"plugin WeatherChange 4 44", "script onWeatherChange 4 44", "print weather 4 44 was 4", "send SetWeather"}, 23, 255,
		 44},
		{"SetTimeRate(9)", {}, 23, 255, 44},
	};
	// Cases run in sequence and build on each other: the "was" text of each case is the state left
	// by the one before.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.expr);
		g_trace.clear();
		// Values are kept as bytes: 256 + 23 becomes 23, -1 becomes 255 and 300 becomes 44. The
		// plugin and script events come first, the handler still reads the old values, and the
		// send comes last.
		EXPECT_EQ(Eval(c.expr), "true");
		EXPECT_EQ(Order(), c.order);
		EXPECT_EQ(Eval("GetHour() + \":\" + GetMinute() + \" \" + GetWeather()"),
		          std::to_string(c.hour) + ":" + std::to_string(c.minute) + " " + std::to_string(c.weather));
		for (uint8_t id : {1, 2}) {
			// The hour is 12 only before any SetHour has been sent, so -1 there means no message;
			// the same holds for minute 30 and weather 4.
			EXPECT_EQ(LastByte(id, "SetHour"), c.hour == 12 ? -1 : c.hour);
			EXPECT_EQ(LastByte(id, "SetMinute"), c.minute == 30 ? -1 : c.minute);
			EXPECT_EQ(LastByte(id, "SetWeather"), c.weather == 4 ? -1 : c.weather);
		}
	}
}

TEST_F(WorldFuncsTest, RatesDriveTheClockAndTheWeather)
{
	// The sync stamps are set to kStart so that each manual time below is an elapsed time counted
	// from it.
	CGameProc::m_uiLastTimeSync = kStart;
	CGameProc::m_uiLastWeatherSync = kStart;
	// 256 + 2 is stored as the byte 2, and the weather rate in seconds is stored as 120000 ms.
	ExpectAll({
		{"SetTimeRate(256 + 2)", "true"},
		{"GetTimeRate()", "2"},
		{"SetWeatherRate(120)", "true"},
		{"GetWeatherRate()", "120"},
		{"GetWeatherLock()", "false"},
	});
	EXPECT_EQ(CConfigLoader::GetWeatherRate(), 120000u);
	EXPECT_TRUE(Order().empty()) << "rates are stored only";

	// One game minute lasts rate x 125 ms.
	netkit::SetManualTime(kStart + 249);
	CGameProc::TimeAndWeatherSync();
	EXPECT_TRUE(TraceOf("script onTimeChange").empty());
	netkit::SetManualTime(kStart + 250);
	CGameProc::TimeAndWeatherSync();
	EXPECT_EQ(TraceOf("script onTimeChange"), Lines{"script onTimeChange 12 31"});

	ExpectAll({{"SetTimeRate(0)", "true"}});
	// The weather interval is 120 s: 119999 ms is one short, and 120000 ms gives exactly one
	// change.
	netkit::SetManualTime(kStart + 119999);
	CGameProc::TimeAndWeatherSync();
	EXPECT_TRUE(TraceOf("script onWeatherChange").empty());
	netkit::SetManualTime(kStart + 120000);
	CGameProc::TimeAndWeatherSync();
	EXPECT_EQ(TraceOf("script onWeatherChange").size(), 1u);

	// Locking stops the weather; unlocking gives 600 s whatever the interval was.
	ExpectAll({
		{"SetWeatherLock(true)", "true"},
		{"GetWeatherLock()", "true"},
		{"GetWeatherRate()", "0"},
		{"SetWeatherRate(30)", "true"},
		{"SetWeatherLock(false)", "true"},
		{"GetWeatherRate()", "600"},
		{"GetWeatherLock()", "false"},
		// Seconds that do not fit clamp instead of wrapping.
		{"SetWeatherRate(-5)", "true"},
		{"GetWeatherLock()", "true"},
		{"SetWeatherRate(4294968)", "true"},
		{"GetWeatherRate()", "4294967"},
		{"SetWeatherRate(0x7FFFFFFFFFFF)", "true"},
		{"GetWeatherRate()", "4294967"},
	});
	// 4294968 s is more than UINT32_MAX ms, so it is clamped to UINT32_MAX; read back in seconds
	// that is 4294967.
	EXPECT_EQ(CConfigLoader::GetWeatherRate(), UINT32_MAX);
	g_trace.clear();
	// At 600 s past the last change nothing happens, because the interval is now the clamped one.
	netkit::SetManualTime(kStart + 120000 + 600000);
	CGameProc::TimeAndWeatherSync();
	EXPECT_TRUE(TraceOf("script onWeatherChange").empty());
}

TEST_F(WorldFuncsTest, GameSettingsReachEveryPlayer)
{
	// Each case has a setter, its getter, the text the getter gives, and a check on the received
	// record.
	const struct {
		const char* set;
		const char* get;
		const char* value;
		bool (*check)(const _GAME_SETTINGS&);
	} cases[] = {
		{"SetGravity(0.01)", "GetGravity()", "0.01", [](const _GAME_SETTINGS& g) { return g.fGravity == 0.01f; }},
		{"SetGamespeed(2.5)", "GetGamespeed()", "2.5", [](const _GAME_SETTINGS& g) { return g.fGameSpeed == 2.5f; }},
		{"SetWaterLevel(-1.5)", "GetWaterLevel()", "-1.5", [](const _GAME_SETTINGS& g) { return g.fWaterLevel == -1.5f; }},
		{"SetDriveOnWater(true)", "GetDriveOnWater()", "true", [](const _GAME_SETTINGS& g) { return g.bDriveOnWater == 1; }},
		{"SetFlyingCars(true)", "GetFlyingCars()", "true", [](const _GAME_SETTINGS& g) { return g.bFlyingCars == 1; }},
		{"SetTaxiBoostJump(true)", "GetTaxiBoostJump()", "true",
		 [](const _GAME_SETTINGS& g) { return g.bTaxiBoostJump == 1; }},
		{"SetPerfectHandling(true)", "GetPerfectHandling()", "true",
		 [](const _GAME_SETTINGS& g) { return g.bPerfectHandling == 1; }},
		{"SetFastSwitch(true)", "GetFastSwitch()", "true", [](const _GAME_SETTINGS& g) { return g.bFastSwitch == 1; }},
		{"SetJumpSwitch(false)", "GetJumpSwitch()", "false", [](const _GAME_SETTINGS& g) { return g.bJumpSwitch == 0; }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.set);
		fake.sent.clear();
		EXPECT_EQ(Eval(c.set), "true");
		EXPECT_EQ(Eval(c.get), c.value);
		for (uint8_t id : {1, 2}) {
			// Each setter sends the whole settings record once to each player.
			std::vector<SentMessage> sent = To(id, "GameSettings");
			ASSERT_EQ(sent.size(), 1u);
			ASSERT_EQ(sent[0].bytes.size(), sizeof(_GAME_SETTINGS));
			_GAME_SETTINGS received;
			// The bytes are copied out, because the payload need not be aligned for the packed
			// record.
			memcpy(&received, sent[0].bytes.data(), sizeof(received));
			EXPECT_TRUE(c.check(received));
			// What a player receives is byte for byte the server's current record.
			EXPECT_EQ(memcmp(&received, &pGameSettings, sizeof(received)), 0);
		}
	}
	// The earlier changes stay in the record.
	const float fGravity = pGameSettings.fGravity; // the record is packed: no reference into it
	EXPECT_EQ(fGravity, 0.01f);
	EXPECT_EQ(int{pGameSettings.bDriveOnWater}, 1);
}

TEST_F(WorldFuncsTest, WeaponShopSlots)
{
	// Shop 0, slot 2 starts with weapon 17 at cost 100.
	CAmmuPool* shop = CAmmuPoolManager::New(0);
	ASSERT_NE(shop, nullptr);
	shop->SetWeapon(2, 17);
	shop->SetWeaponCost(2, 100);
	// Slots run from 0 to 3, and shop 1 does not exist. The weapon and shop numbers are kept as
	// bytes (300 → 44, 256 → shop 0), and a cost of -1 becomes 0xFFFFFFFF.
	ExpectAll({
		{"SetAmmuWeapon(0, 2, 300, 500)", "true"},
		{"SetAmmuWeapon(0, 4, 1, 1)", "false"},
		{"SetAmmuWeapon(0, -1, 1, 1)", "false"},
		{"SetAmmuWeapon(1, 0, 1, 1)", "false"},
		{"SetAmmuWeapon(256, 3, 22, -1)", "true"},
		{"IsAmmuWeaponEnabled(0, 1)", "false"},
		{"SetAmmuWeaponEnabled(0, 1, true)", "true"},
		{"IsAmmuWeaponEnabled(0, 1)", "true"},
		{"IsAmmuWeaponEnabled(0, 4)", "false"},
		{"SetAmmuWeaponEnabled(0, 4, true)", "false"},
		{"SetAmmuWeaponEnabled(3, 0, true)", "false"},
		{"IsAmmuWeaponEnabled(3, 0)", "false"},
	});
	EXPECT_EQ(shop->GetWeapon(2), 44u);
	EXPECT_EQ(shop->GetWeaponCost(2), 500u);
	EXPECT_EQ(shop->GetWeapon(3), 22u);
	EXPECT_EQ(shop->GetWeaponCost(3), 0xFFFFFFFFu);
	// Slot 0 was never given a weapon by these calls.
	EXPECT_EQ(shop->GetWeapon(0), 0u);
	EXPECT_TRUE(fake.sent.empty()) << "players see it when they next ask the shop";
}

TEST_F(WorldFuncsTest, MarkersAndWeaponDamage)
{
	// Marker 260 is kept as 4. A non-Vector position or an instance with no player raises the type
	// error, while a Player() that wraps no player only returns false.
	ExpectAll({
		{"CreateMarker(260, Vector(1, 2.5, -3))", "true"},
		{"CreateMarker(1, 7)", "error: invalid instance type"},
		{"CreateMarker(1, Player())", "error: invalid instance type"},
		{"CreateMarkerForPlayer(amy, 3, Vector(4, 5, 6))", "true"},
		{"CreateMarkerForPlayer(Player(), 3, Vector(4, 5, 6))", "false"},
		{"CreateMarkerForPlayer(2, 3, Vector(4, 5, 6))", "error: invalid instance type"},
		{"CreateMarkerForPlayer(amy, 3, amy)", "error: invalid instance type"},
		{"SetWeaponDamage(300, 257)", "true"},
	});
	// CreateMarker reaches both players as text message 16, and CreateMarkerForPlayer reaches only
	// amy.
	EXPECT_EQ(Texts(1), Lines{"16 4 1.000000 2.500000 -3.000000"});
	EXPECT_EQ(Texts(2), (Lines{"16 4 1.000000 2.500000 -3.000000", "16 3 4.000000 5.000000 6.000000"}));
	std::vector<SentMessage> damage = To(1, "SetWepDam");
	ASSERT_EQ(damage.size(), 1u);
	// The weapon and damage values are sent as bytes (300 → 44, 257 → 1) in a single broadcast.
	EXPECT_EQ(damage[0].bytes, (std::vector<unsigned char>{44, 1}));
	EXPECT_TRUE(damage[0].broadcast);
}

TEST_F(WorldFuncsTest, CameraEffectsAreStoredAndToldToTheirPlayerOnly)
{
	// Each effect has its name, the number of its text message, and the getter that reads the
	// stored flag.
	const struct {
		const char* name;
		const char* number;
		bool (CPlayerPool::*get)() const;
	} effects[] = {
		{"GreenScanLines", "24", &CPlayerPool::GetGreenScanLines},
		{"WhiteScanLines", "25", &CPlayerPool::GetWhiteScanLines},
		{"CinematicBorder", "23", &CPlayerPool::GetCinematicBorder},
	};
	for (const auto& e : effects) {
		SCOPED_TRACE(e.name);
		fake.sent.clear();
		const std::string set = std::string("Set") + e.name, get = std::string("Get") + e.name;
		// A Player() that wraps no player gives false, a non-Player value raises the instance
		// error, and a plain integer passed to the getter fails the parameter check.
		ExpectAll({
			{get + "(bob)", "false"},
			{set + "(bob, true)", "true"},
			{get + "(bob)", "true"},
			{get + "(amy)", "false"},
			{set + "(bob, false)", "true"},
			{set + "(bob, true)", "true"},
			{set + "(Player(), true)", "false"},
			{get + "(Player())", "false"},
			{set + "(1, true)", "error: invalid instance type"},
			{get + "(Vector())", "error: invalid instance type"},
			{get + "(1)", "error: parameter 1 has an invalid type 'integer' ; expected: 'instance'"},
		});
		// The stored flag is the last value set, true.
		EXPECT_TRUE((bob->*e.get)());
		const std::string prefix = std::string(e.number) + " 1 ";
		// Every set on bob sends "number 1 value" to bob alone, whether or not the value changed:
		// true, false, true.
		EXPECT_EQ(Texts(1), (Lines{prefix + "1", prefix + "0", prefix + "1"}));
		EXPECT_TRUE(Texts(2).empty());
	}
}

class KeyBindFuncsTest : public ScriptWorldTest {};

TEST_F(KeyBindFuncsTest, AKeyInASyncMessageCallsTheBoundFunction)
{
	// The first bind takes the jump key. The second BindKey on the same key returns null.
	ExpectAll({
		{"typeof BindKey(KEY_ONFOOT_JUMP, true, \"Report\", 1, 2.5, \"text\", true, null, {}, 0x100000007)",
		 "userpointer"},
		{"typeof BindKey(KEY_ONFOOT_JUMP, true, \"Report\")", "null"},
	});
	CKeyBind* bind = CKeyBinds::Find(5);
	ASSERT_NE(bind, nullptr);
	// 0x100000007 is stored as 7, so the kept values are 1, 2.5, the text and 7.
	EXPECT_EQ(bind->GetParamCount(), 4) << "bool, null and a table take no slot";

	g_trace.clear();
	// The player who pressed comes first, then the stored values.
	SendOnFoot(1, [] {
		_ONFOOT_SYNC_DATA d = OnFoot(1.0f, 2.0f);
		d.wKeys = 0x800; // jump
		return d;
	}());
	EXPECT_EQ(Printed(), Lines{"Report Player:Bob integer:1 float:2.5 string:text integer:7"});
	// Released: a bind that fires on press does not fire again.
	g_trace.clear();
	// A message without the jump bit counts as a release; it raises the key-state event for key 5,
	// but the bind, made for presses, does not run.
	SendOnFoot(1, OnFoot(1.0f, 2.0f));
	EXPECT_EQ(TraceOf("script onPlayerKeyStateChange"), Lines{"script onPlayerKeyStateChange 5 false"});
	EXPECT_TRUE(Printed().empty());
	// Neither the bind nor the call kept a reference to bob.
	EXPECT_EQ(bob->GetRefCount(), 1);
}

// What a bind keeps differs from what a timer keeps: no entity (it takes no slot), and a
// text whole, where a timer cuts it at 255 characters.
TEST_F(KeyBindFuncsTest, ABindKeepsNoEntityAndItsTextsWhole)
{
	CSquirrel* pOther = LoadScript("lens.nut", std::string(kEvalSource) +
	                                               "function Lens(player, ...) {\n"
	                                               "  local t = \"Lens\";\n"
	                                               "  foreach (v in vargv) t += \" \" + (typeof v == \"string\" ? v.len() : typeof v);\n"
	                                               "  print(t);\n"
	                                               "}\n");
	ASSERT_NE(pOther, nullptr);
	const std::string strLong(300, 'x');
	// The bind stores 1, the player, the 300-character text and 2.
	EXPECT_EQ(Eval("typeof BindKey(KEY_ONFOOT_JUMP, true, \"Lens\", 1, FindPlayer(1), \"" + strLong + "\", 2)", pOther),
	          "userpointer");
	ASSERT_NE(CKeyBinds::Find(5), nullptr);
	EXPECT_EQ(CKeyBinds::Find(5)->GetParamCount(), 3) << "the player takes no slot";

	g_trace.clear();
	SendOnFoot(1, [] {
		_ONFOOT_SYNC_DATA d = OnFoot(1.0f, 2.0f);
		d.wKeys = 0x800; // jump
		return d;
	}());
	// The callback's first parameter takes the pressing player; the stored player is dropped and
	// the text arrives whole.
	EXPECT_EQ(Printed(), Lines{"Lens integer 300 integer"});
	EXPECT_EQ(bob->GetRefCount(), 1);
}

TEST_F(KeyBindFuncsTest, OneBindPerKeyWhicheverScriptMadeIt)
{
	CSquirrel* pOther = LoadScript("other.nut", kEvalSource);
	ASSERT_NE(pOther, nullptr);
	EXPECT_EQ(Eval("typeof BindKey(KEY_VEHICLE_HORN, false, \"Report\")"), "userpointer");
	// The horn key is already bound by the eval script, so a second script cannot bind it.
	EXPECT_EQ(Eval("BindKey(KEY_VEHICLE_HORN, true, \"Report\")", pOther), "null");
	// Any script can unbind the key; a second unbind finds nothing and returns false.
	EXPECT_EQ(Eval("UnbindKey(KEY_VEHICLE_HORN)", pOther), "true");
	EXPECT_EQ(Eval("UnbindKey(KEY_VEHICLE_HORN)", pOther), "false");
	EXPECT_EQ(Eval("typeof BindKey(KEY_VEHICLE_HORN, true, \"Report\")", pOther), "userpointer");
	// The new bind belongs to the script that made it and fires on press.
	EXPECT_EQ(CKeyBinds::Find(16)->GetScript(), pOther->GetID());
	EXPECT_TRUE(CKeyBinds::Find(16)->GetDown());

	// Key 22 is refused, as are a missing function or a non-text function; unbinding a key that
	// has no bind returns false.
	ExpectAll({
		{"BindKey(22, true, \"Report\")", "null"},
		{"BindKey(3, true)", "null"},
		{"BindKey(3, true, 5)", "null"},
		{"UnbindKey(22)", "false"},
		{"UnbindKey(3)", "false"},
	});
	EXPECT_EQ(CKeyBinds::Find(3), nullptr);
}

TEST_F(KeyBindFuncsTest, BindsKeepAtMost25ValuesAndAHandleThatIsNotTheirAddress)
{
	// acall passes 30 extra values, and only 25 are kept.
	ExpectAll({
		{"typeof BindKey.acall([this, 7, true, \"Report\"].extend(array(30, 9)))", "userpointer"},
	});
	ASSERT_NE(CKeyBinds::Find(7), nullptr);
	EXPECT_EQ(CKeyBinds::Find(7)->GetParamCount(), 25);

	// Top-level code runs before its script is in the table: no owner, so no bind.
	CSquirrel* pTop = LoadScript("top.nut", "print(\"top \" + BindKey(8, true, \"Report\"));\n"
	                                        "function Bind() { return BindKey(8, true, \"Report\"); }\n");
	ASSERT_NE(pTop, nullptr);
	EXPECT_EQ(Printed(), Lines{"top null"});
	EXPECT_EQ(CKeyBinds::Find(8), nullptr);
	ASSERT_TRUE(pTop->PushFunction("Bind"));
	// BindKey returns a pointer handle that is not the address of the bind itself.
	ScriptReturn handle = pTop->CallFunctionAndRetn();
	ASSERT_EQ(handle.iKind, SCRIPT_POINTER);
	ASSERT_NE(CKeyBinds::Find(8), nullptr);
	EXPECT_NE(handle.value.pPointer, static_cast<void*>(CKeyBinds::Find(8)));
}

} // namespace
