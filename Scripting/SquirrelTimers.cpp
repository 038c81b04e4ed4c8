// Script timers. No timer exists yet.
#include "SquirrelTimers.h"

void CSquirrelTimerManager::ProcessTimers() {}
