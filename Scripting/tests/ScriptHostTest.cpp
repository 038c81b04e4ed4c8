// Loading and unloading scripts, and delivering events to them: order, halts, nested
// events, held references, the resting stack, broken files and the full table; what a
// script's code makes in each place it runs.
#include <gtest/gtest.h>

#include <thread>

#include "HashPool.h"
#include "KeyBinds.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "ScriptFixture.h"
#include "SquirrelSockets.h"
#include "SquirrelTimers.h"

namespace {

using Lines = std::vector<std::string>;

// A script that reports every onTest and onInner it gets; onOuter may raise onInner.
std::string Reporter(const std::string& strMe, const std::string& strExtra = "")
{
	// Each record starts with the script's own name from the global me, so the order of lines in
	// Log() shows which script got an event and when; strExtra is appended after the two handlers,
	// so extra handlers can read me too.
	return "me <- \"" + strMe + "\";\n"
	       "function onTest(n) { Record(me + \":test:\" + n); }\n"
	       "function onInner(n) { Record(me + \":inner:\" + n); }\n" +
	       strExtra;
}

// Pushes the event name and then one integer before the call, the order CScripting expects; the
// result is stored only when a pointer is given, and the tests below expect 1 for an event that
// ran its course and 0 for one a script halted.
void RaiseTest(int n, int* piResult = nullptr)
{
	CScripting::PushFunction("onTest");
	CScripting::PushInteger(n);
	int iResult = CScripting::CallFunction();
	if (piResult)
		*piResult = iResult;
}

TEST_F(ScriptTest, EventsReachEveryScriptInSlotOrderAndFreedSlotsAreReusedFirst)
{
	CSquirrel* p0 = Load(Reporter("s0"));
	Load(Reporter("s1"));
	Load(Reporter("s2"));
	ASSERT_EQ(CSquirrelManager::Count(), 3);
	int iResult = -1;
	// Slots 0, 1 and 2 were filled in turn, so delivery order matches load order here.
	RaiseTest(1, &iResult);
	EXPECT_EQ(iResult, 1);
	EXPECT_EQ(Log(), (Lines{"s0:test:1", "s1:test:1", "s2:test:1"}));

	ASSERT_TRUE(CSquirrelManager::Remove(p0));
	EXPECT_EQ(CSquirrelManager::Count(), 2);
	Log().clear();
	RaiseTest(2);
	EXPECT_EQ(Log(), (Lines{"s1:test:2", "s2:test:2"}));

	// The freed slot 0 is taken before the unused slot 3, so s3 gets ID 0 and is now first to
	// receive events although it was loaded last.
	CSquirrel* pNew = Load(Reporter("s3"));
	ASSERT_NE(pNew, nullptr);
	EXPECT_EQ(pNew->GetID(), 0);
	Log().clear();
	RaiseTest(3);
	EXPECT_EQ(Log(), (Lines{"s3:test:3", "s1:test:3", "s2:test:3"}));
}

TEST_F(ScriptTest, AHaltInTheFirstScriptStopsThatEventOnly)
{
	Load(Reporter("s0", "function onHalt() { Record(me); Halt(); }"));
	Load(Reporter("s1", "function onHalt() { Record(me); }"));
	Load(Reporter("s2", "function onHalt() { Record(me); }"));
	CScripting::PushFunction("onHalt");
	// s0 halts, so s1 and s2 never see onHalt and the call reports 0.
	EXPECT_EQ(CScripting::CallFunction(), 0);
	EXPECT_EQ(Log(), (Lines{"s0"}));

	Log().clear();
	// The next event reaches all three scripts, so a halt does not carry over past the event it
	// stopped.
	RaiseTest(7);
	EXPECT_EQ(Log(), (Lines{"s0:test:7", "s1:test:7", "s2:test:7"}));
	// The lock is free: another thread raises an event and comes back.
	std::thread other([] { RaiseTest(8); });
	// The join can only return if the event lock was released when the earlier calls ended.
	other.join();
	// Three records from event 7 plus three from event 8, raised on the other thread.
	EXPECT_EQ(Log().size(), 6u);
}

TEST_F(ScriptTest, ANestedEventIsDeliveredInFullAndTheOuterOneGoesOn)
{
	// Only s1 raises onInner, so the inner event is delivered whole inside the outer one: after
	// s1's outer record and before s2's.
	const std::string strOuter = "function onOuter(n) { Record(me + \":outer\"); if (me == \"s1\") RaiseEvent(\"onInner\", 5); }\n";
	Load(Reporter("s0", strOuter));
	Load(Reporter("s1", strOuter));
	Load(Reporter("s2", strOuter));
	CScripting::PushFunction("onOuter");
	CScripting::PushInteger(0);
	EXPECT_EQ(CScripting::CallFunction(), 1);
	// The raising script is busy, so the inner event skips it.
	EXPECT_EQ(Log(), (Lines{"s0:outer", "s1:outer", "s0:inner:5", "s2:inner:5", "s2:outer"}));
	// Zero means the nested push-and-call left nothing pending that could spill into the next
	// event.
	EXPECT_EQ(CScripting::GetPendingCalls(), 0u);
}

TEST_F(ScriptTest, HeldPlayerAndPickupReferencesAreDroppedAfterEachCall)
{
	const std::string strBody = "function onPicked(player, pickup) { Record(typeof player + \" \" + typeof pickup); }";
	Load(strBody);
	Load(strBody);
	CPlayerPool* pPlayer = CPlayerPoolManager::New(7);
	CPickupPool* pPickup = CPickupPoolManager::New();
	ASSERT_NE(pPlayer, nullptr);
	ASSERT_NE(pPickup, nullptr);
	CScripting::PushFunction("onPicked");
	CScripting::PushPlayerPointer(pPlayer);
	CScripting::PushPickupPointer(pPickup);
	CScripting::CallFunction();
	EXPECT_EQ(Log(), (Lines{"Player Pickup", "Player Pickup"}));
	// The single reference left belongs to the pool's table; the references taken for the two
	// scripts' arguments were all released when the call ended.
	EXPECT_EQ(pPlayer->GetRefCount(), 1);
	EXPECT_EQ(pPickup->GetRefCount(), 1);

	// A record the table let go of during the call lives until the call ends.
	pPlayer->Grab();
	// Slot 0 holds the first script loaded with strBody.
	CSquirrel* pScript = CSquirrelManager::Find(static_cast<uint8_t>(0));
	ASSERT_TRUE(pScript->PushFunction("onPicked"));
	pScript->PushPlayerPointer(pPlayer);
	// A null pickup pointer reaches the script as null, as the "Player null" record shows.
	pScript->PushPickupPointer(nullptr);
	// Three references: the table's, the one taken by Grab, and the one held for the pushed
	// argument.
	EXPECT_EQ(pPlayer->GetRefCount(), 3);
	CPlayerPoolManager::Remove(pPlayer);
	// The table lets go, but the pending argument keeps the record alive until the call.
	EXPECT_EQ(pPlayer->GetRefCount(), 2);
	pScript->CallFunction();
	// Only the reference from Grab is left once the call has ended.
	EXPECT_EQ(pPlayer->GetRefCount(), 1);
	EXPECT_EQ(Log().back(), "Player null");
	// Releases that last reference, taken by Grab above.
	pPlayer->Drop();
	CPickupPoolManager::Remove(pPickup);
}

TEST_F(ScriptTest, TheStackIsAtRestAfterEveryKindOfCall)
{
	CSquirrel* pScript = Load("notAFunction <- 5;\n"
	                          "function fails(...) { throw \"boom\"; }\n"
	                          "function halts(...) { Halt(); return 1; }\n"
	                          "function fine(...) { return [1, 2]; }\n"
	                          "function nested(...) { RaiseEvent(\"fine\", 1); }\n");
	ASSERT_NE(pScript, nullptr);
	HSQUIRRELVM v = pScript->GetVM();
	testing::internal::CaptureStdout();
	// Six cases: no such function, a global that is not a function, a throw, a halt, an array
	// returned, and a nested event raised from inside the call.
	for (const char* szName : {"missing", "notAFunction", "fails", "halts", "fine", "nested"}) {
		CScripting::PushFunction(szName);
		CScripting::PushString("text");
		CScripting::PushFloat(1.5f);
		CScripting::CallFunction();
		// Whatever happened inside the call, the VM must come back to this same resting height.
		EXPECT_EQ(sq_gettop(v), 1) << "event " << szName;
		// The call with a result is made only when PushFunction found something to call.
		if (pScript->PushFunction(szName)) {
			pScript->PushInteger(1);
			pScript->CallFunctionAndRetn();
		}
		EXPECT_EQ(sq_gettop(v), 1) << "call with result " << szName;
	}
	std::string strOut = testing::internal::GetCapturedStdout();
	// Only fails throws, and its error is printed to the stdout captured since the loop began.
	EXPECT_NE(strOut.find("AN ERROR HAS OCCURRED [boom]"), std::string::npos) << strOut;
	// A halt from a call with a result is cleared and does not cut the next event short.
	Load(Reporter("s1"));
	RaiseTest(1);
	// pScript has no onTest, so s1's line alone shows the event got past it.
	EXPECT_EQ(Log(), (Lines{"s1:test:1"}));
}

TEST_F(ScriptTest, MissingBrokenAndFailingFilesStayLoaded)
{
	testing::internal::CaptureStdout();
	// A path with no file behind it still gets a script object and a slot.
	CSquirrel* pMissing = CSquirrelManager::New((m_strDir + "/none.nut").c_str());
	// A folder given as the script path.
	CSquirrel* pDirectory = CSquirrelManager::New(m_strDir.c_str());
	// A syntax error, reported by the compiler as the " : error " line checked below.
	CSquirrel* pBroken = Load("function onTest(n) { Record(\"broken\") \n local = ;");
	// The throw at top level ends the run there: onTest, defined before it, exists, and never,
	// defined after it, does not.
	CSquirrel* pFailing = Load("function onTest(n) { Record(\"failing:\" + n); }\n throw \"top\";\n"
	                           "function never(n) {}");
	std::string strOut = testing::internal::GetCapturedStdout();
	ASSERT_NE(pMissing, nullptr);
	ASSERT_NE(pDirectory, nullptr);
	ASSERT_NE(pBroken, nullptr);
	ASSERT_NE(pFailing, nullptr);
	// All four keep their slots even though none of them ran cleanly.
	EXPECT_EQ(CSquirrelManager::Count(), 4);
	EXPECT_NE(strOut.find(" : error "), std::string::npos) << strOut;
	EXPECT_NE(strOut.find("AN ERROR HAS OCCURRED [top]"), std::string::npos) << strOut;
	// A missing file, and a folder in its place, each say so on one line.
	EXPECT_NE(strOut.find("Script \"" + m_strDir + "/none.nut\" not found: no file " + m_strDir + "/none.nut"),
	          std::string::npos)
		<< strOut;
	EXPECT_NE(strOut.find("Script \"" + m_strDir + "\" not found"), std::string::npos) << strOut;

	RaiseTest(4);
	// The broken script never compiled, so only the failing one has an onTest.
	EXPECT_EQ(Log(), (Lines{"failing:4"}));
	EXPECT_FALSE(pFailing->PushFunction("never"));
	// Lookup by the same path finds the script object even though its file was never read.
	EXPECT_EQ(CSquirrelManager::Find((m_strDir + "/none.nut").c_str()), pMissing);
	EXPECT_TRUE(CSquirrelManager::Remove((m_strDir + "/none.nut").c_str()));
	EXPECT_EQ(CSquirrelManager::Count(), 3);
}

TEST_F(ScriptTest, ANameIsKeptWholeAndFoundExactly)
{
	// Forty characters plus the folder and ".nut" give a name well past 31 characters.
	std::string strName(40, 'n');
	std::string strPath = Write(strName + ".nut", "");
	CSquirrel* pScript = CSquirrelManager::New(strPath.c_str());
	ASSERT_NE(pScript, nullptr);
	EXPECT_EQ(pScript->GetScriptName(), strPath);
	EXPECT_EQ(CSquirrelManager::Find(strPath.c_str()), pScript);
	// A 31-character prefix does not match, so names are compared whole, not cut to a fixed
	// length.
	EXPECT_EQ(CSquirrelManager::Find(strPath.substr(0, 31).c_str()), nullptr);
	EXPECT_EQ(CSquirrelManager::Find(pScript->GetVM()), pScript);
	EXPECT_EQ(CSquirrelManager::Find(static_cast<uint8_t>(pScript->GetID())), pScript);
	// Slots run from 0 to 49, so slot 50 finds nothing.
	EXPECT_EQ(CSquirrelManager::Find(static_cast<uint8_t>(50)), nullptr);
	EXPECT_TRUE(CSquirrelManager::Remove(strPath.c_str()));
}

TEST_F(ScriptTest, TheFiftyFirstScriptIsRefused)
{
	std::string strPath = Write("one.nut", "function onTest(n) { Record(\"x\"); }");
	for (int i = 0; i < 50; ++i)
		ASSERT_NE(CSquirrelManager::New(strPath.c_str()), nullptr) << i;
	EXPECT_EQ(CSquirrelManager::New(strPath.c_str()), nullptr);
	// Slot 3 is taken, so a load asking for it is refused as well.
	EXPECT_EQ(CSquirrelManager::New(static_cast<uint8_t>(3), strPath.c_str()), nullptr);
	EXPECT_EQ(CSquirrelManager::Count(), 50);
	for (uint8_t i = 0; i < 50; ++i)
		AddTestNatives(CSquirrelManager::Find(i)->GetVM());
	RaiseTest(1);
	// One record for each of the 50 scripts.
	EXPECT_EQ(Log().size(), 50u);
}

TEST_F(ScriptTest, LoadAndUnloadEventsAndWhatTopLevelCodeCanReach)
{
	std::string strPath = Write("life.nut",
	                            "topHalt <- Halt();\n"
	                            "topFormat <- \"\";\n"
	                            "try { format(\"%d\", 1); } catch (e) { topFormat = e; }\n"
	                            "function onScriptLoad() { Record(\"load \" + topHalt + \" \" + topFormat + \" \" + format(\"%d\", 2) + \" \" + Halt()); }\n"
	                            "function onScriptUnload() { Record(\"unload\"); }\n");
	// LoadScripts runs the top-level code and then onScriptLoad.
	CSquirrelManager::LoadScripts({strPath});
	// Test natives arrive after onScriptLoad ran, so look at what it left behind instead.
	CSquirrel* pScript = CSquirrelManager::Find(strPath.c_str());
	ASSERT_NE(pScript, nullptr);
	AddTestNatives(pScript->GetVM());
	ASSERT_TRUE(pScript->PushFunction("onScriptLoad"));
	pScript->CallFunction();
	// topHalt and topFormat were set during the load: Halt gave false and format could not be
	// found at top level; the format result and the true from Halt come from this later, direct
	// call.
	EXPECT_EQ(Log(), (Lines{"load false the index 'format' does not exist 2 true"}));
	// Removal runs onScriptUnload before the script goes away.
	CSquirrelManager::Remove(pScript);
	EXPECT_EQ(Log().back(), "unload");
}

TEST_F(ScriptTest, PrintIsVerbatimAndCut)
{
	CSquirrel* pScript = Load("function percent() { print(\"100%s %d\"); }\n"
	                          "function longLine() { local s = \"\"; for (local i = 0; i < 300; i++) s += \"a\"; print(s); }\n"
	                          "function viaPrint() { Print(\"api %n\"); }\n");
	testing::internal::CaptureStdout();
	for (const char* szName : {"percent", "longLine", "viaPrint"}) {
		ASSERT_TRUE(pScript->PushFunction(szName));
		pScript->CallFunction();
	}
	std::string strOut = testing::internal::GetCapturedStdout();
	// The format directives come out unchanged, wrapped in the SCRIPT prefix and the bold and
	// reset codes.
	EXPECT_NE(strOut.find("SCRIPT: \x1b[0;1m100%s %d\x1b[0m\n"), std::string::npos) << strOut;
	// The 300-character line is cut to 254 characters before the reset code.
	EXPECT_NE(strOut.find(std::string(254, 'a') + "\x1b[0m"), std::string::npos);
	EXPECT_EQ(strOut.find(std::string(255, 'a')), std::string::npos);
	// Text passed to Print is not run through format either.
	EXPECT_NE(strOut.find("api %n"), std::string::npos);
}

TEST_F(ScriptTest, ControlBytesInScriptOutputAreShownNotObeyed)
{
	// A chat line a script prints: escape sequences, a carriage return that would overwrite
	// the line, and a forged line of its own; the tab and the newline stay.
	CSquirrel* pScript = Load("function chat() { print(\"a\\x1b[2J\\rb\\tc\\nSCRIPT: forged\\x07\\x7f\"); }\n"
	                          "function fail() { throw \"bad\\x1b[31m\"; }\n");
	testing::internal::CaptureStdout();
	for (const char* szName : {"chat", "fail"}) {
		ASSERT_TRUE(pScript->PushFunction(szName));
		pScript->CallFunction();
	}
	std::string strOut = testing::internal::GetCapturedStdout();
	// ESC, the carriage return, BEL and DEL each become '?', while the tab and the newline pass
	// through unchanged.
	EXPECT_NE(strOut.find("a?[2J?b\tc\nSCRIPT: forged??"), std::string::npos) << strOut;
	// A thrown error message goes through the same replacement before it is printed.
	EXPECT_NE(strOut.find("bad?[31m"), std::string::npos) << strOut;
	EXPECT_EQ(strOut.find("\x1b[2J"), std::string::npos);
	EXPECT_EQ(strOut.find("\x1b[31m"), std::string::npos);
	EXPECT_EQ(strOut.find('\r'), std::string::npos);
}

TEST_F(ScriptTest, ResultsComeBackByKind)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::New(4);
	ASSERT_NE(pPlayer, nullptr);
	CSquirrel* pScript = Load("function s() { return \"text\"; }\n"
	                          "function i() { return 1 << 40; }\n"
	                          "function f() { return 2.5; }\n"
	                          "function b() { return true; }\n"
	                          "function n() { return null; }\n"
	                          "function t() { return {}; }\n"
	                          "function v() { return Vector(1, 2, 3); }\n"
	                          "function p(player) { return player; }\n"
	                          "function e() { return \"\"; }\n");
	struct Case {
		const char* szFunction;
		int32_t iKind;
	} cases[] = {
		{"s", SCRIPT_STRING}, {"i", SCRIPT_INTEGER}, {"f", SCRIPT_FLOAT}, {"b", SCRIPT_BOOL}, {"n", SCRIPT_NULL},
		{"t", SCRIPT_NULL},   {"v", SCRIPT_NULL},    {"e", SCRIPT_STRING}, {"missing", SCRIPT_NULL},
	};
	// Tables, Vector instances and missing functions all come back as SCRIPT_NULL; an empty string
	// is still SCRIPT_STRING.
	for (const Case& c : cases)
		EXPECT_EQ(Call(pScript, c.szFunction).iKind, c.iKind) << c.szFunction;
	EXPECT_STREQ(Call(pScript, "s").value.szText, "text");
	// The full 64-bit value survives, not just the low 32 bits.
	EXPECT_EQ(Call(pScript, "i").value.llInteger, 1LL << 40);
	EXPECT_EQ(Call(pScript, "f").value.fFloat, 2.5f);

