// The table of loaded scripts. Loading runs script code and unloading raises an event, so
// both hold the script lock for their whole run.
#include "SquirrelMain.h"

#include <new>
#include <string_view>

#include "KeyBinds.h"
#include "Scripting.h"
#include "ScriptWatch.h"
#include "Squirrel.h"
#include "SquirrelObjects.h"

CPoolTable<CSquirrel, MAX_SCRIPTS, 0> CSquirrelManager::m_Scripts;

CSquirrel* CSquirrelManager::New(const char* szFile)
{
	ScopedLock lock(CScripting::GetMutex());
	return New(static_cast<uint8_t>(m_Scripts.LastFreeID()), szFile);
}

CSquirrel* CSquirrelManager::New(uint8_t ucID, const char* szFile)
{
	ScopedLock lock(CScripting::GetMutex());
	// Checked before loading, so that no script code runs for a slot it cannot have.
	if (ucID >= MAX_SCRIPTS || m_Scripts.Find(ucID) || !szFile)
		return nullptr;
	CSquirrel* pScript = new (std::nothrow) CSquirrel(ucID, szFile);
	if (!pScript)
		return nullptr;
	// Top-level code may itself have loaded a script into this slot.
	if (!m_Scripts.Adopt(pScript)) {
		delete pScript;
		return nullptr;
	}
	return pScript;
}

void CSquirrelManager::LoadScripts(const std::vector<std::string>& vecFiles)
{
	ScopedLock lock(CScripting::GetMutex());
	for (const std::string& strFile : vecFiles) {
		if (CScriptWatch::StopBegun())
			return; // it would only be unloaded again
		CSquirrel* pScript = New(strFile.c_str());
		if (pScript && pScript->PushFunction("onScriptLoad"))
			pScript->CallFunction();
	}
}

CSquirrel* CSquirrelManager::Find(const char* szFile)
{
	if (!szFile)
		return nullptr;
	return m_Scripts.FindFirst([&](CSquirrel* pScript) { return pScript->GetScriptName() == std::string_view(szFile); });
}

CSquirrel* CSquirrelManager::Find(HSQUIRRELVM const& v)
{
	CSquirrel* pScript = CSquirrel::Owner(v);
	return pScript && m_Scripts.Find(pScript->GetID()) == pScript ? pScript : nullptr;
}

CSquirrel* CSquirrelManager::Find(uint8_t ucID)
{
	return m_Scripts.Find(ucID);
}

bool CSquirrelManager::Remove(CSquirrel* pScript)
{
	if (!pScript)
		return false;
	ScopedLock lock(CScripting::GetMutex());
	// A script cannot be freed from under its own running call.
	if (pScript->IsBusy() || !m_Scripts.Take(pScript))
		return false;
	// A bind must never call into whichever script takes this slot next. Dropped before the
	// unload event runs, so a script loaded into the slot meanwhile keeps its own.
	CKeyBinds::RemoveScriptBinds(pScript->GetID());
	m_Scripts.Release(pScript);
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

// Through Remove, not the table's RemoveAll: each script gets its unload event, and one
// whose call is running stays.
void CSquirrelManager::RemoveAll()
{
	ScopedLock lock(CScripting::GetMutex());
	for (uint8_t i = 0; i < MAX_SCRIPTS && Count() > 0; ++i)
		Remove(Find(i));
}

bool CSquirrelManager::RemoveTimer(CSquirrelTimers* pTimer)
{
	return m_Scripts.FindFirst([&](CSquirrel* pScript) {
		return pScript->GetObjects() && pScript->GetObjects()->RemoveTimer(pTimer);
	}) != nullptr;
}
