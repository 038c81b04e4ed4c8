// The event dispatchers: every plug-in called in load order, the chat verdicts, the arguments.
#include <gtest/gtest.h>

#include <functional>

#include "Callbacks.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PluginFixture.h"
#include "PluginManager.h"
#include "PluginTestHooks.h"
#include "VehiclePool.h"

namespace {

using Lines = std::vector<std::string>;

// Loading the test plug-ins and the shared log come from PluginFixture.
class CallbacksTest : public PluginFixture {};

TEST_F(CallbacksTest, WithNoPluginEveryDispatcherAgrees)
{
	// With no plug-in loaded, each verdict-returning dispatcher returns true. Null handles are
	// harmless here because no plug-in reads them.
	EXPECT_TRUE(CCallbacks::PlayerChat(nullptr, "hi"));
	EXPECT_TRUE(CCallbacks::PlayerAction(nullptr, "waves"));
	EXPECT_TRUE(CCallbacks::PlayerTeamChat(nullptr, 1, "go"));
	EXPECT_TRUE(CCallbacks::PlayerPM(nullptr, nullptr, "psst"));
	EXPECT_TRUE(CCallbacks::KeyStateChange(3, true));
	EXPECT_TRUE(CCallbacks::VehicleMove(nullptr, nullptr, 0, 0, 0, 1, 1, 1));
}

TEST_F(CallbacksTest, ChatVerdictsDropWhenAnyPluginObjectsAndEveryPluginIsAsked)
{
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	// The plug-in without callbacks sits between the two recorders. Each dispatcher has to skip
	// the missing export and still reach recorder_b.
	ASSERT_TRUE(CPluginManager::RequestLoad("minimal")); // exports no callback at all
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_b"));
	struct Chat {
		const char* name;
		std::function<bool()> raise;
	} chats[] = {
		{"PlayerChat", [] { return CCallbacks::PlayerChat(nullptr, "t"); }},
		{"PlayerAction", [] { return CCallbacks::PlayerAction(nullptr, "t"); }},
		{"PlayerTeamChat", [] { return CCallbacks::PlayerTeamChat(nullptr, 2, "t"); }},
		{"PlayerPM", [] { return CCallbacks::PlayerPM(nullptr, nullptr, "t"); }},
	};
	// Each row sets what recorders a and b return. Only 0 from both lets the line pass, and the -1
	// row shows that any nonzero value refuses.
	struct Verdicts {
		int a, b;
		bool passes;
	} verdicts[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}, {-1, 0, false}};
	for (const Chat& chat : chats) {
		for (const Verdicts& v : verdicts) {
			SCOPED_TRACE(std::string(chat.name) + " " + std::to_string(v.a) + "/" + std::to_string(v.b));
			SetVerdict("a", chat.name, v.a);
			SetVerdict("b", chat.name, v.b);
			Log().clear();
			EXPECT_EQ(chat.raise(), v.passes);
			// Two lines even when a refuses: the dispatcher keeps asking the remaining plug-ins
			// after a refusal, and minimal adds nothing.
			ASSERT_EQ(Log().size(), 2u);
			// rfind with position 0 is a starts-with test. Only the plug-in tag and the callback
			// name are checked, not the arguments.
			EXPECT_EQ(Log()[0].rfind(std::string("a ") + chat.name, 0), 0u);
			EXPECT_EQ(Log()[1].rfind(std::string("b ") + chat.name, 0), 0u);
		}
	}
}