	ASSERT_TRUE(pScript->PushFunction("p"));
	pScript->PushPlayerPointer(pPlayer);
	// A player instance comes back with its kind and its pool pointer.
	ScriptReturn r = pScript->CallFunctionAndRetn();
	EXPECT_EQ(r.iKind, SCRIPT_PLAYER);
	EXPECT_EQ(r.value.pPointer, pPlayer);
	// Returning an instance still leaves the stack at its resting height.
	EXPECT_EQ(sq_gettop(pScript->GetVM()), 1);
	CPlayerPoolManager::Remove(pPlayer);
}

TEST_F(ScriptTest, CallFuncHandsInstancesToTheCallerAndLeavesTheOtherScriptAtRest)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::New(9);
	ASSERT_NE(pPlayer, nullptr);
	CSquirrel* pCallee = Load("function echo(a, ...) { Halt(); return a; }\n"
	                          "function onTest(n) { Record(\"callee\"); }\n"
	                          "function count(...) { return vargv.len(); }\n");
	const std::string strCallee = pCallee->GetScriptName();
	CSquirrel* pCaller = Load("function onPlayerJoin(player) {\n"
	                          "  local r = CallFunc(\"" + strCallee + "\", \"echo\", player);\n"
	                          "  Record(typeof r + \" \" + r);\n"
	                          "  Record(\"\" + CallFunc(\"" + strCallee + "\", \"count\", 1, 2.5, \"s\", true, null, [1]));\n"
	                          "  Record(\"\" + CallFunc(\"" + strCallee + "\", \"missing\"));\n"
	                          "  Record(\"\" + CallFunc(\"nowhere.nut\", \"echo\"));\n"
	                          "}\n");
	ASSERT_NE(pCaller, nullptr);
	CScripting::PushFunction("onPlayerJoin");
	CScripting::PushPlayerPointer(pPlayer);
	EXPECT_EQ(CScripting::CallFunction(), 1) << "a halt inside CallFunc does not halt the event";
	// The player crosses to the callee and back as a Player; count sees 3 of the six values
	// passed; an unknown function gives null; an unknown script gives false.
	EXPECT_EQ(Log(), (Lines{"Player Player", "3", "null", "false"}));
	// The callee's stack is back at rest after the three calls into it.
	EXPECT_EQ(sq_gettop(pCallee->GetVM()), 1);
	int iResult = 0;
	RaiseTest(1, &iResult);
	// The halt inside echo affected neither the event that made the CallFunc nor this next one.
	EXPECT_EQ(iResult, 1);
	CPlayerPoolManager::Remove(pPlayer);
}

