// The table of loaded scripts. No script loads yet: New finds no virtual machine to
// build, so the table stays empty.
#include "SquirrelMain.h"

#include "KeyBinds.h"
#include "Scripting.h"
#include "Squirrel.h"

CSquirrel* CSquirrelManager::New(const char*)
{
	ScopedLock lock(CScripting::GetMutex());
	return nullptr;
}

CSquirrel* CSquirrelManager::Find(const char*)
{
	return nullptr;
}

CSquirrel* CSquirrelManager::Find(uint8_t)
{
	return nullptr;
}

bool CSquirrelManager::Remove(CSquirrel* pScript)
{
	if (!pScript)
		return false;
	ScopedLock lock(CScripting::GetMutex());
	// A bind must never call into whichever script takes this slot next.
	CKeyBinds::RemoveScriptBinds(pScript->GetID());
	return true;
}

void CSquirrelManager::RemoveAll()
{
	ScopedLock lock(CScripting::GetMutex());
	// Every bind belongs to some script.
	CKeyBinds::RemoveAll();
}
