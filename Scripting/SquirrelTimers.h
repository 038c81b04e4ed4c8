// Script timers: CSquirrelTimers, one timer that calls a function of its script after an
// interval, a number of times or forever, and CSquirrelTimerManager, the table of 50.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PoolTable.h"
#include "ScriptArgs.h"

constexpr uint32_t MAX_TIMERS = 50;
constexpr size_t TIMER_FUNCTION_SIZE = 128; // 127 characters and a terminator
constexpr size_t TIMER_TEXT_SIZE = 256;     // 255 characters and a terminator

class CSquirrelTimers {
public:
	explicit CSquirrelTimers(uint32_t uiID);
	CSquirrelTimers(const CSquirrelTimers&) = delete;
	CSquirrelTimers& operator=(const CSquirrelTimers&) = delete;

	void SetFunction(const char* szName); // cut to 127 characters
	// Also starts the interval now.
	void SetInterval(uint32_t uiMs);
	void SetLoopTimes(uint32_t uiTimes); // 0: forever
	void SetParentScript(int iScript);
	void Start() { m_bRunning = true; }
	void Stop() { m_bRunning = false; }
	bool IsRunning() const { return m_bRunning; }
	uint32_t GetID() const { return m_uiID; }
	uint32_t GetRuns() const { return m_uiRuns; }
	// Unique for the whole run of the server: what a Timer instance keeps.
	uint64_t GetSerial() const { return m_ullSerial; }

	// The stored arguments, passed to every run in order: at most 25, texts cut to 255
	// characters, players, vehicles, pickups and sockets included.
	CScriptArgs& GetArgs() { return m_Args; }

	// One network turn for this timer: calls the function when it is due, counts the run
	// and ends the timer after its last one.
	void Process();

private:
	friend class CSquirrelTimerManager;

	uint32_t m_uiID;
	uint64_t m_ullSerial;
	uint32_t m_uiLastStamp = 0;
	uint32_t m_uiInterval = 1000;
	uint32_t m_uiLoopTimes = 1;
	uint32_t m_uiRuns = 0;
	bool m_bRunning = false;
	// Set while Process runs: a removal then only withdraws the timer, and the table frees
	// it once Process has returned.
	bool m_bProcessing = false;
	bool m_bWithdrawn = false;
	char m_szFunction[TIMER_FUNCTION_SIZE] = {};
	CScriptArgs m_Args{TIMER_TEXT_SIZE - 1, true};
	int m_iParentScript = -1;
};

class CSquirrelTimerManager {
public:
	// A timer under the lowest free id; null when all 50 exist or memory runs out.
	static CSquirrelTimers* New();
	// The timer in that slot, or null.
	static CSquirrelTimers* Find(uint32_t uiID);
	// The timer with that serial, or null once it is deleted.
	static CSquirrelTimers* FindSerial(uint64_t ullSerial);
	static uint32_t Count() { return m_Timers.Count(); }
	// Clears the timer's slot and frees it (a timer whose Process is running is freed when
	// that returns); false for null or a timer not in the table.
	static bool Remove(CSquirrelTimers* pTimer);
	// Visits the slots in order and processes each timer; once per network turn, under
	// the script lock.
	static void ProcessTimers();

private:
	// Every id is automatic: a new timer takes the lowest free one.
	static CPoolTable<CSquirrelTimers, MAX_TIMERS, 0> m_Timers;
};
