// The clock, weather, weapon-shop, marker and game-setting functions of the script API.
#include "SQGameFuncs.h"

#include <optional>

#include "AmmuPool.h"
#include "ConfigLoader.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "SQArguments.h"
#include "SQBind.h"
#include "SQTypeBinds.h"
#include "Utils.h"
#include "World.h"

namespace {

// What unlocking the weather gives, whatever the interval was before.
constexpr uint32_t kUnlockedWeatherRate = 600000;

// The shop slot a script names, or null for a missing shop or a slot above 3.
CAmmuPool* ShopWithSlot(HSQUIRRELVM v, uint32_t* puiSlot)
{
	*puiSlot = static_cast<uint32_t>(SQBind::GetInteger(v, 3));
	// The shop is chosen by the low byte of argument 2. The slot comes from argument 3 as
	// unsigned, so -1 becomes 4294967295 and fails the range check.
	CAmmuPool* pShop = CAmmuPoolManager::Find(GetByte(v, 2));
	// The slot is written out even when null is returned.
	return *puiSlot < AMMU_WEAPON_SLOTS ? pShop : nullptr;
}

// Raises the new time (a part not given stays the current one), then stores and sends the
// hour and the minute that were given, in that order.
SQInteger ChangeClock(HSQUIRRELVM v, std::optional<uint8_t> hour, std::optional<uint8_t> minute)
{
	// The raise carries the full resulting time, filling a part not given from the configuration.
	// For example, SetMinute(30) at 12:05 raises 12:30, then stores only the minute.
	CWorld::RaiseTimeChange(hour.value_or(CConfigLoader::GetHour()), minute.value_or(CConfigLoader::GetMinute()));
	if (hour)
		CWorld::SetHour(*hour);
	if (minute)
		CWorld::SetMinute(*minute);
	return SQBind::Return(v, true);
}

} // namespace

SQInteger CSQGameFuncs::GetHour(HSQUIRRELVM v)
{
	// int{} selects the integer overload of Return for the stored byte.
	return SQBind::Return(v, int{CConfigLoader::GetHour()});
}

SQInteger CSQGameFuncs::SetHour(HSQUIRRELVM v)
{
	// The hour is only the low byte, with no range check, so 256 becomes 0 and 25 stays 25.
	return ChangeClock(v, GetByte(v, 2), std::nullopt);
}

SQInteger CSQGameFuncs::GetMinute(HSQUIRRELVM v)
{
	return SQBind::Return(v, int{CConfigLoader::GetMinute()});
}

SQInteger CSQGameFuncs::SetMinute(HSQUIRRELVM v)
{
	return ChangeClock(v, std::nullopt, GetByte(v, 2));
}

SQInteger CSQGameFuncs::SetTime(HSQUIRRELVM v)
{
	return ChangeClock(v, GetByte(v, 2), GetByte(v, 3));
}

SQInteger CSQGameFuncs::GetTimeRate(HSQUIRRELVM v)
{
	return SQBind::Return(v, int{CConfigLoader::GetTimeRate()});
}

SQInteger CSQGameFuncs::SetTimeRate(HSQUIRRELVM v)
{
	// Unlike the clock and weather setters, this raises no change event.
	CConfigLoader::SetTimeRate(GetByte(v, 2));
	return SQBind::Return(v, true);
}

SQInteger CSQGameFuncs::GetWeather(HSQUIRRELVM v)
{
	return SQBind::Return(v, int{CConfigLoader::GetWeather()});
}

SQInteger CSQGameFuncs::SetWeather(HSQUIRRELVM v)
{
	uint8_t ucWeather = GetByte(v, 2);
	// The old and new weather are raised before the new value is stored.
	CWorld::RaiseWeatherChange(CConfigLoader::GetWeather(), ucWeather);
	CWorld::SetWeather(ucWeather);
	return SQBind::Return(v, true);
}

SQInteger CSQGameFuncs::GetWeatherRate(HSQUIRRELVM v)
{
	// The rate is kept in milliseconds and reported in whole seconds, so 600000 gives 600 and 1500
	// gives 1.
	sq_pushinteger(v, CConfigLoader::GetWeatherRate() / 1000);
	return 1;
}

SQInteger CSQGameFuncs::SetWeatherRate(HSQUIRRELVM v)
{
	SQInteger iSeconds = 0;
	// sq_getinteger leaves 0 for a non-number, and a rate of 0 reads back as locked through
	// GetWeatherLock.
	sq_getinteger(v, 2, &iSeconds);
	CConfigLoader::SetWeatherRate(CUtils::SecondsToMs(iSeconds));
	return SQBind::Return(v, true);
}

