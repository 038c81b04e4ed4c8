// Handing a script's argument on to a call being put together (another script's direct
// call, a timer's stored arguments), by the kind of the value.
#pragma once

#include <cstdint>

#include <squirrel.h>

#include "SQBind.h"
#include "SQTypeBinds.h"
#include "Squirrel.h"

class CPlayerPool;
class CVehiclePool;
class CPickupPool;
class CSquirrelSockets;

// Integers, floats, strings and user pointers go as themselves; an instance goes as the
// player, vehicle, pickup or socket it names. Any other value (bool, null, table, array,
// function, an instance of another class) is left out and takes no position.
template <class Target>
void PassScriptValue(HSQUIRRELVM v, SQInteger idx, Target* pTarget, void (Target::*pushPointer)(void*))
{
	int32_t iKind = SCRIPT_NULL;
	void* p = nullptr;
	switch (sq_gettype(v, idx)) {
	case OT_INTEGER: pTarget->PushInteger(SQBind::GetInteger(v, idx)); break;
	case OT_FLOAT: pTarget->PushFloat(SQBind::GetFloat(v, idx)); break;
	case OT_STRING: pTarget->PushString(SQBind::GetString(v, idx)); break;
	case OT_USERPOINTER:
		sq_getuserpointer(v, idx, &p);
		(pTarget->*pushPointer)(p);
		break;
	case OT_INSTANCE:
		if (!GetInstanceTarget(v, idx, &iKind, &p))
			break;
		if (iKind == SCRIPT_PLAYER)
			pTarget->PushPlayerPointer(static_cast<CPlayerPool*>(p));
		else if (iKind == SCRIPT_VEHICLE)
			pTarget->PushVehiclePointer(static_cast<CVehiclePool*>(p));
		else if (iKind == SCRIPT_PICKUP)
			pTarget->PushPickupPointer(static_cast<CPickupPool*>(p));
		else if (iKind == SCRIPT_SOCKET)
			pTarget->PushSocketPointer(static_cast<CSquirrelSockets*>(p));
		break;
	default:
		break;
	}
}
