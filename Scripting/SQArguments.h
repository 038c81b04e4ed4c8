// Reading the arguments of script functions: a Player argument, a byte, a flag; the getter
// and setter pair of a configuration value; and a value handed on to another call.
#pragma once

#include <cstdint>

#include <squirrel.h>

#include "SQBind.h"
#include "SQPlayer.h"
#include "SQTypeBinds.h"
#include "Squirrel.h"

class CPlayerPool;

// The convention of every function with a Player argument: "invalid instance type" for a value
// of another kind, false for a player who is not connected, otherwise what fn returns.
template <class Fn>
SQInteger WithPlayer(HSQUIRRELVM v, SQInteger idx, Fn fn)
{
	CPlayerPool* pPlayer = nullptr;
	if (!GetPlayerOperand(v, idx, &pPlayer))
		return SQBind::InvalidInstance(v);
	if (!pPlayer)
		return SQBind::Return(v, false);
	return fn(pPlayer);
}

// The same for a function that only acts on the player: true once it has.
template <class Fn>
SQInteger ForPlayer(HSQUIRRELVM v, SQInteger idx, Fn fn)
{
	return WithPlayer(v, idx, [&](CPlayerPool* pPlayer) {
		fn(pPlayer);
		return SQBind::Return(v, true);
	});
}

// The low 8 bits of an integer argument (a float truncated, another kind 0).
inline uint8_t GetByte(HSQUIRRELVM v, SQInteger idx)
{
	return static_cast<uint8_t>(SQBind::GetInteger(v, idx));
}

// A flag argument as the byte the game-settings record holds.
inline uint8_t GetFlagByte(HSQUIRRELVM v, SQInteger idx)
{
	return SQBind::GetBool(v, idx) ? 1 : 0;
}

// Defines cls::Get<name>, the configuration's Get<config>, and cls::Set<name>, which hands the
// argument as read(v, 2) to store and returns true.
#define SCRIPT_DEFINE_CONFIG_GET_SET(cls, name, config, read, store) \
	SQInteger cls::Get##name(HSQUIRRELVM v)                          \
	{                                                                \
		return SQBind::Return(v, CConfigLoader::Get##config());      \
	}                                                                \
	SQInteger cls::Set##name(HSQUIRRELVM v)                          \
	{                                                                \
		store(read(v, 2));                                           \
		return SQBind::Return(v, true);                              \
	}

// A value handed on to a call being put together now (another script's direct call) or to
// the values kept for later ones (CScriptArgs). Integers, floats, strings and user pointers
// go as themselves; an instance goes as the player, vehicle, pickup or socket it names. Any
// other value (bool, null, table, array, function, an instance of another class) is left out
// and takes no position.
template <class Target>
void PassScriptValue(HSQUIRRELVM v, SQInteger idx, Target* pTarget)
{
	int32_t iKind = SCRIPT_NULL;
	void* p = nullptr;
	switch (sq_gettype(v, idx)) {
	case OT_INTEGER: pTarget->PushInteger(SQBind::GetInteger(v, idx)); break;
	case OT_FLOAT: pTarget->PushFloat(SQBind::GetFloat(v, idx)); break;
	case OT_STRING: pTarget->PushString(SQBind::GetString(v, idx)); break;
	case OT_USERPOINTER:
		sq_getuserpointer(v, idx, &p);
		pTarget->PushPointer(p);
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
