// Every event of the table reaches a script with its arguments as the script types they
// stand for; an empty text arrives as null.
#include <gtest/gtest.h>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "ScriptEvents.h"
#include "ScriptFixture.h"
#include "VehiclePool.h"

namespace {

// One row per scripted event: its handler name and one kind letter per argument, in order.
struct Event {
	const char* szName;
	const char* szKinds;
};

// Filled from the SCRIPT_EVENTS list, each entry expanded by EVENT_ROW into a {name, kinds} row.
const Event kEvents[] = {
#define EVENT_ROW(name, kinds) {name, kinds},
	SCRIPT_EVENTS(EVENT_ROW)
#undef EVENT_ROW
};

// The typeof name a script reports for an argument of the given kind letter; any letter not listed
// counts as a string.
const char* ScriptType(char kind)
{
	switch (kind) {
	case 'P': return "Player";
	case 'V': return "Vehicle";
	case 'K': return "Pickup";
	case 'I': return "integer";
	case 'F': return "float";
	case 'B': return "bool";
	default: return "string";
	}
}

TEST_F(ScriptTest, EveryEventArrivesWithItsArgumentTypes)
{
	// Each generated handler passes vargv to Types, which records one line such as "onX Player
	// integer": the event name, then the typeof of each argument.
	std::string strScript = "function Types(name, args) { local s = name; foreach (a in args) s += \" \" + typeof a; Record(s); }\n";
	for (const Event& e : kEvents)
		strScript += std::string("function ") + e.szName + "(...) { Types(\"" + e.szName + "\", vargv); }\n";
	ASSERT_NE(Load(strScript), nullptr);
	CPlayerPool* pPlayer = CPlayerPoolManager::New(1);
	CVehiclePool* pVehicle = CVehiclePoolManager::New();
	CPickupPool* pPickup = CPickupPoolManager::New();
	ASSERT_TRUE(pPlayer && pVehicle && pPickup);

	for (const Event& e : kEvents) {
		std::string strExpected = e.szName;
		CScripting::PushFunction(e.szName);
		// One sample value is pushed per kind letter, and the expected line grows in step, so
		// their order must match.
		for (const char* p = e.szKinds; *p; ++p) {
			switch (*p) {
			case 'P': CScripting::PushPlayerPointer(pPlayer); break;
			case 'V': CScripting::PushVehiclePointer(pVehicle); break;
			case 'K': CScripting::PushPickupPointer(pPickup); break;
			case 'I': CScripting::PushInteger(3); break;
			case 'F': CScripting::PushFloat(1.5f); break;
			case 'B': CScripting::PushBool(true); break;
			default: CScripting::PushString("text"); break;
			}
			strExpected += std::string(" ") + ScriptType(*p);
		}
		// Cleared so that only this call's record is compared.
		Log().clear();
		CScripting::CallFunction();
		EXPECT_EQ(Log(), std::vector<std::string>{strExpected});
	}
	// Once every event has received these records, each reference count is back at 1.
	EXPECT_EQ(pPlayer->GetRefCount(), 1);
	EXPECT_EQ(pPickup->GetRefCount(), 1);

	Log().clear();
	CScripting::PushFunction("onConsoleInput");
	CScripting::PushString("say");
	// An empty text is expected to arrive as null rather than as a string.
	CScripting::PushString("");
	CScripting::CallFunction();
	EXPECT_EQ(Log(), std::vector<std::string>{"onConsoleInput string null"});

	// A missing record arrives as null and the later arguments keep their places.
	Log().clear();
	CScripting::PushFunction("onPlayerPart");
	CScripting::PushPlayerPointer(nullptr);
	CScripting::PushInteger(1);
	CScripting::CallFunction();
	EXPECT_EQ(Log(), std::vector<std::string>{"onPlayerPart null integer"});

	// The records are removed only after every call has finished using them.
	CPlayerPoolManager::Remove(pPlayer);
	CVehiclePoolManager::Remove(pVehicle);
	CPickupPoolManager::Remove(pPickup);
}

} // namespace
