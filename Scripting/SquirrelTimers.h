// Script timers.
#pragma once

class CSquirrelTimers;

class CSquirrelTimerManager {
public:
	// Runs every timer that is due; once per network turn.
	static void ProcessTimers();
	// Frees a timer; false when it is not one of ours.
	static bool Remove(CSquirrelTimers* pTimer);
};
