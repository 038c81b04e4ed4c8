// The watch on script calls: which VMs are running the call in progress (the outermost one and
// those it raised events into), and the check a watchdog thread makes every tick, which stops
// a call that runs past ScriptTimeLimitMs, or past the stop limit while the server stops.
#pragma once

#include <cstdint>

#include <squirrel.h>

// While the server stops, no script call runs longer than this (nor than the limit).
constexpr uint32_t kScriptStopLimitMs = 2000;
// How often the watchdog checks: a call is stopped at most one tick after its limit.
constexpr uint32_t kScriptWatchTickMs = 100;

class CScriptWatch {
public:
	// Runs a call into v: the whole life of an object of this class, on the thread that holds
	// the world lock. Nested calls (an event a script raised) count against the time of the
	// outermost call, which is measured from its start.
	class Call {
	public:
		explicit Call(HSQUIRRELVM v) { Enter(v); }
		~Call() { Leave(); }
		Call(const Call&) = delete;
		Call& operator=(const Call&) = delete;
	};

	// The limit in ms; 0 turns it off. Set before any call runs.
	static void SetLimit(uint32_t uiMs);
	static uint32_t GetLimit() { return m_uiLimitMs; }
	// From now on the stop limit holds as well. Any thread, once.
	static void BeginStop();
	static bool Stopping();

	// The watchdog's tick (one thread, at least every kScriptWatchTickMs): asks every VM of a
	// call that has run past its limit to stop (sq_interrupt), at each tick until it ends.
	// Returns how long the running call has gone on since it was first asked, 0 when none.
	static uint64_t Check(uint64_t ullNowMs);
	// The script of the innermost call still running, for a line about it; "" when none.
	static const char* RunningScript();

	// Before a VM whose calls have ended is closed: a check under way, which may still hold
	// it, ends first; later ones no longer see it.
	static void BeforeClose();

private:
	static void Enter(HSQUIRRELVM v);
	static void Leave();

	static uint32_t m_uiLimitMs;
};
