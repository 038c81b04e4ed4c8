// Key-state change detection, and the binds it calls in real scripts.
#include "AdminFixture.h"

#include "Squirrel.h"

namespace {

class KeyBindsTest : public AdminTest {
protected:
	void SetUp() override
	{
		// Bob joins as id 1 and the trace is cleared, so each test starts with only its own key
		// events.
		AdminTest::SetUp();
		player = Join(1, "Bob");
		g_trace.clear();
	}
	// The trace without console lines and the sync entry points themselves.
	static std::vector<std::string> Changes()
	{
		std::vector<std::string> out;
		// rfind(prefix, 0) != 0 keeps entries that do not start with "keys ".
		for (const std::string& e : Steps())
			if (e.rfind("keys ", 0) != 0)
				out.push_back(e);
		return out;
	}
	CPlayerPool* player = nullptr;
};

enum Word { FOOT, AIM, VEHICLE };

TEST_F(KeyBindsTest, EveryChangedKeyBitIsOneChangeLowestIndexFirst)
{
	// Each key index stands for one bit of its word. Bits with no key (0x00F8 on foot, every bit
	// but 0x0200 in the aim word) report nothing. Several changes come out lowest key index first:
	// 0x4001 gives key 0 before key 8. The vehicle word's keys are 11 to 21.
	const struct {
		const char* what;
		Word word;
		uint16_t oldKeys, newKeys;
		std::vector<std::string> changes; // "key pressed"
	} cases[] = {
		{"crouch while going forward", FOOT, 0x8000, 0x8100, {"3 true"}},
		{"forward let go", FOOT, 0x8000, 0x0000, {"9 false"}},
		{"aim and backward at once", FOOT, 0x0000, 0x4001, {"0 true", "8 true"}},
		{"fire on foot", FOOT, 0x0000, 0x0200, {"10 true"}},
		{"bits that are no key", FOOT, 0x0000, 0x00F8, {}},
		{"every foot key", FOOT, 0x0000, 0xFFFF,
		 {"0 true", "1 true", "2 true", "3 true", "4 true", "5 true", "6 true", "7 true", "8 true", "9 true",
		  "10 true"}},
		{"fire from the aim word", AIM, 0x0000, 0x0200, {"10 true"}},
		{"only fire counts in the aim word", AIM, 0x0000, 0xFDFF, {}},
		{"fire released in the aim word", AIM, 0x0200, 0x0001, {"10 false"}},
		{"vehicle fire is not fire", VEHICLE, 0x0000, 0x0200, {"17 true"}},
		{"handbrake and left let go", VEHICLE, 0x2001, 0x0000, {"11 false", "21 false"}},
		{"horn pressed, throttle released", VEHICLE, 0x0400, 0x0100, {"16 true", "18 false"}},
		{"every vehicle key", VEHICLE, 0xFFFF, 0x0000,
		 {"11 false", "12 false", "13 false", "14 false", "15 false", "16 false", "17 false", "18 false",
		  "19 false", "20 false", "21 false"}},
	};
	for (const auto& c : cases) {
		g_trace.clear();
		switch (c.word) {
		case FOOT: CKeyBinds::PlayerKeySync(player, c.oldKeys, c.newKeys); break;
		case AIM: CKeyBinds::AimKeySync(player, c.oldKeys, c.newKeys); break;
		case VEHICLE: CKeyBinds::VehicleKeySync(player, c.oldKeys, c.newKeys); break;
		}
		std::vector<std::string> expected;
		// Each change is expected as the plug-in call followed by the script event.
		for (const std::string& change : c.changes) {
			expected.push_back("plugin KeyStateChange " + change);
			expected.push_back("script onPlayerKeyStateChange " + change);
		}
		EXPECT_EQ(Changes(), expected) << c.what;
	}
}

// Scripts that print each key change and each call of their bound functions.
std::string KeyScript(const std::string& name)
{
	// Each script gets its own global me, so printed lines show which script handled the event or
	// bind.
	return "me <- \"" + name + "\";\n"
	       "function onPlayerKeyStateChange(player, key, pressed) { print(me + \" key \" + key + \" \" + pressed); }\n"
	       "function Released(player) { print(me + \" Released \" + player); }\n"
	       "function Pressed(player) { print(me + \" Pressed \" + player); }\n";
}

TEST_F(KeyBindsTest, ABindFiresOnItsOwnEdgeOnlyAndInItsOwnScript)
{
	LoadScript("first.nut", KeyScript("first"));
	LoadScript("second.nut", KeyScript("second"));
	LoadScript("binds.nut", KeyScript("binds"));
	// Both binds name script 2, the third one loaded. Key 9 fires on release and key 3 on press.
	CKeyBind* onRelease = CKeyBinds::New(9);
	onRelease->SetFunc("Released");
	onRelease->SetDown(false);
	onRelease->SetScript(2);
	CKeyBind* onPress = CKeyBinds::New(3);
	onPress->SetFunc("Pressed");
	onPress->SetDown(true);
	onPress->SetScript(2);

	// Releasing key 9 calls Released and pressing it calls nothing; the press bind on key 3
	// behaves the other way round. With both changes at once, key 3 goes first, and each key's
	// event reaches all three scripts before its bind runs.
	const struct {
		uint16_t oldKeys, newKeys;
		std::vector<std::string> printed;
	} cases[] = {
		{0x8000, 0x0000, {"first key 9 false", "second key 9 false", "binds key 9 false", "binds Released Bob"}},
		{0x0000, 0x8000, {"first key 9 true", "second key 9 true", "binds key 9 true"}},
		// The event reaches every script before the bind is called.
		{0x8000, 0x0100,
		 {"first key 3 true", "second key 3 true", "binds key 3 true", "binds Pressed Bob", "first key 9 false",
		  "second key 9 false", "binds key 9 false", "binds Released Bob"}},
		{0x0100, 0x0000, {"first key 3 false", "second key 3 false", "binds key 3 false"}},
	};
	for (const auto& c : cases) {
		g_trace.clear();
		CKeyBinds::PlayerKeySync(player, c.oldKeys, c.newKeys);
		EXPECT_EQ(Printed(), c.printed) << c.oldKeys << " to " << c.newKeys;
	}
	// Only the fixture's reference remains once the event and bind calls are done.
	EXPECT_EQ(player->GetRefCount(), 1) << "the references held for the calls are dropped";
}

TEST_F(KeyBindsTest, ABindPassesThePlayerThenItsParameters)
{
	LoadScript("binds.nut",
	           "function OnFire(player, ...) {\n"
	           "  local text = typeof player + \" \" + player;\n"
	           "  foreach (value in vargv) text += \" \" + typeof value + \":\" + value;\n"
	           "  print(text);\n"
	           "}\n");
	// Key 17 is pressed by bit 0x0200 of the vehicle word.
	CKeyBind* bind = CKeyBinds::New(17);
	bind->SetFunc("OnFire");
	bind->SetScript(0);
	bind->SetParamInt(5);
	bind->SetParamFloat(1.5f);
	std::string text = "hello";
	bind->SetParamString(text.c_str());
	text = "changed"; // the bind keeps its own copy
	// 0x100000007 keeps its low 32 bits, giving 7. 0xFFFFFFFF arrives as -1, 0x80000000 as
	// -2147483648, and the empty string as null.
	bind->SetParamInt(0x100000007LL); // low 32 bits
	bind->SetParamInt(-2);
	bind->SetParamInt(0xFFFFFFFFLL);
	bind->SetParamInt(0x80000000LL);
	bind->SetParamString("");
	int value = 0;
	bind->SetParamPointer(&value);
	// Nine parameters are counted: every SetParam call made, the overwritten string included.
	EXPECT_EQ(bind->GetParamCount(), 9);
	CKeyBinds::VehicleKeySync(player, 0, 0x200);
	std::vector<std::string> printed = Printed();
	ASSERT_EQ(printed.size(), 1u);
	const std::string expected = "Player Bob integer:5 float:1.5 string:hello integer:7 integer:-2 integer:-1 "
	                             "integer:-2147483648 null:null ";
	EXPECT_EQ(printed[0].substr(0, expected.size()), expected);
	// The user pointer's text form holds its address.
	char address[32];
	snprintf(address, sizeof(address), "%p", static_cast<void*>(&value));
	// The search starts after the checked prefix, so it only matches the pointer's text.
	EXPECT_NE(printed[0].find(address, expected.size()), std::string::npos) << printed[0];

	// All 25 parameters arrive; the 26th was never kept.
	ASSERT_TRUE(CKeyBinds::Remove(17));
	LoadScript("count.nut", "function Count(player, ...) { print(player + \" \" + vargv.len() + \" \" + vargv[24]); }");
	bind = CKeyBinds::New(16);
	bind->SetFunc("Count");
	bind->SetScript(1);
	for (int i = 0; i < 26; ++i)
		bind->SetParamInt(i);
	g_trace.clear();
	CKeyBinds::VehicleKeySync(player, 0, 0x100);
	EXPECT_EQ(Printed(), (std::vector<std::string>{"Bob 25 24"}));
}

TEST_F(KeyBindsTest, ABindWithNothingToCallCallsNothing)
{
	// The three binds target script 7, which is not loaded, a function that is not defined, and a
	// global that is an integer.
	CKeyBind* emptySlot = CKeyBinds::New(5);
	emptySlot->SetFunc("Jump");
	emptySlot->SetScript(7);
	LoadScript("other.nut", "function Jump(player) { print(\"jumped\"); }\nSprint <- 3;\n");
	CKeyBind* undefined = CKeyBinds::New(6);
	undefined->SetFunc("Undefined");
	undefined->SetScript(0);
	CKeyBind* notAFunction = CKeyBinds::New(4);
	notAFunction->SetFunc("Sprint");
	notAFunction->SetScript(0);
	testing::internal::CaptureStdout();
	// 0x1C00 changes keys 4, 5 and 6 on foot, one for each bind.
	CKeyBinds::PlayerKeySync(player, 0, 0x1C00);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Changes(), (std::vector<std::string>{"plugin KeyStateChange 4 true", "script onPlayerKeyStateChange 4 true",
	                                             "plugin KeyStateChange 5 true", "script onPlayerKeyStateChange 5 true",
	                                             "plugin KeyStateChange 6 true", "script onPlayerKeyStateChange 6 true"}));
	EXPECT_TRUE(Printed().empty());
	// The VM stack is back to one slot, so the failed lookups leave nothing pushed.
	EXPECT_EQ(sq_gettop(CSquirrelManager::Find(uint8_t{0})->GetVM()), 1);
}