TEST_F(ScriptTest, ConsoleNamedFunctionsMustBeScriptFunctions)
{
	Load("function onAdminCall(id, text) { Record(\"called \" + id + \" \" + text); }\n"
	     "notAFunction <- 1;\n");
	// Only a function the script defines, named exactly, gets called: natives, non-functions,
	// names with brackets or spaces, the empty name and a built-in are all turned down.
	for (const char* szName : {"onAdminCall", "print", "Record", "notAFunction", "onAdminCall()", "bad name", "",
	                           "getroottable"}) {
		CScripting::PushScriptFunction(szName);
		CScripting::PushInteger(3);
		CScripting::PushString("hi");
		CScripting::CallFunction();
	}
	EXPECT_EQ(Log(), (Lines{"called 3 hi"}));
	// Each refused name also leaves behind none of the integer and string pushes that followed it.
	EXPECT_EQ(CScripting::GetPendingCalls(), 0u);
}

TEST_F(ScriptTest, EventsWithoutScriptsAndPushesWithoutACall)
{
	// A call with nothing pushed and no scripts loaded still reports 1.
	EXPECT_EQ(CScripting::CallFunction(), 1);
	CScripting::PushInteger(1);
	RaiseTest(1);
	// A stray argument push followed by a whole event, both with no scripts loaded, leaves nothing
	// pending.
	EXPECT_EQ(CScripting::GetPendingCalls(), 0u);
	// Pushes past the 32nd are ignored.
	Load("function onMany(...) { Record(\"\" + vargv.len()); }");
	CScripting::PushFunction("onMany");
	for (int i = 0; i < 40; ++i)
		CScripting::PushInteger(i);
	CScripting::CallFunction();
	// Of the 40 integers pushed, only 32 arrive in vargv.
	EXPECT_EQ(Log(), (Lines{"32"}));
}

