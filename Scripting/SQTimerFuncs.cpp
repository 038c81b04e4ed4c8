// "NewTimer" and the Timer script class.
#include "SQTimerFuncs.h"

#include <cstdint>

#include "SQArguments.h"
#include "SQBind.h"
#include "SQTypeBinds.h"
#include "ScriptArgs.h"
#include "Squirrel.h"
#include "SquirrelObjects.h"
#include "SquirrelTimers.h"

namespace {

SQInteger NoRelease(SQUserPointer, SQInteger)
{
	return 0;
}

// Runs a member on the timer behind "this" (null when that timer is gone or the instance
// wraps nothing); another class gets the class error.
template <class Fn>
SQInteger Member(HSQUIRRELVM v, Fn fn)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, 1, &g_TimerDecl, &p))
		return SQBind::InvalidInstance(v);
	CSquirrelTimers* pTimer = nullptr;
	GetTimerInstance(v, 1, &pTimer);
	return fn(pTimer);
}

SQInteger Timer_Delete(HSQUIRRELVM v)
{
	return Member(v, [v](CSquirrelTimers* pTimer) {
		CSquirrel* pScript = CSquirrel::Caller(v);
		if (!pScript)
			return SQBind::Return(v, false);
		// Only the script that made the timer lists it, so only that one deletes it.
		if (pTimer && pScript->GetObjects())
			pScript->GetObjects()->RemoveTimer(pTimer);
		return SQBind::Return(v, true);
	});
}

SQInteger Timer_Start(HSQUIRRELVM v)
{
	return Member(v, [v](CSquirrelTimers* pTimer) {
		if (pTimer)
			pTimer->Start();
		return SQBind::Return(v, true);
	});
}

SQInteger Timer_Stop(HSQUIRRELVM v)
{
	return Member(v, [v](CSquirrelTimers* pTimer) {
		if (pTimer)
			pTimer->Stop();
		return SQBind::Return(v, true);
	});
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
	if (iTop < 4 || !SQBind::GetFunctionName(v, 2, &szFunction))
		return 0;
	// Top-level code gets none. One made in "onScriptUnload" goes with the script's other
	// timers right after it returns, never having run.
	CSquirrel* pScript = CSquirrel::Caller(v);
	if (!pScript || !pScript->GetObjects())
		return 0;
	CSquirrelTimers* pTimer = CSquirrelTimerManager::New();
	if (!pTimer)
		return 0;
	pTimer->SetFunction(szFunction);
	pTimer->SetInterval(static_cast<uint32_t>(SQBind::GetInteger(v, 3)));
	pTimer->SetLoopTimes(static_cast<uint32_t>(SQBind::GetInteger(v, 4)));
	for (SQInteger idx = 5; idx <= iTop; ++idx)
		PassScriptValue(v, idx, &pTimer->GetArgs());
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