TEST_F(KeyBindsTest, TheTableOfBinds)
{
	// Only keys 0 to 21 can be bound; 22 and 255 give null.
	EXPECT_EQ(CKeyBinds::New(22), nullptr);
	EXPECT_EQ(CKeyBinds::New(255), nullptr);
	EXPECT_EQ(CKeyBinds::Find(22), nullptr);
	CKeyBind* bind = CKeyBinds::New(21);
	ASSERT_NE(bind, nullptr);
	EXPECT_EQ(bind->GetKey(), 21u);
	EXPECT_EQ(bind->GetParamCount(), 0);
	EXPECT_EQ(CKeyBinds::New(21), nullptr) << "one bind per key";
	EXPECT_EQ(CKeyBinds::Find(21), bind);
	EXPECT_TRUE(CKeyBinds::Remove(21));
	// Removing a missing bind or an out-of-range key returns false.
	EXPECT_FALSE(CKeyBinds::Remove(21));
	EXPECT_FALSE(CKeyBinds::Remove(40));

	bind = CKeyBinds::New(0);
	for (int i = 0; i < 30; ++i)
		bind->SetParamInt(i);
	// Parameters are capped at 25, and function names at 127 characters.
	EXPECT_EQ(bind->GetParamCount(), 25);
	bind->SetFunc(std::string(200, 'f').c_str());
	EXPECT_EQ(std::string(bind->GetFunc()), std::string(127, 'f'));
	// Entry 22 is the blank end entry of the table, with kind -1.
	EXPECT_STREQ(bindableKeys[22].szName, "");
	EXPECT_EQ(bindableKeys[22].iKind, -1);
	EXPECT_STREQ(bindableKeys[17].szName, "veh_fire");
}

TEST_F(KeyBindsTest, APlayerRemovedByAKeyEventEndsTheDetection)
{
	// Bob is removed inside the first script event, so key 8, the second change of 0x4001, is
	// never reported.
	g_onEvent = [](const std::string& e) {
		if (e == "script onPlayerKeyStateChange 0 true")
			CPlayerPoolManager::Remove(uint8_t{1});
	};
	CKeyBinds::PlayerKeySync(player, 0, 0x4001);
	EXPECT_EQ(Changes(), (std::vector<std::string>{"plugin KeyStateChange 0 true",
	                                             "script onPlayerKeyStateChange 0 true"}));
}

} // namespace
