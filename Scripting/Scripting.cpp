// Raising script events: one record per pending call, delivered to every loaded script in
// slot order under the script lock.
#include "Scripting.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ScriptWatch.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "SquirrelModules.h"

Mutex CScripting::m_hScriptMutex;
std::vector<std::unique_ptr<ScriptCall>> CScripting::m_vecCalls;
size_t CScripting::m_uiDepth = 0;
ScriptCall* CScripting::m_pScriptCall = nullptr;

namespace {

void CopyText(char* szTarget, size_t size, const char* szSource)
{
	snprintf(szTarget, size, "%s", szSource ? szSource : "");
}

// Hands one argument of the record to a script's pending direct call.
void PushArgument(CSquirrel* pScript, int32_t iKind, const ScriptCall::Arg& arg)
{
	switch (iKind) {
	case SCRIPT_STRING: pScript->PushString(arg.szText); break;
	case SCRIPT_INTEGER: pScript->PushInteger(static_cast<int>(arg.llInteger)); break;
	case SCRIPT_FLOAT: pScript->PushFloat(arg.fFloat); break;
	case SCRIPT_BOOL: pScript->PushBool(arg.bBool); break;
	case SCRIPT_POINTER: pScript->PushPointer(arg.pPointer); break;
	case SCRIPT_PLAYER: pScript->PushPlayerPointer(static_cast<CPlayerPool*>(arg.pPointer)); break;
	case SCRIPT_VEHICLE: pScript->PushVehiclePointer(static_cast<CVehiclePool*>(arg.pPointer)); break;
	case SCRIPT_PICKUP: pScript->PushPickupPointer(static_cast<CPickupPool*>(arg.pPointer)); break;
	default: pScript->PushNull(); break;
	}
}

} // namespace

Mutex& CScripting::GetMutex()
{
	return m_hScriptMutex;
}

void CScripting::Begin(const char* szName, bool bScriptOnly)
{
	m_hScriptMutex.Lock();
	if (m_uiDepth == m_vecCalls.size())
		m_vecCalls.emplace_back(new (std::nothrow) ScriptCall);
	ScriptCall* pCall = m_vecCalls[m_uiDepth].get();
	++m_uiDepth;
	m_pScriptCall = pCall;
	if (!pCall)
		return; // out of memory: the pushes and the delivery do nothing, the lock still pairs
	CopyText(pCall->szName, sizeof(pCall->szName), szName);
	pCall->uiArgCount = 0;
	pCall->bScriptOnly = bScriptOnly;
	// A name that would be cut is not the name that was sent: nothing is called.
	if (bScriptOnly && (!szName || strlen(szName) >= SCRIPT_EVENT_NAME_SIZE))
		pCall->szName[0] = '\0';
}

void CScripting::PushFunction(const char* szName)
{
	Begin(szName, false);
}

void CScripting::PushScriptFunction(const char* szName)
{
	Begin(szName, true);
}

ScriptCall::Arg* CScripting::NextArg(int32_t iKind)
{
	ScriptCall* pCall = m_pScriptCall;
	if (!pCall || pCall->uiArgCount >= SCRIPT_CALL_ARGS)
		return nullptr;
	pCall->iArgTypes[pCall->uiArgCount] = iKind;
	return &pCall->args[pCall->uiArgCount++];
}

void CScripting::PushInteger(int iValue)
{
	if (ScriptCall::Arg* pArg = NextArg(SCRIPT_INTEGER))
		pArg->llInteger = iValue;
}

void CScripting::PushFloat(float fValue)
{
	if (ScriptCall::Arg* pArg = NextArg(SCRIPT_FLOAT))
		pArg->fFloat = fValue;
}

void CScripting::PushString(const char* szValue)
{
	if (ScriptCall::Arg* pArg = NextArg(SCRIPT_STRING))
		CopyText(pArg->szText, sizeof(pArg->szText), szValue);
}

void CScripting::PushBool(bool bValue)
{
	if (ScriptCall::Arg* pArg = NextArg(SCRIPT_BOOL))
		pArg->bBool = bValue;
}

void CScripting::PushPointer(void* pValue)
{
	if (ScriptCall::Arg* pArg = NextArg(SCRIPT_POINTER))
		pArg->pPointer = pValue;
}

void CScripting::PushPlayerPointer(CPlayerPool* pPlayer)
{
	if (ScriptCall::Arg* pArg = NextArg(SCRIPT_PLAYER))
		pArg->pPointer = pPlayer;
}

void CScripting::PushVehiclePointer(CVehiclePool* pVehicle)
{
	if (ScriptCall::Arg* pArg = NextArg(SCRIPT_VEHICLE))
		pArg->pPointer = pVehicle;
}

void CScripting::PushPickupPointer(CPickupPool* pPickup)
{
	if (ScriptCall::Arg* pArg = NextArg(SCRIPT_PICKUP))
		pArg->pPointer = pPickup;
}

void CScripting::PushNull()
{
	NextArg(SCRIPT_NULL);
}

int CScripting::CallFunction()
{
	if (m_uiDepth == 0)
		return 1; // no PushFunction: nothing is held, so nothing is released
	ScriptCall* pCall = m_pScriptCall;
	int iResult = 1;
	if (pCall && pCall->szName[0]) {
		// A nested event raised by a handler runs to its end inside CallFunction below and
		// leaves this record as it found it.
		CSquirrelManager::ForEach([&](CSquirrel* pScript) {
			if (!iResult)
				return;
			bool bBegun = pCall->bScriptOnly ? pScript->PushScriptFunction(pCall->szName)
			                                 : pScript->PushFunction(pCall->szName);
			if (!bBegun)
				return;
			for (uint32_t i = 0; i < pCall->uiArgCount; ++i)
				PushArgument(pScript, pCall->iArgTypes[i], pCall->args[i]);
			if (!pScript->CallFunction())
				iResult = 0;
		});
	}
	--m_uiDepth;
	m_pScriptCall = m_uiDepth ? m_vecCalls[m_uiDepth - 1].get() : nullptr;
	m_hScriptMutex.Unlock();
	return iResult;
}

void CScripting::DoModulePulse()
{
	ScopedLock lock(m_hScriptMutex);
	CSquirrelManager::ForEach([](CSquirrel* pScript) {
		if (pScript->GetModules() && pScript->GetModules()->HasModules()) {
			CScriptWatch::Call call(pScript->GetVM()); // a module's pulse may call into its script
			if (call.Runs())
				pScript->GetModules()->DoPulse();
		}
	});
}
