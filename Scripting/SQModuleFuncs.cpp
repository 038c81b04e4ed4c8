// "LoadModule": the module joins the calling script's list and dies with it.
#include "SQModuleFuncs.h"

#include "SQBind.h"
#include "Squirrel.h"
#include "SquirrelModules.h"

SQInteger CSQModuleFuncs::LoadModule(HSQUIRRELVM v)
{
	const char* szName = SQBind::GetString(v, 2);
	if (!szName || !szName[0])
		return SQBind::Return(v, false);
	CSquirrel* pScript = CSquirrel::Caller(v);
	if (!pScript || !pScript->GetModules())
		return SQBind::Return(v, false);
	// The script's own VM, not a thread's: a module may keep it, and a thread may be collected.
	return SQBind::Return(v, pScript->GetModules()->Load(pScript->GetVM(), szName));
}
