// Script timers.
#pragma once

class CSquirrelTimerManager {
public:
	// Runs every timer that is due; once per network turn.
	static void ProcessTimers();
};
