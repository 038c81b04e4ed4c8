// Script timers. No timer exists yet.
#include "SquirrelTimers.h"

void CSquirrelTimerManager::ProcessTimers() {}

bool CSquirrelTimerManager::Remove(CSquirrelTimers*)
{
	return false;
}
