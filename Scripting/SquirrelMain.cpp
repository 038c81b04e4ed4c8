// The table of loaded scripts. Loading runs script code and unloading raises an event, so
// both hold the script lock for their whole run.
#include "SquirrelMain.h"

#include <new>
#include <string_view>

#include "KeyBinds.h"
#include "Scripting.h"
#include "Squirrel.h"
#include "SquirrelObjects.h"

CSquirrel* CSquirrelManager::m_Scripts[MAX_SCRIPTS] = {};
uint8_t CSquirrelManager::m_ucScripts = 0;

uint8_t CSquirrelManager::FindFreeID()
{
	for (uint8_t i = 0; i < MAX_SCRIPTS; ++i)
		if (!m_Scripts[i])
			return i;
	return MAX_SCRIPTS;
}

CSquirrel* CSquirrelManager::New(const char* szFile)
{
	ScopedLock lock(CScripting::GetMutex());
	return New(FindFreeID(), szFile);
}

CSquirrel* CSquirrelManager::New(uint8_t ucID, const char* szFile)
{
	ScopedLock lock(CScripting::GetMutex());
	if (ucID >= MAX_SCRIPTS || m_Scripts[ucID] || !szFile)
		return nullptr;
	CSquirrel* pScript = new (std::nothrow) CSquirrel(ucID, szFile);
	if (!pScript)
		return nullptr;
	// Top-level code may itself have loaded a script into this slot.
	if (m_Scripts[ucID]) {
		delete pScript;
		return nullptr;
	}
	m_Scripts[ucID] = pScript;
	++m_ucScripts;
	return pScript;
}

void CSquirrelManager::LoadScripts(const std::vector<std::string>& vecFiles)
{
	ScopedLock lock(CScripting::GetMutex());
	for (const std::string& strFile : vecFiles) {
		CSquirrel* pScript = New(strFile.c_str());
		if (pScript && pScript->PushFunction("onScriptLoad"))
			pScript->CallFunction();
	}
}

CSquirrel* CSquirrelManager::Find(const char* szFile)
{
	CSquirrel* pFound = nullptr;
	if (szFile)
		ForEach([&](CSquirrel* pScript) {
			if (!pFound && pScript->GetScriptName() == std::string_view(szFile))
				pFound = pScript;
		});
	return pFound;
}

CSquirrel* CSquirrelManager::Find(HSQUIRRELVM const& v)
{
	CSquirrel* pFound = nullptr;
	if (v)
		ForEach([&](CSquirrel* pScript) {
			if (!pFound && pScript->GetVM() == v)
				pFound = pScript;
		});
	return pFound;
}

CSquirrel* CSquirrelManager::Find(uint8_t ucID)
{
	return ucID < MAX_SCRIPTS ? m_Scripts[ucID] : nullptr;
}

bool CSquirrelManager::Remove(CSquirrel* pScript)
{
	if (!pScript)
		return false;
	ScopedLock lock(CScripting::GetMutex());
	uint8_t ucID = pScript->GetID();
	// A script cannot be freed from under its own running call.
	if (ucID >= MAX_SCRIPTS || m_Scripts[ucID] != pScript || pScript->IsBusy())
		return false;
	m_Scripts[ucID] = nullptr;
	--m_ucScripts;
	delete pScript;
	// A bind must never call into whichever script takes this slot next.
	CKeyBinds::RemoveScriptBinds(ucID);
	return true;
}

bool CSquirrelManager::Remove(uint8_t ucID)
{
	return Remove(Find(ucID));
}

bool CSquirrelManager::Remove(const char* szFile)
{
	return Remove(Find(szFile));
}

void CSquirrelManager::RemoveAll()
{
	ScopedLock lock(CScripting::GetMutex());
	for (uint8_t i = 0; i < MAX_SCRIPTS && m_ucScripts > 0; ++i)
		Remove(m_Scripts[i]);
}

bool CSquirrelManager::RemoveTimer(CSquirrelTimers* pTimer)
{
	bool bRemoved = false;
	ForEach([&](CSquirrel* pScript) {
		if (!bRemoved && pScript->GetObjects())
			bRemoved = pScript->GetObjects()->RemoveTimer(pTimer);
	});
	return bRemoved;
}
