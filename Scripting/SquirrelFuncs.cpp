// The table of the 124 script global functions. A row whose function belongs to work not yet
// built is registered with its check and raises "not available".
#include "SquirrelFuncs.h"

#include <cstring>
#include <iterator>

#include "SQBind.h"
#include "SQHashFuncs.h"
#include "SQMiscFuncs.h"
#include "SQModuleFuncs.h"
#include "SQSocketBinds.h"
#include "SQTimerFuncs.h"
#include "SQTypeBinds.h"

namespace {

constexpr uint8_t U = 0; // unchecked: the native reads its own arguments

using Row = CSquirrelFuncs::GlobalFunc;
const Row kGlobalFuncs[] = {
	// Server, messaging and utilities.
	{"Print", CSQMiscFuncs::Print, 1, "s"},
	{"Message", nullptr, 1, "s"},
	{"MessagePlayer", nullptr, 2, "s."},
	{"MessageAllExcept", nullptr, 2, "s."},
	{"PrivMessage", nullptr, 2, "s."},
	{"PrivMessageAll", nullptr, 1, "s"},
	{"Announce", nullptr, U, nullptr},
	{"AnnounceAll", nullptr, U, nullptr},
	{"SendPlayerMessage", nullptr, 3, "..s"},
	{"ClientMessage", nullptr, 5, "s.iii"},
	{"ClientMessageToAll", nullptr, 4, "siii"},
	{"GetTickCount", nullptr, U, nullptr},
	{"GetTime", nullptr, U, nullptr},
	{"GetFullTime", nullptr, U, nullptr},
	{"IsNum", nullptr, 1, "s"},
	{"InPoly", nullptr, U, nullptr},
	{"CallFunc", CSQMiscFuncs::CallFunc, U, nullptr},
	{"Halt", CSQMiscFuncs::Halt, U, nullptr},
	{"KickPlayer", nullptr, 1, "."},
	{"BanPlayer", nullptr, 1, "."},
	{"BanIP", nullptr, 1, "s"},
	{"UnbanIP", nullptr, 1, "s"},
	{"GetServerName", nullptr, U, nullptr},
	{"SetServerName", nullptr, 1, "s"},
	{"GetGamemodeName", nullptr, U, nullptr},
	{"SetGamemodeName", nullptr, 1, "s"},
	{"GetMapName", nullptr, U, nullptr},
	{"SetMapName", nullptr, 1, "s"},
	{"GetPassword", nullptr, U, nullptr},
	{"SetPassword", nullptr, U, nullptr},
	{"GetMaxPlayers", nullptr, U, nullptr},
	{"SetMaxPlayers", nullptr, 1, "i"},
	{"GetPlayers", nullptr, U, nullptr},
	{"GetDeathmatchScoreboard", nullptr, U, nullptr},
	{"SetDeathmatchScoreboard", nullptr, 1, "b"},
	{"GetDrivebyEnabled", nullptr, U, nullptr},
	{"SetDrivebyEnabled", nullptr, 1, "b"},
	{"GetFallEnabled", nullptr, U, nullptr},
	{"SetFallEnabled", nullptr, 1, "b"},
	{"GetSkinEnabledForPlayer", nullptr, U, nullptr},
	{"SetSkinEnabledForPlayer", nullptr, U, nullptr},
	{"GetWeaponName", nullptr, 1, "i"},
	{"GetWeaponID", nullptr, 1, "s"},
	{"GetDistrictName", nullptr, 2, "ff"},
	{"GetSkinName", nullptr, 1, "i"},
	{"DistanceFromPoint", nullptr, 4, "ffff"},
	{"GetWeaponSync", nullptr, 1, "i"},
	{"SetWeaponSync", nullptr, 2, "ib"},
	{"FileExists", nullptr, 1, "s"},
	{"SendRconCommand", nullptr, 2, "ss"},
	{"ReloadScripts", CSQMiscFuncs::ReloadScripts, U, nullptr},
	{"GetDeathMessages", nullptr, U, nullptr},
	{"SetDeathMessages", nullptr, 1, "b"},
	// Timers and sockets.
	{"NewTimer", CSQTimerFuncs::New, U, nullptr},
	{"NewSocket", CSQSocketFuncs::New, U, nullptr},
	// Players.
	{"FindPlayer", CSQPlayerFuncs::FindPlayer, 1, "i|s"},
	// Vehicles.
	{"CreateVehicle", CSQVehicleFuncs::CreateStaticVehicle, 5, "i.fii"},
	{"CreateStaticVehicle", CSQVehicleFuncs::CreateStaticVehicle, 5, "i.fii"},
	{"FindVehicle", CSQVehicleFuncs::FindVehicle, 1, "i"},
	{"GetVehicleCount", CSQVehicleFuncs::GetVehicleCount, U, nullptr},
	{"GetVehicleNameFromModel", CSQVehicleFuncs::GetVehicleNameFromModel, 1, "i"},
	{"GetVehicleModelFromName", CSQVehicleFuncs::GetVehicleModelFromName, 1, "s"},
	// World and game settings.
	{"GetHour", nullptr, U, nullptr},
	{"SetHour", nullptr, 1, "i"},
	{"GetMinute", nullptr, U, nullptr},
	{"SetMinute", nullptr, 1, "i"},
	{"SetTime", nullptr, 2, "ii"},
	{"GetTimeRate", nullptr, U, nullptr},
	{"SetTimeRate", nullptr, 1, "i"},
	{"GetWeather", nullptr, U, nullptr},
	{"SetWeather", nullptr, 1, "i"},
	{"GetWeatherRate", nullptr, U, nullptr},
	{"SetWeatherRate", nullptr, 1, "i"},
	{"GetWeatherLock", nullptr, U, nullptr},
	{"SetWeatherLock", nullptr, 1, "b"},
	{"SetAmmuWeapon", nullptr, 4, "iiii"},
	{"IsAmmuWeaponEnabled", nullptr, 2, "ii"},
	{"SetAmmuWeaponEnabled", nullptr, 3, "iib"},
	{"CreateMarker", nullptr, 2, "i."},
	{"CreateMarkerForPlayer", nullptr, 3, ".i."},
	{"GetGravity", nullptr, U, nullptr},
	{"SetGravity", nullptr, 1, "f"},
	{"GetGamespeed", nullptr, U, nullptr},
	{"SetGamespeed", nullptr, 1, "f"},
	{"GetWaterLevel", nullptr, U, nullptr},
	{"SetWaterLevel", nullptr, 1, "f"},
	{"GetDriveOnWater", nullptr, U, nullptr},
	{"SetDriveOnWater", nullptr, 1, "b"},
	{"GetFlyingCars", nullptr, U, nullptr},
	{"SetFlyingCars", nullptr, 1, "b"},
	{"GetTaxiBoostJump", nullptr, U, nullptr},
	{"SetTaxiBoostJump", nullptr, 1, "b"},
	{"SetWeaponDamage", nullptr, 2, "ii"},
	{"GetPerfectHandling", nullptr, U, nullptr},
	{"SetPerfectHandling", nullptr, 1, "b"},
	{"GetFastSwitch", nullptr, U, nullptr},
	{"SetFastSwitch", nullptr, 1, "b"},
	{"GetJumpSwitch", nullptr, U, nullptr},
	{"SetJumpSwitch", nullptr, 1, "b"},
	// Pickups.
	{"RemoveAllPickups", CSQPickupFuncs::RemoveAllPickups, U, nullptr},
	{"CreatePickup", CSQPickupFuncs::CreatePickup, U, nullptr},
	{"FindPickup", CSQPickupFuncs::FindPickup, U, nullptr},
	{"GetPickupCount", CSQPickupFuncs::GetPickupCount, U, nullptr},
	{"GetGlobalPickupRespawnTime", CSQPickupFuncs::GetGlobalPickupRespawnTime, U, nullptr},
	{"SetGlobalPickupRespawnTime", CSQPickupFuncs::SetGlobalPickupRespawnTime, 1, "i"},
	// Key binds.
	{"BindKey", nullptr, U, nullptr},
	{"UnbindKey", nullptr, 1, "i"},
	// Key-value stores.
	{"HLoad", CSQHashFuncs::Load, 2, "ss"},
	{"HSave", CSQHashFuncs::Save, 1, "s"},
	{"HClose", CSQHashFuncs::Close, 1, "s"},
	{"HAdd", CSQHashFuncs::Add, U, nullptr},
	{"HGet", CSQHashFuncs::Get, U, nullptr},
	{"HInc", CSQHashFuncs::Inc, U, nullptr},
	{"HDec", CSQHashFuncs::Dec, U, nullptr},
	{"HDel", CSQHashFuncs::Del, 2, "s"},
	// Camera effects.
	{"GetGreenScanLines", nullptr, 1, "x"},
	{"SetGreenScanLines", nullptr, 2, ".b"},
	{"GetWhiteScanLines", nullptr, 1, "x"},
	{"SetWhiteScanLines", nullptr, 2, ".b"},
	{"GetCinematicBorder", nullptr, 1, "x"},
	{"SetCinematicBorder", nullptr, 2, ".b"},
	// Native modules.
	{"LoadModule", CSQModuleFuncs::LoadModule, 1, "s"},
	// Desynced positions.
	{"SetPlayerDesyncedPos", CSQPlayerFuncs::SetPlayerDesyncedPos, 2, ".."},
	{"SetVehicleDesyncedPos", CSQVehicleFuncs::SetVehicleDesyncedPos, 3, "..."},
};
static_assert(std::size(kGlobalFuncs) == 124, "124 global functions");

} // namespace

