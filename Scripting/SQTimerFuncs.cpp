// "NewTimer" and the Timer script class.
#include "SQTimerFuncs.h"

#include <cstdint>

#include "SQBind.h"
#include "SQTypeBinds.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "SquirrelObjects.h"
#include "SquirrelTimers.h"

namespace {

SQInteger NoRelease(SQUserPointer, SQInteger)
{
	return 0;
}

// The name a timer calls: a string as it is, a function by the name it was declared or
// registered with. False for any other value.
bool FunctionName(HSQUIRRELVM v, SQInteger idx, const char** pszName)
{
	switch (sq_gettype(v, idx)) {
	case OT_STRING:
		*pszName = SQBind::GetString(v, idx);
		return true;
	case OT_CLOSURE:
	case OT_NATIVECLOSURE:
		// The name stays referenced by the function, below on the stack.
		if (SQ_FAILED(sq_getclosurename(v, idx)))
			return false;
		*pszName = sq_gettype(v, -1) == OT_STRING ? SQBind::GetString(v, -1) : "";
		sq_pop(v, 1);
		return true;
	default:
		return false;
	}
}

// Stores one extra argument by its kind; values of other kinds leave no slot.
void StoreArgument(HSQUIRRELVM v, SQInteger idx, CSquirrelTimers* pTimer)
{
	int32_t iKind = SCRIPT_NULL;
	void* p = nullptr;
	switch (sq_gettype(v, idx)) {
	case OT_INTEGER: pTimer->PushInteger(SQBind::GetInteger(v, idx)); break;
	case OT_FLOAT: pTimer->PushFloat(SQBind::GetFloat(v, idx)); break;
	case OT_USERPOINTER:
		sq_getuserpointer(v, idx, &p);
		pTimer->PushUserData(p);
		break;
	case OT_STRING: pTimer->PushString(SQBind::GetString(v, idx)); break;
	case OT_INSTANCE:
		if (!GetInstanceTarget(v, idx, &iKind, &p))
			break;
		if (iKind == SCRIPT_PLAYER)
			pTimer->PushPlayerPointer(static_cast<CPlayerPool*>(p));
		else if (iKind == SCRIPT_VEHICLE)
			pTimer->PushVehiclePointer(static_cast<CVehiclePool*>(p));
		else if (iKind == SCRIPT_PICKUP)
			pTimer->PushPickupPointer(static_cast<CPickupPool*>(p));
		else if (iKind == SCRIPT_SOCKET)
			pTimer->PushSocketPointer(static_cast<CSquirrelSockets*>(p));
		break;
	default:
		break;
	}
}

// The timer behind "this"; false (with the class error raised) for another class.
bool ThisTimer(HSQUIRRELVM v, CSquirrelTimers** ppTimer, SQInteger* pResult)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, 1, &g_TimerDecl, &p)) {
		*pResult = SQBind::InvalidInstance(v);
		return false;
	}
	*ppTimer = nullptr;
	GetTimerInstance(v, 1, ppTimer);
	return true;
}

SQInteger Timer_Delete(HSQUIRRELVM v)
{
	CSquirrelTimers* pTimer = nullptr;
	SQInteger result = 0;
	if (!ThisTimer(v, &pTimer, &result))
		return result;
	CSquirrel* pScript = CSquirrelManager::Find(v);
	if (!pScript)
		return SQBind::Return(v, false);
	// Only the script that made the timer can delete it.
	if (pTimer && pScript->GetObjects())
		pScript->GetObjects()->RemoveTimer(pTimer);
	return SQBind::Return(v, true);
}

SQInteger Timer_Start(HSQUIRRELVM v)
{
	CSquirrelTimers* pTimer = nullptr;
	SQInteger result = 0;
	if (!ThisTimer(v, &pTimer, &result))
		return result;
	if (pTimer)
		pTimer->Start();
	return SQBind::Return(v, true);
}

SQInteger Timer_Stop(HSQUIRRELVM v)
{
	CSquirrelTimers* pTimer = nullptr;
	SQInteger result = 0;
	if (!ThisTimer(v, &pTimer, &result))
		return result;
	if (pTimer)
		pTimer->Stop();
	return SQBind::Return(v, true);
}

const ScriptClassMemberDecl kTimerMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"Delete", Timer_Delete, 1, "x"},
	{"Start", Timer_Start, 1, "x"},
	{"Stop", Timer_Stop, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

const SquirrelClassDecl g_TimerDecl = {"Timer", nullptr, kTimerMembers};

SQInteger CSQTimerFuncs::New(HSQUIRRELVM v)
{
	SQInteger iTop = sq_gettop(v);
	const char* szFunction = nullptr;
	if (iTop < 4 || !FunctionName(v, 2, &szFunction))
		return 0;
	// A timer nobody owns would never be deleted: top-level code (before the script is in
	// the table) gets none.
	CSquirrel* pScript = CSquirrelManager::Find(v);
	if (!pScript || !pScript->GetObjects())
		return 0;
	CSquirrelTimers* pTimer = CSquirrelTimerManager::New();
	if (!pTimer)
		return 0;
	pTimer->SetFunction(szFunction);
	pTimer->SetInterval(static_cast<uint32_t>(SQBind::GetInteger(v, 3)));
	pTimer->SetLoopTimes(static_cast<uint32_t>(SQBind::GetInteger(v, 4)));
	for (SQInteger idx = 5; idx <= iTop; ++idx)
		StoreArgument(v, idx, pTimer);
	pTimer->Start();
	pTimer->SetParentScript(pScript->GetID());
	pScript->GetObjects()->AddTimer(pTimer);
	return push_Timer(v, pTimer) ? 1 : 0;
}

bool push_Timer(HSQUIRRELVM v, CSquirrelTimers* pTimer)
{
	if (!pTimer)
		return false;
	return SQBind::PushInstance(v, &g_TimerDecl, reinterpret_cast<SQUserPointer>(static_cast<uintptr_t>(pTimer->GetSerial())),
	                            NoRelease);
}

bool GetTimerInstance(HSQUIRRELVM v, SQInteger idx, CSquirrelTimers** ppTimer)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, &g_TimerDecl, &p) || !p)
		return false;
	*ppTimer = CSquirrelTimerManager::FindSerial(reinterpret_cast<uintptr_t>(p));
	return true;
}