TEST_F(ScriptTest, ReplacedClassesArriveAsNull)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::New(2);
	ASSERT_NE(pPlayer, nullptr);
	Load("function onScriptLoad() {}\n"
	     "function onPlayerJoin(p) { Record(typeof p); }\n"
	     "function replace() { ::Player <- class { function _typeof() { return \"Player\"; } }; }\n");
	CSquirrel* pScript = CSquirrelManager::Find(static_cast<uint8_t>(0));
	ASSERT_TRUE(pScript->PushFunction("replace"));
	pScript->CallFunction();
	CScripting::PushFunction("onPlayerJoin");
	CScripting::PushPlayerPointer(pPlayer);
	CScripting::CallFunction();
	// The pushed player arrives as null, not as an instance of the replacing class.
	EXPECT_EQ(Log(), (Lines{"null"}));
	// No reference is left behind by the argument that never became an instance.
	EXPECT_EQ(pPlayer->GetRefCount(), 1);
	CPlayerPoolManager::Remove(pPlayer);
}

// The same calls wherever a script's code runs: top-level code, a handler, "onScriptUnload",
// and a thread run in each, which does what the code running it does. Whatever is made in
// any of them is the script's and goes with it; nothing made in "onScriptUnload" ever runs.
TEST_F(ScriptTest, WhatAScriptsCodeMakesIsItsOwnWhereverItRuns)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::New(0);
	ASSERT_NE(pPlayer, nullptr);
	std::string strOther = Write("other.nut", "function Echo(text) { return text; }\n");
	ASSERT_NE(CSquirrelManager::New(strOther.c_str()), nullptr);
	CSquirrel* pScript = Load(
		"function Never(...) { Record(\"ran\"); }\n"
		"function Probe(where, key) {\n"
		"  local timer = NewTimer(\"Never\", 0, 0);\n"
		"  local sock = NewSocket(\"Never\");\n"
		"  local gone = NewSocket(\"Never\");\n"
		"  local spare = NewTimer(\"Never\", 0, 0);\n"
		"  HLoad(where, \"" + m_strDir + "/\" + where + \".txt\");\n"
		"  HAdd(where, \"k\", \"v\");\n"
		"  return where + \": timer \" + (timer != null) + \", socket \" + (sock != null) +\n"
		"    \", delete \" + gone.Delete() + \" \" + (spare ? spare.Delete() : null) +\n"
		"    \", bind \" + (BindKey(key, true, \"Never\") != null) +\n"
		"    \", player \" + (FindPlayer(0) != null) + \", halt \" + Halt() +\n"
		"    \", call \" + CallFunc(\"" + strOther + "\", \"Echo\", where);\n"
		"}\n"
		"top <- Probe(\"top\", 0);\n"
		"topThread <- newthread(Probe).call(\"topThread\", 1);\n"
		"function Top() { return top + \"|\" + topThread; }\n"
		"function Handler() { return Probe(\"handler\", 2); }\n"
		"function Thread() { return newthread(Probe).call(\"thread\", 3); }\n"
		"function onScriptUnload() {\n"
		"  Record(Probe(\"unload\", 4));\n"
		"  Record(newthread(Probe).call(\"unloadThread\", 5));\n"
		"}\n");
	ASSERT_NE(pScript, nullptr);
	Lines rows = {CallText(pScript, "Top"), CallText(pScript, "Handler"), CallText(pScript, "Thread")};
	// Four stores: one each from top, topThread, handler and thread, each named after where it
	// ran.
	EXPECT_EQ(CHashPoolManager::Count(), 4u);
	// Each Probe makes two sockets: top and topThread keep both of theirs, handler and thread
	// delete one each, so 2+2+1+1 = 6.
	EXPECT_EQ(CSquirrelSocketManager::Count(), 6); // the top-level Delete()s deleted nothing
	// At top level NewTimer gives null; handler and thread each make two and delete the spare one.
	EXPECT_EQ(CSquirrelTimerManager::Count(), 2u);
	// Removal runs onScriptUnload, adding two more Probe rows to Log(), and then takes away
	// everything the script made.
	ASSERT_TRUE(CSquirrelManager::Remove(pScript));
	rows.insert(rows.end(), Log().begin(), Log().end());
	const char* kTop = ": timer false, socket true, delete false null, bind false, player false, halt false, call ";
	const char* kHandler = ": timer true, socket true, delete true true, bind true, player true, halt true, call ";
	const char* kUnload = ": timer true, socket true, delete true true, bind false, player true, halt true, call ";
	EXPECT_EQ(rows, (Lines{std::string("top") + kTop + "top|topThread" + kTop + "topThread",
	                       std::string("handler") + kHandler + "handler", std::string("thread") + kHandler + "thread",
	                       std::string("unload") + kUnload + "unload",
	                       std::string("unloadThread") + kUnload + "unloadThread"}));

	EXPECT_EQ(CHashPoolManager::Count(), 0u);
	EXPECT_EQ(CSquirrelSocketManager::Count(), 0);
	EXPECT_EQ(CSquirrelTimerManager::Count(), 0u);
	// No key stays bound, including keys 2 and 3 bound by the handler and its thread.
	for (uint8_t ucKey = 0; ucKey < BINDABLE_KEYS; ++ucKey)
		EXPECT_EQ(CKeyBinds::Find(ucKey), nullptr) << int{ucKey};
	Log().clear();
	// Removing the script also removed the timers made in onScriptUnload, so Never does not run.
	CSquirrelTimerManager::ProcessTimers();
	EXPECT_EQ(Log(), Lines{});
	CPlayerPoolManager::Remove(pPlayer);
}

