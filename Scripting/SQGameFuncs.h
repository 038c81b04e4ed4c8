// CSQGameFuncs: the script global functions of the shared world: the clock and the weather with
// their rates, the weapon shops, map markers, weapon damage and the game settings.
#pragma once

#include <squirrel.h>

#include "SQBind.h"

// The game settings scripts read and change: the script's name, the configuration's name.
#define SCRIPT_FLOAT_SETTINGS(X) \
	X(Gravity, Gravity)          \
	X(Gamespeed, GameSpeed)      \
	X(WaterLevel, WaterLevel)
#define SCRIPT_FLAG_SETTINGS(X)         \
	X(DriveOnWater, DriveOnWater)       \
	X(FlyingCars, FlyingCars)           \
	X(TaxiBoostJump, TaxiBoostJump)     \
	X(PerfectHandling, PerfectHandling) \
	X(FastSwitch, FastSwitch)           \
	X(JumpSwitch, JumpSwitch)

class CSQGameFuncs {
public:
	// Setting the clock or the weather raises the plug-in callback and the script event before
	// the new value is stored and sent, so handlers still read the old one.
	static SQInteger GetHour(HSQUIRRELVM v);
	static SQInteger SetHour(HSQUIRRELVM v);
	static SQInteger GetMinute(HSQUIRRELVM v);
	static SQInteger SetMinute(HSQUIRRELVM v);
	static SQInteger SetTime(HSQUIRRELVM v);
	static SQInteger GetTimeRate(HSQUIRRELVM v);
	static SQInteger SetTimeRate(HSQUIRRELVM v);
	static SQInteger GetWeather(HSQUIRRELVM v);
	static SQInteger SetWeather(HSQUIRRELVM v);
	// The weather interval in whole seconds at the script interface, milliseconds inside.
	static SQInteger GetWeatherRate(HSQUIRRELVM v);
	static SQInteger SetWeatherRate(HSQUIRRELVM v);
	static SQInteger GetWeatherLock(HSQUIRRELVM v);
	static SQInteger SetWeatherLock(HSQUIRRELVM v);

	// Shop slots 0-3; players see a change the next time they ask the shop.
	static SQInteger SetAmmuWeapon(HSQUIRRELVM v);
	static SQInteger IsAmmuWeaponEnabled(HSQUIRRELVM v);
	static SQInteger SetAmmuWeaponEnabled(HSQUIRRELVM v);
	static SQInteger CreateMarker(HSQUIRRELVM v);
	static SQInteger CreateMarkerForPlayer(HSQUIRRELVM v);
	static SQInteger SetWeaponDamage(HSQUIRRELVM v);

	// Each setter stores the setting, writes its field of the game-settings record and sends
	// the record to every player.
	SCRIPT_FLOAT_SETTINGS(SQBIND_DECLARE_GET_SET)
	SCRIPT_FLAG_SETTINGS(SQBIND_DECLARE_GET_SET)
};
