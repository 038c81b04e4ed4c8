// The watch on script calls: which VMs are running the call in progress (the outermost one and
// those it raised events into), and the check a watchdog thread makes every tick, which stops
// a call that runs past ScriptTimeLimitMs, or past the stop limit while the server stops.
#pragma once

#include <atomic>
#include <cstdint>

#include <squirrel.h>

// While the server stops, no script call runs longer than this (nor than the limit).
constexpr uint32_t kScriptStopLimitMs = 2000;
// How often the watchdog checks: a call is stopped at most one tick after its limit.
constexpr uint32_t kScriptWatchTickMs = 100;

class CScriptWatch {
public:
	// Runs a call into v: the whole life of an object of this class, on the thread that holds
	// the world lock, and only when Runs(). Nested calls (an event a script raised) count
	// against the time of the outermost call, which is measured from its start. Once the stop
	// has begun no outermost call runs but a script's onScriptUnload (bUnload).
	class Call {
	public:
		explicit Call(HSQUIRRELVM v, bool bUnload = false) : m_bRuns(Enter(v, bUnload)) {}
		~Call()
		{
			if (m_bRuns)
				Leave();
		}
		Call(const Call&) = delete;
		Call& operator=(const Call&) = delete;
		bool Runs() const { return m_bRuns; }

	private:
		bool m_bRuns;
	};

	// The limit in ms; 0 turns it off. Set before any call runs.
	static void SetLimit(uint32_t uiMs);
	// The stop has begun: the stop limit holds, and no new outermost call runs but an
	// onScriptUnload. Any thread, a signal handler too.
	static void BeginStop()
	{
		LimitForStop();
		m_ucFlags.fetch_or(kStopBegun, std::memory_order_relaxed);
	}
	static bool StopBegun() { return (m_ucFlags.load(std::memory_order_relaxed) & kStopBegun) != 0; }
	// The stop limit alone, for a stop that is coming: the calls before it still run.
	static void LimitForStop() { m_bStopping.store(true, std::memory_order_relaxed); }
	static bool Stopping() { return m_bStopping.load(std::memory_order_relaxed); }
	// A call is running: while it does, the watch either ends it or gives up on it itself.
	static bool Busy() { return static_cast<uint32_t>(m_ullState.load(std::memory_order_acquire)) != 0; }

	// The watchdog's tick (one thread, at least every kScriptWatchTickMs): asks every VM of a
	// call that has run past its limit to stop (sq_interrupt), at each tick until it ends.
	// Returns how long the running call has gone on since it was first asked, 0 when none.
	static uint64_t Check(uint64_t ullNowMs);
	// The script of the innermost call still running, for a line about it; "" when none.
	static const char* RunningScript();
	// Whether a script error is to be reported. A stop reaches every script of the nest, each
	// of which would report it: only the first report of it in a call is (the one where it
	// stopped). On the thread that holds the world lock.
	static bool ShouldReport(const char* szError);

	// Before a VM whose calls have ended is closed: a check under way, which may still hold
	// it, ends first; later ones no longer see it.
	static void BeforeClose();

private:
	// Deeper than a nest of calls goes: each script runs at most one call at a time (its
	// top-level code or a handler). Calls beyond it are still timed, but not asked to stop.
	static constexpr uint32_t kMaxNest = 128;

	// Inline, and a few stores: every script call passes here. An entry is stored before the
	// depth that covers it; a new outermost one may be read by a check of the call before,
	// which then asks the VM to stop before its host call starts and clears the request.
	// The flags are read once either way, so the stop costs a call nothing until it begins.
	static bool Enter(HSQUIRRELVM v, bool bUnload)
	{
		uint64_t ullState = m_ullState.load(std::memory_order_relaxed);
		uint32_t uiDepth = static_cast<uint32_t>(ullState);
		if (uiDepth < kMaxNest)
			m_apVMs[uiDepth].store(v, std::memory_order_relaxed);
		if (uiDepth != 0) {
			m_ullState.store(ullState + 1, std::memory_order_release);
			return true;
		}
		m_ullState.store(ullState + kSerialOne + 1, std::memory_order_seq_cst);
		if (m_ucFlags.load(std::memory_order_seq_cst) != 0) [[unlikely]]
			return EnterFlagged(ullState + kSerialOne, bUnload);
		return true;
	}
	// An outermost call that found a flag raised: waits out the asking; once the stop has
	// begun takes the call back (the depth to ullIdle) unless it is an onScriptUnload.
	static bool EnterFlagged(uint64_t ullIdle, bool bUnload);
	static void Leave() { m_ullState.store(m_ullState.load(std::memory_order_relaxed) - 1, std::memory_order_release); }

	static uint32_t m_uiLimitMs;
	static inline std::atomic<bool> m_bStopping{false};
	static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
	// Written under the world lock by the thread running scripts, read by the watchdog: the
	// depth of the nest in the low 32 bits, above them a serial, one more at each outermost call.
	static constexpr uint64_t kSerialOne = uint64_t{1} << 32;
	static inline std::atomic<uint64_t> m_ullState{0};
	static inline std::atomic<HSQUIRRELVM> m_apVMs[kMaxNest];
	// No request meant for a call that just ended may reach the next one (whose VM clears a
	// request as its host call starts, and only then). So the watchdog raises kAsking before
	// it reads the serial, and an outermost call stores its serial before it reads the flags,
	// all in the one order of seq_cst operations: either the watchdog sees the new serial and
	// asks nothing, or the new call waits until the asking is over. kStopBegun: BeginStop.
	static constexpr uint8_t kAsking = 1;
	static constexpr uint8_t kStopBegun = 2;
	static inline std::atomic<uint8_t> m_ucFlags{0};
	static_assert(std::atomic<uint8_t>::is_always_lock_free, "set from a signal handler");
};
