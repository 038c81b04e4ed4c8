// Console output and script control: printing, calling into another script, halting the
// current event and asking for a reload.
#include "SQMiscFuncs.h"

#include "ConfigLoader.h"
#include "Console.h"
#include "SQBind.h"
#include "SQTypeBinds.h"
#include "ScriptArgs.h"
#include "Server.h"
#include "Squirrel.h"
#include "SquirrelMain.h"

namespace {

// The result, made in the calling script's VM; an instance that cannot be made is null.
SQInteger ReturnResult(HSQUIRRELVM v, const ScriptReturn& result)
{
	bool bPushed = true;
	switch (result.iKind) {
	case SCRIPT_STRING: sq_pushstring(v, result.value.szText, -1); break;
	case SCRIPT_INTEGER: sq_pushinteger(v, result.value.llInteger); break;
	case SCRIPT_FLOAT: sq_pushfloat(v, result.value.fFloat); break;
	case SCRIPT_BOOL: sq_pushbool(v, result.value.bBool); break;
	case SCRIPT_POINTER: sq_pushuserpointer(v, result.value.pPointer); break;
	case SCRIPT_PLAYER: bPushed = push_Player(v, static_cast<CPlayerPool*>(result.value.pPointer)); break;
	case SCRIPT_VEHICLE: bPushed = push_Vehicle(v, static_cast<CVehiclePool*>(result.value.pPointer)); break;
	case SCRIPT_PICKUP: bPushed = push_Pickup(v, static_cast<CPickupPool*>(result.value.pPointer)); break;
	case SCRIPT_SOCKET: bPushed = push_Socket(v, static_cast<CSquirrelSockets*>(result.value.pPointer)); break;
	case SCRIPT_TIMER: bPushed = push_Timer(v, static_cast<CSquirrelTimers*>(result.value.pPointer)); break;
	default: bPushed = false; break;
	}
	return bPushed ? 1 : 0;
}

} // namespace

SQInteger CSQMiscFuncs::Print(HSQUIRRELVM v)
{
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC2("SCRIPT", COLOUR_CYAN, SQBind::GetString(v, 2));
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::CallFunc(HSQUIRRELVM v)
{
	SQInteger iTop = sq_gettop(v);
	const char* szScript = iTop >= 3 ? SQBind::GetString(v, 2) : nullptr;
	const char* szFunction = iTop >= 3 ? SQBind::GetString(v, 3) : nullptr;
	CSquirrel* pTarget = szScript && szScript[0] ? CSquirrelManager::Find(szScript) : nullptr;
	if (!pTarget || !szFunction)
		return SQBind::Return(v, false);
	if (!pTarget->PushFunction(szFunction))
		return 0; // missing, or that script is running a call already
	for (SQInteger idx = 4; idx <= iTop; ++idx)
		PassScriptValue(v, idx, pTarget, &CSquirrel::PushPointer);
	return ReturnResult(v, pTarget->CallFunctionAndRetn());
}

SQInteger CSQMiscFuncs::Halt(HSQUIRRELVM v)
{
	CSquirrel* pScript = CSquirrelManager::Find(v);
	if (!pScript)
		return SQBind::Return(v, false);
	pScript->SetContinueProcessing(false);
	return SQBind::Return(v, true);
}

SQInteger CSQMiscFuncs::ReloadScripts(HSQUIRRELVM v)
{
	bReloadScripts = true;
	return SQBind::Return(v, true);
}
