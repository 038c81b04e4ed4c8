// The key-bind functions of the script API over the server's table of binds.
#include "SQKeyBindFuncs.h"

#include <algorithm>
#include <cstdint>

#include "KeyBinds.h"
#include "SQArguments.h"
#include "SQBind.h"
#include "ScriptArgs.h"
#include "Squirrel.h"
#include "SquirrelMain.h"

namespace {

constexpr SQInteger kFirstValue = 5; // after this, key, on-press and the function name

} // namespace

SQInteger CSQKeyBindFuncs::BindKey(HSQUIRRELVM v)
{
	SQInteger iTop = sq_gettop(v);
	if (iTop < 4 || sq_gettype(v, 4) != OT_STRING)
		return 0;
	// Binds live in the script's slot, not its objects: only a script in the table makes one.
	// In "onScriptUnload" its binds are already gone, and a new one would outlive it.
	CSquirrel* pOwner = CSquirrelManager::Find(v);
	if (!pOwner)
		return 0;
	uint8_t ucKey = GetByte(v, 2);
	CKeyBind* pBind = CKeyBinds::New(ucKey);
	if (!pBind)
		return 0;
	pBind->SetDown(SQBind::GetBool(v, 3));
	pBind->SetFunc(SQBind::GetString(v, 4));
	SQInteger iLast = std::min(iTop, kFirstValue + CKeyBind::kMaxParams - 1);
	for (SQInteger idx = kFirstValue; idx <= iLast; ++idx)
		PassScriptValue(v, idx, &pBind->GetParams());
	pBind->SetScript(pOwner->GetID());
	sq_pushuserpointer(v, reinterpret_cast<SQUserPointer>(static_cast<uintptr_t>(ucKey) + 1));
	return 1;
}

SQInteger CSQKeyBindFuncs::RemoveBind(HSQUIRRELVM v)
{
	return SQBind::Return(v, CKeyBinds::Remove(GetByte(v, 2)));
}