void CSquirrelFuncs::RegisterGlobalFunc(HSQUIRRELVM v, SQFUNCTION fn, const char* szName, uint8_t ucCount,
                                        const char* szMask)
{
	if (ucCount == 0) {
		SQBind::RegisterFunction(v, fn, szName, 0, nullptr);
		return;
	}
	// A mask holds at most 30 letters after the leading "t".
	char szFullMask[32] = "t";
	strncat(szFullMask, szMask ? szMask : "", 30);
	SQBind::RegisterFunction(v, fn, szName, ucCount + 1, szFullMask);
}

void CSquirrelFuncs::RegisterFuncs(HSQUIRRELVM v)
{
	for (const Row& row : kGlobalFuncs)
		RegisterGlobalFunc(v, row.fn ? row.fn : NotAvailable, row.szName, row.ucCount, row.szMask);
	ClassBinds(v);
}

void CSquirrelFuncs::ClassBinds(HSQUIRRELVM v)
{
	for (const SquirrelClassDecl* pDecl : g_ScriptClasses)
		SQBind::CreateClass(v, pDecl);
}

const CSquirrelFuncs::GlobalFunc* CSquirrelFuncs::GetGlobalFuncs(size_t* pCount)
{
	*pCount = std::size(kGlobalFuncs);
	return kGlobalFuncs;
}
