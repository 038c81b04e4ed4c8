// The table of loaded scripts. No script loads yet.
#include "SquirrelMain.h"

#include "Scripting.h"

void CSquirrelManager::RemoveAll()
{
	ScopedLock lock(CScripting::GetMutex());
}
