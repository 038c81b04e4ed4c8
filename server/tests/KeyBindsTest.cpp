// Key-state change detection and the binds it calls.
#include "AdminFixture.h"

#include "Squirrel.h"

namespace {

// Player 1 is joined, and the trace is cleared so the join leaves no lines behind.
class KeyBindsTest : public AdminTest {
protected:
	void SetUp() override
	{
		AdminTest::SetUp();
		player = Join(1, "Bob");
		g_trace.clear();
	}
	// The trace without console lines and the sync entry points themselves.
	static std::vector<std::string> Changes()
	{
		std::vector<std::string> out;
		for (const std::string& e : Steps())
			if (e.rfind("keys ", 0) != 0)
				out.push_back(e);
		return out;
	}
	// Set by SetUp to the pool entry for player 1; the bind calls trace it as "player1".
	CPlayerPool* player = nullptr;
};

// Chooses which of the three sync entry points a case calls: the on-foot word, the aim word or the
// vehicle word.
enum Word { FOOT, AIM, VEHICLE };

// Changes are reported in key index order, not bit order. In 0x4001, bit 0 is key 8 and bit 14 is
// key 0, yet key 0 comes first. In the aim word only 0x0200 counts, and in the vehicle word 0x0200
// is key 17 rather than 10.
TEST_F(KeyBindsTest, EveryChangedKeyBitIsOneChangeLowestIndexFirst)
{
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
		// Each change produces the plugin callback and then the script event, both carrying the
		// key index and whether it is pressed.
		std::vector<std::string> expected;
		for (const std::string& change : c.changes) {
			expected.push_back("plugin KeyStateChange " + change);
			expected.push_back("script onPlayerKeyStateChange " + change);
		}
		EXPECT_EQ(Changes(), expected) << c.what;
	}
}

// A bind with SetDown(false) fires only when its key is released, and one with SetDown(true) only
// when its key is pressed; the opposite edge calls nothing.
TEST_F(KeyBindsTest, ABindFiresOnItsOwnEdgeOnly)
{
	AddFakeScript(2, "binds.nut");
	CKeyBind* onRelease = CKeyBinds::New(9);
	onRelease->SetFunc("Released");
	onRelease->SetDown(false);
	onRelease->SetScript(2);
	CKeyBind* onPress = CKeyBinds::New(3);
	onPress->SetFunc("Pressed");
	onPress->SetDown(true);
	onPress->SetScript(2);

	// Releasing 0x8000 (key 9) calls the release bind, passing the player as the first argument.
	CKeyBinds::PlayerKeySync(player, 0x8000, 0x0000);
	EXPECT_EQ(TraceOf("call"), (std::vector<std::string>{"call 2 Released player1"}));
	g_trace.clear();
	// Pressing key 9 again does not call the release bind.
	CKeyBinds::PlayerKeySync(player, 0x0000, 0x8000);
	EXPECT_TRUE(TraceOf("call").empty());
	CKeyBinds::PlayerKeySync(player, 0x0000, 0x0100);
	// The callback and the event come before the bind.
	EXPECT_EQ(Changes(), (std::vector<std::string>{"plugin KeyStateChange 9 true", "script onPlayerKeyStateChange 9 true",
	                                               "plugin KeyStateChange 3 true", "script onPlayerKeyStateChange 3 true",
	                                               "call 2 Pressed player1"}));
	g_trace.clear();
	// Releasing key 3 does not call the press bind.
	CKeyBinds::PlayerKeySync(player, 0x0100, 0x0000);
	EXPECT_TRUE(TraceOf("call").empty());
}

// Arguments follow the player in the order they were added. SetParamInt(0x100000007) keeps only 7,
// and the pointer is traced as "pointer" rather than by its value.
TEST_F(KeyBindsTest, ABindPassesThePlayerThenItsParameters)
{
	AddFakeScript(0, "binds.nut");
	CKeyBind* bind = CKeyBinds::New(17);
	bind->SetFunc("OnFire");
	bind->SetScript(0);
	bind->SetParamInt(5);
	bind->SetParamFloat(1.5f);
	std::string text = "hello";
	bind->SetParamString(text.c_str());
	text = "changed"; // the bind keeps its own copy
	bind->SetParamInt(0x100000007LL); // low 32 bits
	bind->SetParamInt(-2);
	int value = 0;
	bind->SetParamPointer(&value);
	EXPECT_EQ(bind->GetParamCount(), 6);
	// Bit 0x200 of the vehicle word is key 17, the key this bind sits on.
	CKeyBinds::VehicleKeySync(player, 0, 0x200);
	EXPECT_EQ(TraceOf("call"), (std::vector<std::string>{"call 0 OnFire player1 5 1.5 'hello' 7 -2 pointer"}));
}

// Keys 0 to 21 can be bound, while 22 and 255 are refused. A key holds at most one bind, and
// Remove returns true only when a bind existed.
TEST_F(KeyBindsTest, TheTableOfBinds)
{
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
	EXPECT_FALSE(CKeyBinds::Remove(21));
	EXPECT_FALSE(CKeyBinds::Remove(40));

	// A bind keeps at most 25 arguments, so the five extra SetParamInt calls are dropped. Its
	// function name is cut to 127 characters.
	bind = CKeyBinds::New(0);
	for (int i = 0; i < 30; ++i)
		bind->SetParamInt(i);
	EXPECT_EQ(bind->GetParamCount(), 25);
	bind->SetFunc(std::string(200, 'f').c_str());
	EXPECT_EQ(std::string(bind->GetFunc()), std::string(127, 'f'));
	EXPECT_STREQ(bindableKeys[22].szName, "");
	EXPECT_EQ(bindableKeys[22].iKind, -1);
	EXPECT_STREQ(bindableKeys[17].szName, "veh_fire");
}

// Script slot 7 holds no script, so the bind calls nothing, but the callback and the event still
// come.
TEST_F(KeyBindsTest, ABindOfAnEmptyScriptSlotCallsNothing)
{
	CKeyBind* bind = CKeyBinds::New(5);
	bind->SetFunc("Jump");
	bind->SetScript(7);
	CKeyBinds::PlayerKeySync(player, 0, 0x800);
	EXPECT_EQ(Changes(), (std::vector<std::string>{"plugin KeyStateChange 5 true",
	                                             "script onPlayerKeyStateChange 5 true"}));
}

// The script event for key 0 removes player 1, so key 8, also changed by 0x4001, is never
// reported.
TEST_F(KeyBindsTest, APlayerRemovedByAKeyEventEndsTheDetection)
{
	g_onEvent = [](const std::string& e) {
		if (e == "script onPlayerKeyStateChange 0 true")
			CPlayerPoolManager::Remove(uint8_t{1});
	};
	CKeyBinds::PlayerKeySync(player, 0, 0x4001);
	EXPECT_EQ(Changes(), (std::vector<std::string>{"plugin KeyStateChange 0 true",
	                                             "script onPlayerKeyStateChange 0 true"}));
}

} // namespace