// A store shared with a script in its top-level code or its "onScriptUnload" stays for it when
// the other script lets go from there: that script is not in the table, but it holds the store.
TEST_F(ScriptTest, AStoreStaysForTheScriptLoadingOrUnloadingThatHoldsIt)
{
	const std::string strStore = "HLoad(\"st\", \"" + m_strDir + "/st.txt\")";
	std::string strKeeper = Write("keeper.nut", "function Open() { " + strStore + "; }\n"
	                                            "function Close() { return HClose(\"st\"); }\n");
	// The keeper opens the store first, so both scripts share it.
	CSquirrel* pKeeper = CSquirrelManager::New(strKeeper.c_str());
	ASSERT_NE(pKeeper, nullptr);
	Call(pKeeper, "Open");
	const std::string strClose = "CallFunc(\"" + strKeeper + "\", \"Close\")";
	// While loading, the script opens the same store, adds k, and has the keeper close its share
	// through CallFunc; the store stays for the loading script, so seen still reads "mine".
	CSquirrel* pScript = Load(strStore + ";\n"
	                          "HAdd(\"st\", \"k\", \"mine\");\n" +
	                          strClose + ";\n"
	                          "seen <- HGet(\"st\", \"k\");\n"
	                          "function Seen() { return seen; }\n"
	                          "function Hold() { " + strStore + "; }\n"
	                          "function onScriptUnload() {\n"
	                          "  " + strClose + ";\n"
	                          "  Record(\"unload \" + HGet(\"st\", \"k\"));\n"
	                          "}\n");
	ASSERT_NE(pScript, nullptr);
	EXPECT_EQ(CallText(pScript, "Seen"), "mine");
	// Hold opens the store once more from a handler, while the script is in the table.
	Call(pScript, "Hold");
	// The keeper opens it again, so its second Close in onScriptUnload has something to release.
	Call(pKeeper, "Open");
	ASSERT_TRUE(CSquirrelManager::Remove(pScript));
	// The keeper's Close in onScriptUnload did not take the store away from the unloading script.
	EXPECT_EQ(Log(), (Lines{"unload mine"}));
	// The keeper's two opens were matched by the two closes made through CallFunc, and the removed
	// script's own share went with it, so no store is left.
	EXPECT_EQ(CHashPoolManager::Count(), 0u);
}

} // namespace
