// Script timers on the driven network clock: runs, loops, the wrap of the clock, stored
// arguments, and callbacks that stop, delete and make timers while the pass runs.
#include <gtest/gtest.h>

#include <netkit/netkit.h>

#include "PlayerPool.h"
#include "ScriptFixture.h"
#include "SquirrelTimers.h"

namespace {

using Lines = std::vector<std::string>;

// Every call of f records its arguments, each as its type or value.
const char* const kRecorder =
	"function show(v) { return v == null ? \"null\" : typeof v == \"Player\" ? \"Player\" : v.tostring(); }\n"
	"function f(...) { local s = \"f\"; foreach (v in vargv) s += \" \" + show(v); Record(s); }\n"
	"timer <- null;\n"
	"function Make(fn, interval, loops) { timer = NewTimer(fn, interval, loops); return typeof timer; }\n";

// Fixture that pins the network clock at m_uiNow, so a timer can only become due when Turn moves
// that value and runs a pass.
class TimerTest : public ScriptTest {
protected:
	void SetUp() override
	{
		ScriptTest::SetUp();
		// The clock is set before any script is loaded, so every timer created in a test takes its
		// start stamp from m_uiNow.
		netkit::SetManualTime(m_uiNow);
	}
	void TearDown() override
	{
		ScriptTest::TearDown();
		EXPECT_EQ(CSquirrelTimerManager::Count(), 0u) << "a script's timers die with it";
		// Players created by a test are removed so the next test starts with an empty pool.
		CPlayerPoolManager::RemoveAll();
		// Restores the real clock so later suites are not left on the frozen value.
		netkit::UseRealTime();
	}

	// Moves the clock and runs one network turn's pass.
	void Turn(uint32_t uiMs)
	{
		// Turn(0) runs a pass without moving the clock, which is how the tests drive interval-zero
		// timers and timers left for the next pass.
		m_uiNow += uiMs;
		netkit::SetManualTime(m_uiNow);
		CSquirrelTimerManager::ProcessTimers();
	}

	CSquirrel* LoadWith(const std::string& strBody)
	{
		// kRecorder is prepended so that every script has f, show, Make and the timer global.
		CSquirrel* pScript = Load(std::string(kRecorder) + strBody);
		EXPECT_NE(pScript, nullptr);
		return pScript;
	}

