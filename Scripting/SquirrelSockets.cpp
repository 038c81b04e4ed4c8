// Script TCP sockets. No socket exists yet.
#include "SquirrelSockets.h"

void CSquirrelSocketManager::ProcessSockets() {}

bool CSquirrelSocketManager::Remove(CSquirrelSockets*)
{
	return false;
}