TEST_F(CallbacksTest, ArgumentsReachThePluginUnchanged)
{
	// Ids 7 and 49 give two distinct handles, so the PM and kill cases can tell sender from
	// target.
	CPlayerPool* pPlayer = CPlayerPoolManager::New(7);
	CPlayerPool* pOther = CPlayerPoolManager::New(49);
	CVehiclePool* pVehicle = CVehiclePoolManager::New();
	CPickupPool* pPickup = CPickupPoolManager::New();
	ASSERT_TRUE(pPlayer && pOther && pVehicle && pPickup);
	ASSERT_TRUE(CPluginManager::RequestLoad("recorder_a"));
	// Typed constants give EventLine the callback's own parameter types, so an id is formatted as
	// a uint8_t and not as an int.
	const uint8_t u0 = 0, u2 = 2, u3 = 3, u9 = 9, u23 = 23, u200 = 200, u255 = 255;
	// Values such as 4000000000u, which is above INT32_MAX, and -5 next to 2147483647 check that
	// signed and unsigned widths reach the plug-in unchanged.
	struct Case {
		std::function<void()> raise;
		std::string line;
	} cases[] = {
		{[] { CCallbacks::ConsoleInput("say", "hello there"); }, EventLine("a", "ConsoleInput", "say", "hello there")},
		{[] { CCallbacks::TimeChange(23, 59); }, EventLine("a", "TimeChange", u23, uint8_t(59))},
		{[] { CCallbacks::KeyStateChange(9, false); }, EventLine("a", "KeyStateChange", u9, false)},
		{[&] { CCallbacks::PlayerConnect(pPlayer); }, EventLine("a", "PlayerConnect", pPlayer)},
		{[&] { CCallbacks::PlayerPart(pPlayer, 3); }, EventLine("a", "PlayerPart", pPlayer, u3)},
		{[&] { CCallbacks::PlayerTeamChat(pPlayer, 255, "x"); }, EventLine("a", "PlayerTeamChat", pPlayer, u255, "x")},
		{[&] { CCallbacks::PlayerPM(pPlayer, pOther, "hi"); }, EventLine("a", "PlayerPM", pPlayer, pOther, "hi")},
		{[&] { CCallbacks::PlayerFailedPM(pPlayer, 200, "hi"); }, EventLine("a", "PlayerFailedPM", pPlayer, u200, "hi")},
		{[&] { CCallbacks::PlayerCommand(pPlayer, "/go", ""); }, EventLine("a", "PlayerCommand", pPlayer, "/go", "")},
		{[&] { CCallbacks::PlayerKill(pOther, pPlayer, 2, 9); }, EventLine("a", "PlayerKill", pOther, pPlayer, u2, u9)},
		{[&] { CCallbacks::PlayerDeath(pPlayer, 0); }, EventLine("a", "PlayerDeath", pPlayer, u0)},
		{[&] { CCallbacks::PlayerEnterVehicle(pPlayer, pVehicle, true); },
		 EventLine("a", "PlayerEnterVehicle", pPlayer, pVehicle, true)},
		{[&] { CCallbacks::PlayerRequestAmmuWeapon(pPlayer, 9, 4000000000u); },
		 EventLine("a", "PlayerRequestAmmuWeapon", pPlayer, u9, 4000000000u)},
		{[&] { CCallbacks::PlayerCashChange(pPlayer, -5, 2147483647); },
		 EventLine("a", "PlayerCashChange", pPlayer, -5, 2147483647)},
		{[&] { CCallbacks::PlayerMove(pPlayer, 1.5f, -2, 3, 4, 5, 6.25f); },
		 EventLine("a", "PlayerMove", pPlayer, 1.5f, -2.0f, 3.0f, 4.0f, 5.0f, 6.25f)},
		{[&] { CCallbacks::PickupHit(pPlayer, pPickup); }, EventLine("a", "PickupHit", pPlayer, pPickup)},
		{[&] { CCallbacks::VehicleHealthChange(pVehicle, 1000, 250.5f); },
		 EventLine("a", "VehicleHealthChange", pVehicle, 1000.0f, 250.5f)},
		{[&] { CCallbacks::VehicleMove(pVehicle, nullptr, 1, 2, 3, -1, -2, -3); },
		 EventLine("a", "VehicleMove", pVehicle, nullptr, 1.0f, 2.0f, 3.0f, -1.0f, -2.0f, -3.0f)},
	};
	for (const Case& c : cases) {
		// The log is cleared per case, so the single expected line shows that the one loaded
		// plug-in saw that callback once.
		Log().clear();
		c.raise();
		EXPECT_EQ(Log(), Lines{c.line});
	}
}

} // namespace
