// Player arguments of script functions.
#include "SQArguments.h"

#include "PlayerPool.h"
#include "SQTypeBinds.h"

bool ReadPlayerArgument(HSQUIRRELVM v, SQInteger idx, CPlayerPool** ppPlayer)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, &g_PlayerDecl, &p))
		return false;
	uint8_t ucID = 0;
	*ppPlayer = GetPlayerInstanceID(v, idx, &ucID) ? CPlayerPoolManager::Find(ucID) : nullptr;
	return true;
}
