// Reading the arguments of script functions: a Player argument, a byte, a flag; and the getter
// and setter pair of a configuration value.
#pragma once

#include <cstdint>

#include <squirrel.h>

#include "SQBind.h"
#include "SQPlayer.h"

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