	// The start value is far from the 32-bit wrap; the wrap test moves it there itself.
	uint32_t m_uiNow = 1000000;
};

TEST_F(TimerTest, RunsItsLoopCountThenFreesItsSlot)
{
	CSquirrel* pScript = LoadWith("");
	// Make is called from C++ so that typeof of the new timer comes back as the return value.
	ASSERT_TRUE(pScript->PushFunction("Make"));
	pScript->PushString("f");
	pScript->PushInteger(1000);
	pScript->PushInteger(3);
	ScriptReturn r = pScript->CallFunctionAndRetn();
	ASSERT_EQ(std::string(r.value.szText), "Timer");
	EXPECT_EQ(CSquirrelTimerManager::Count(), 1u);

	// The timer is stamped at 1,000,000, so at 1,000,999 the difference is 999, one short of the
	// interval.
	Turn(999);
	EXPECT_TRUE(Log().empty()) << "not due one millisecond early";
	// Runs fall at 1,001,000, 1,002,000 and 1,003,000; the third one uses up the loop count of 3
	// and frees the timer.
	Turn(1);
	Turn(1000);
	Turn(1000);
	EXPECT_EQ(Log(), (Lines{"f", "f", "f"}));
	EXPECT_EQ(CSquirrelTimerManager::Count(), 0u);
	// The only timer took the lowest id, 0, and that slot is now empty.
	EXPECT_EQ(CSquirrelTimerManager::Find(0), nullptr);
	// A long jump of the clock brings no further runs once the timer is gone.
	Turn(5000);
	EXPECT_EQ(Log().size(), 3u);
}

TEST_F(TimerTest, LoopCountZeroRunsUntilDeletedAndIntervalZeroEveryTurn)
{
	CSquirrel* pScript = LoadWith("function Forever() { timer = NewTimer(\"f\", 100, 0, \"x\"); }\n"
	                              "function EveryTurn() { NewTimer(\"f\", 0, 4, \"y\"); }\n"
	                              "function Stop() { return timer.Delete(); }\n");
	// A loop count of 0 means no limit, so ten 100 ms turns give ten runs with the stored "x".
	Call(pScript, "Forever");
	for (int i = 0; i < 10; ++i)
		Turn(100);
	EXPECT_EQ(Log(), Lines(10, "f x"));
	// Delete reports true, and after it a long turn adds nothing.
	ScriptReturn r = Call(pScript, "Stop");
	EXPECT_TRUE(r.iKind == SCRIPT_BOOL && r.value.bBool);
	Turn(1000);
	EXPECT_EQ(Log().size(), 10u);

	Log().clear();
	// An interval of 0 makes the timer due on every pass even when the clock does not move, so six
	// passes give its four loops and no more.
	Call(pScript, "EveryTurn");
	for (int i = 0; i < 6; ++i)
		Turn(0);
	EXPECT_EQ(Log(), Lines(4, "f y"));
}

TEST_F(TimerTest, DueByDifferenceAcrossTheClockWrap)
{
	// 0xFFFFFF00 is 256 ms before the wrap; stamp plus 1000 wraps to 744, which a sum test would
	// already see as passed after one millisecond.
	m_uiNow = 0xFFFFFF00u;
	netkit::SetManualTime(m_uiNow);
	CSquirrel* pScript = LoadWith("function Make1000() { NewTimer(\"f\", 1000, 2); }\n");
	Call(pScript, "Make1000");
	Turn(1);
	EXPECT_TRUE(Log().empty()) << "the sum of stamp and interval wraps; the difference does not";
	// The difference is now 999, still short.
	Turn(998);
	EXPECT_TRUE(Log().empty());
	// The difference reaches 1000 while the clock itself has wrapped to 744, so the first run
	// happens here.
	Turn(1);
	EXPECT_EQ(Log().size(), 1u);
	Turn(1000);
	EXPECT_EQ(Log().size(), 2u);
}

TEST_F(TimerTest, StoredArgumentsArriveByKindAndAPlayerWhoLeftAsNull)
{
	// Player id 3 is the one the timer receives as an argument.
	CPlayerPool* pPlayer = CPlayerPoolManager::New(3);
	ASSERT_NE(pPlayer, nullptr);
	// Many kinds of value are stored, but only the integer, the float, the text, the player, one
	// null and the final 2 reach f.
	CSquirrel* pScript = LoadWith(
		"function MakeWith(player) {\n"
		"  NewTimer(\"f\", 10, 0, 7, 2.5, \"text\", player, \"\", true, null, {}, [1], Vector(1, 2, 3),\n"
		"           XmlDocument(), XmlElement(\"e\"), Timer(), f, 2);\n"
		"}\n");
	ASSERT_TRUE(pScript->PushFunction("MakeWith"));
	pScript->PushPlayerPointer(pPlayer);
	pScript->CallFunction();
	// One reference belongs to the pool and the other to the stored argument.
	EXPECT_EQ(pPlayer->GetRefCount(), 2) << "the timer holds the player";

	Turn(10);
	EXPECT_EQ(Log(), (Lines{"f 7 2.5 text Player null 2"}));
	// Once the player has left, the stored entity arrives as null.
	CPlayerPoolManager::Remove(pPlayer);
	Turn(10);
	EXPECT_EQ(Log().back(), "f 7 2.5 text null null 2");
	// Another player in the same slot is not the one the timer was given.
	ASSERT_NE(CPlayerPoolManager::New(3), nullptr);
	// A new player in slot 3 does not take the place of the stored argument.
	Turn(10);
	EXPECT_EQ(Log().back(), "f 7 2.5 text null null 2");
}

TEST_F(TimerTest, MoreThan25ArgumentsAndLongTextsAreCut)
{
	std::string strArgs;
	// The 30 integers go past the 25 stored values, so 26 to 30 are dropped.
	for (int i = 1; i <= 30; ++i)
		strArgs += ", " + std::to_string(i);
	CSquirrel* pScript = LoadWith("function Many() { NewTimer(\"f\", 0, 1" + strArgs + "); }\n"
	                              "function g(s) { Record(s.len().tostring()); }\n"
	                              "function Long() { local s = \"\"; for (local i = 0; i < 300; ++i) s += \"a\"; NewTimer(\"g\", 0, 1, s); }\n");
	Call(pScript, "Many");
	Call(pScript, "Long");
	// A timer that ends during a pass counts as visited, so the last one may wait a turn.
	Turn(0);
	// The second pass gives the later timer its run.
	Turn(0);
	std::string strExpected = "f";
	for (int i = 1; i <= 25; ++i)
		strExpected += " " + std::to_string(i);
	EXPECT_EQ(Log(), (Lines{strExpected, "255"}));
}

TEST_F(TimerTest, TheFunctionIsANameOrAFunctionValue)
{
	CSquirrel* pScript = LoadWith("function ByValue() { NewTimer(f, 0, 1, \"value\"); }\n"
	                              "function Native() { NewTimer(Record, 0, 1, \"native\"); }\n"
	                              "function Missing() { return typeof NewTimer(\"nothere\", 0, 2); }\n"
	                              "function Refused() {\n"
	                              "  return [NewTimer(\"f\", 0), NewTimer(5, 0, 1), NewTimer(null, 0, 1)];\n"
	                              "}\n"
	                              "function Count() { return Refused().filter(@(i, t) t != null).len(); }\n");
	// f is given as a function value, not as a name.
	Call(pScript, "ByValue");
	// A native function can also be the callback; Record receives the stored text.
	Call(pScript, "Native");
	// A name that resolves to nothing still yields a Timer.
	EXPECT_EQ(CallText(pScript, "Missing"), "Timer");
	// Too few arguments, a number or null in place of the function each give null, so none of the
	// three is counted.
	ScriptReturn r = Call(pScript, "Count");
	EXPECT_EQ(r.iKind, SCRIPT_INTEGER);
	EXPECT_EQ(r.value.llInteger, 0);
	// Four passes use up both loops of the Missing timer without any log line.
	for (int i = 0; i < 4; ++i)
		Turn(0);
	EXPECT_EQ(Log(), (Lines{"f value", "native"}));
	EXPECT_EQ(CSquirrelTimerManager::Count(), 0u) << "a timer whose function is missing still counts its runs";
}

TEST_F(TimerTest, ACallbackDeletesItselfAndTheIdGoesToANewTimer)
{
	CSquirrel* pScript = LoadWith(
		"other <- null;\n"
		"function Setup() { timer = NewTimer(\"selfDelete\", 10, 0); other = NewTimer(\"f\", 10, 0, \"other\"); }\n"
		"function selfDelete() {\n"
		"  Record(\"delete \" + timer.Delete());\n"
		"  other.Delete();\n"
		"  NewTimer(\"f\", 0, 1, \"new in slot 0\");\n"
		"  NewTimer(\"f\", 0, 1, \"new in slot 1\");\n"
		"}\n"
		"function Restart() { return timer.Start() && timer.Stop(); }\n");
	// timer goes to id 0 (selfDelete) and other to id 1.
	Call(pScript, "Setup");
	ASSERT_EQ(CSquirrelTimerManager::Count(), 2u);
	Turn(10);
	// The new timers took the freed slots; the one in slot 1 is reached in the same pass
	// but is a fresh timer, and its interval began just now.
	EXPECT_EQ(Log(), (Lines{"delete true", "f new in slot 1"}));
	// The timer in slot 0 was created after the pass had moved past that slot, so it runs on the
	// next pass.
	Turn(0);
	EXPECT_EQ(Log(), (Lines{"delete true", "f new in slot 1", "f new in slot 0"}));
	EXPECT_EQ(CSquirrelTimerManager::Count(), 0u);
	// Both calls on the deleted handle return true.
	ScriptReturn r = Call(pScript, "Restart");
	EXPECT_TRUE(r.iKind == SCRIPT_BOOL && r.value.bBool) << "Start and Stop of a deleted timer change nothing";
	// The deleted handle was not brought back to life.
	Turn(100);
	EXPECT_EQ(Log().size(), 3u);
}

TEST_F(TimerTest, ACallbackThatStopsItsTimerStillCountsTheRun)
{
	CSquirrel* pScript = LoadWith("function Setup() { timer = NewTimer(\"stopper\", 10, 2); }\n"
	                              "function stopper() { Record(\"run\"); timer.Stop(); }\n"
	                              "function Resume() { timer.Start(); }\n");
	Call(pScript, "Setup");
	// The run reduces the loop count from 2 to 1 before stopper stops the timer.
	Turn(10);
	// A stopped timer is skipped, however far the clock moves.
	Turn(100);
	EXPECT_EQ(Log(), (Lines{"run"}));
	// Past its interval since the run's stamp: it runs at the next turn, its last run.
	Call(pScript, "Resume");
	Turn(0);
	EXPECT_EQ(Log(), (Lines{"run", "run"}));
	EXPECT_EQ(CSquirrelTimerManager::Count(), 0u);
}

TEST_F(TimerTest, FiftyTimersAtMostAndANewOneTakesTheLowestFreeId)
{
	CSquirrel* pScript = LoadWith("timers <- [];\n"
	                              "function Fill() { for (local i = 0; i < 51; ++i) timers.append(NewTimer(\"f\", 1000, 0)); }\n"
	                              "function Last() { return typeof timers[50]; }\n"
	                              "function DropTwo() { timers[30].Delete(); timers[7].Delete(); }\n"
	                              "function One() { return typeof NewTimer(\"f\", 1000, 0); }\n");
	// The 51st NewTimer finds no free slot and returns null.
	Call(pScript, "Fill");
	EXPECT_EQ(CSquirrelTimerManager::Count(), 50u);
	EXPECT_EQ(CallText(pScript, "Last"), "null");
	CSquirrelTimers* pSlot30 = CSquirrelTimerManager::Find(30);
	// This frees ids 7 and 30 and leaves 48 timers.
	Call(pScript, "DropTwo");
	EXPECT_EQ(CSquirrelTimerManager::Count(), 48u);
	// The lowest free id, 7, is taken first, and 30 stays empty.
	EXPECT_EQ(CallText(pScript, "One"), "Timer");
	EXPECT_NE(CSquirrelTimerManager::Find(7), nullptr);
	EXPECT_EQ(CSquirrelTimerManager::Find(30), nullptr);
	EXPECT_EQ(CallText(pScript, "One"), "Timer");
	EXPECT_NE(CSquirrelTimerManager::Find(30), nullptr);
	(void)pSlot30;
	// All 50 slots are full again.
	EXPECT_EQ(CallText(pScript, "One"), "null");
}

TEST_F(TimerTest, UnloadingAScriptDeletesItsTimersWithoutCallingThem)
{
	// The second timer has interval 0 and no loop limit, so it would run on every pass if it were
	// still there.
	CSquirrel* pOwner = LoadWith("function Setup() { timer = NewTimer(\"f\", 10, 0, \"owner\"); NewTimer(\"f\", 0, 0); }\n"
	                             "function onScriptUnload() { Record(\"unload\"); }\n"
	                             "function Give() { return timer; }\n");
	// The other script gets hold of the owner's Timer instance through CallFunc.
	CSquirrel* pOther = LoadWith("function Steal() { local t = CallFunc(\"" + std::string(pOwner->GetScriptName()) +
	                             "\", \"Give\"); return typeof t + \" \" + t.Delete(); }\n");
	Call(pOwner, "Setup");
	// Another script's Timer instance deletes nothing, and says true.
	EXPECT_EQ(CallText(pOther, "Steal"), "Timer true");
	EXPECT_EQ(CSquirrelTimerManager::Count(), 2u);
	// Removing the owner calls onScriptUnload and deletes both timers without running them.
	ASSERT_TRUE(CSquirrelManager::Remove(pOwner));
	EXPECT_EQ(Log(), (Lines{"unload"}));
	EXPECT_EQ(CSquirrelTimerManager::Count(), 0u);
	Turn(100);
	EXPECT_EQ(Log(), (Lines{"unload"}));
}

TEST_F(TimerTest, TopLevelCodeGetsNoTimer)
{
	// NewTimer called while the top-level code runs returns null, and no timer is counted.
	CSquirrel* pScript = LoadWith("early <- NewTimer(\"f\", 0, 1);\n"
	                              "function Early() { return typeof early; }\n");
	EXPECT_EQ(CallText(pScript, "Early"), "null");
	EXPECT_EQ(CSquirrelTimerManager::Count(), 0u);
}

TEST_F(TimerTest, AnInstanceMadeByCallingTheClassWrapsNothing)
{
	// A Timer made by calling the class has no timer behind it, yet Start, Stop and Delete all
	// return true.
	CSquirrel* pScript = LoadWith("function Empty() { local t = Timer(); return t.Start() + \" \" + t.Stop() + \" \" + t.Delete(); }\n"
	                              "function Foreign() { try { Timer.Start.call(Vector()); } catch (e) { return e; } }\n");
	EXPECT_EQ(CallText(pScript, "Empty"), "true true true");
	// Stdout is captured to keep the printed script error out of the test output.
	testing::internal::CaptureStdout();
	// Calling Start on a Vector instance throws the instance-type error.
	EXPECT_EQ(CallText(pScript, "Foreign"), "invalid instance type");
	testing::internal::GetCapturedStdout();
}

} // namespace