SQInteger CSQGameFuncs::GetWeatherLock(HSQUIRRELVM v)
{
	return SQBind::Return(v, CConfigLoader::GetWeatherRate() == 0);
}

SQInteger CSQGameFuncs::SetWeatherLock(HSQUIRRELVM v)
{
	// Unlocking gives 600000 ms, which GetWeatherRate reports as 600 seconds.
	CConfigLoader::SetWeatherRate(SQBind::GetBool(v, 2) ? 0 : kUnlockedWeatherRate);
	return SQBind::Return(v, true);
}

SQInteger CSQGameFuncs::SetAmmuWeapon(HSQUIRRELVM v)
{
	uint32_t uiSlot = 0;
	CAmmuPool* pShop = ShopWithSlot(v, &uiSlot);
	if (!pShop)
		return SQBind::Return(v, false);
	uint8_t ucSlot = static_cast<uint8_t>(uiSlot);
	pShop->SetWeapon(ucSlot, GetByte(v, 4));
	// The cost is argument 5 taken as unsigned, so -1 is stored as 4294967295.
	pShop->SetWeaponCost(ucSlot, static_cast<uint32_t>(SQBind::GetInteger(v, 5)));
	return SQBind::Return(v, true);
}

SQInteger CSQGameFuncs::IsAmmuWeaponEnabled(HSQUIRRELVM v)
{
	uint32_t uiSlot = 0;
	CAmmuPool* pShop = ShopWithSlot(v, &uiSlot);
	// False both for a shop or slot that does not resolve and for a disabled slot.
	return SQBind::Return(v, pShop && pShop->GetWeaponEnabled(static_cast<uint8_t>(uiSlot)));
}

SQInteger CSQGameFuncs::SetAmmuWeaponEnabled(HSQUIRRELVM v)
{
	uint32_t uiSlot = 0;
	CAmmuPool* pShop = ShopWithSlot(v, &uiSlot);
	if (!pShop)
		return SQBind::Return(v, false);
	pShop->SetWeaponEnabled(static_cast<uint8_t>(uiSlot), SQBind::GetBool(v, 4));
	return SQBind::Return(v, true);
}

SQInteger CSQGameFuncs::CreateMarker(HSQUIRRELVM v)
{
	// A wrong position kind is an error, raised before anything is sent.
	const Vector* pPos = GetVectorInstance(v, 3);
	if (!pPos)
		return SQBind::InvalidInstance(v);
	CNetSends::SetMarker(GetByte(v, 2), pPos->X, pPos->Y, pPos->Z);
	return SQBind::Return(v, true);
}

SQInteger CSQGameFuncs::CreateMarkerForPlayer(HSQUIRRELVM v)
{
	CPlayerPool* pPlayer = nullptr;
	const Vector* pPos = GetVectorInstance(v, 4);
	// A wrong kind of either the player or the position raises the error before connection is
	// checked, so a disconnected player gives false only with a valid vector.
	if (!GetPlayerOperand(v, 2, &pPlayer) || !pPos)
		return SQBind::InvalidInstance(v);
	if (!pPlayer)
		return SQBind::Return(v, false);
	CNetSends::SetMarkerForPlayer(pPlayer->GetID(), GetByte(v, 3), pPos->X, pPos->Y, pPos->Z);
	return SQBind::Return(v, true);
}

SQInteger CSQGameFuncs::SetWeaponDamage(HSQUIRRELVM v)
{
	// Both arguments are sent as their low bytes.
	CNetSends::SetWepDam(GetByte(v, 2), GetByte(v, 3));
	return SQBind::Return(v, true);
}

// The getter reads CConfigLoader::Get<config>, and the setter stores argument 2 as a float, with
// an integer converted and any other kind 0.
#define SCRIPT_DEFINE_FLOAT_SETTING(name, config) \
	SCRIPT_DEFINE_CONFIG_GET_SET(CSQGameFuncs, name, config, SQBind::GetFloat, CWorld::Set##config)
// The flag is stored as 1 or 0, and a non-bool argument stores 0.
#define SCRIPT_DEFINE_FLAG_SETTING(name, config) \
	SCRIPT_DEFINE_CONFIG_GET_SET(CSQGameFuncs, name, config, GetFlagByte, CWorld::Set##config)
// Each row of the two setting lists yields one Get and Set pair.
SCRIPT_FLOAT_SETTINGS(SCRIPT_DEFINE_FLOAT_SETTING)
SCRIPT_FLAG_SETTINGS(SCRIPT_DEFINE_FLAG_SETTING)
#undef SCRIPT_DEFINE_FLOAT_SETTING
#undef SCRIPT_DEFINE_FLAG_SETTING
