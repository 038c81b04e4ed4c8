// The table of the 124 script global functions, each registered with its argument check.
#include "SquirrelFuncs.h"

#include <cstring>
#include <iterator>

#include "SQBind.h"
#include "SQCameraFuncs.h"
#include "SQGameFuncs.h"
#include "SQHashFuncs.h"
#include "SQKeyBindFuncs.h"
#include "SQMiscFuncs.h"
#include "SQModuleFuncs.h"
#include "SQSocketFuncs.h"
#include "SQTimerFuncs.h"
#include "SQTypeBinds.h"

namespace {

// A count of 0 in a row. RegisterGlobalFunc then passes no count and no mask whatever szMask
// holds, which is why every row using U carries nullptr. Such natives, NewTimer or BindKey for
// instance, take whatever the script passes and read it themselves.
constexpr uint8_t U = 0; // unchecked: the native reads its own arguments

using Row = CSquirrelFuncs::GlobalFunc;
// Each row holds a name, a native, an argument count that leaves out the receiver, and a type mask
// with one group of letters per argument. In the mask "." accepts any type and "i|s" accepts an
// integer or a string as a single argument, so letters and count need not match. Rows are
// registered in this order. One native may sit under several names:
// CSQVehicleFuncs::CreateStaticVehicle backs both CreateVehicle and CreateStaticVehicle, and
// DistanceFromPoint calls CSQMiscFuncs::GetDistance.
constexpr Row kGlobalFuncs[] = {
	// Server, messaging and utilities.
	{"Print", CSQMiscFuncs::Print, 1, "s"},
	{"Message", CSQMiscFuncs::Message, 1, "s"},
	{"MessagePlayer", CSQMiscFuncs::MessagePlayer, 2, "s."},
	{"MessageAllExcept", CSQMiscFuncs::MessageAllExcept, 2, "s."},
	{"PrivMessage", CSQMiscFuncs::PrivMessage, 2, "s."},
	{"PrivMessageAll", CSQMiscFuncs::PrivMessageAll, 1, "s"},
	{"Announce", CSQMiscFuncs::Announce, U, nullptr},
	{"AnnounceAll", CSQMiscFuncs::AnnounceAll, U, nullptr},
	{"SendPlayerMessage", CSQMiscFuncs::SendPlayerMessage, 3, "..s"},
	{"ClientMessage", CSQMiscFuncs::ClientMessage, 5, "s.iii"},
	{"ClientMessageToAll", CSQMiscFuncs::ClientMessageToAll, 4, "siii"},
	{"GetTickCount", CSQMiscFuncs::GetTickCount, U, nullptr},
	{"GetTime", CSQMiscFuncs::GetTime, U, nullptr},
	{"GetFullTime", CSQMiscFuncs::GetFullTime, U, nullptr},
	{"IsNum", CSQMiscFuncs::IsNum, 1, "s"},
	{"InPoly", CSQMiscFuncs::InPoly, U, nullptr},
	{"CallFunc", CSQMiscFuncs::CallFunc, U, nullptr},
	{"Halt", CSQMiscFuncs::Halt, U, nullptr},
	{"KickPlayer", CSQMiscFuncs::KickPlayer, 1, "."},
	{"BanPlayer", CSQMiscFuncs::BanPlayer, 1, "."},
	{"BanIP", CSQMiscFuncs::BanIP, 1, "s"},
	{"UnbanIP", CSQMiscFuncs::UnbanIP, 1, "s"},
	{"GetServerName", CSQMiscFuncs::GetServerName, U, nullptr},
	{"SetServerName", CSQMiscFuncs::SetServerName, 1, "s"},
	{"GetGamemodeName", CSQMiscFuncs::GetGamemodeName, U, nullptr},
	{"SetGamemodeName", CSQMiscFuncs::SetGamemodeName, 1, "s"},
	{"GetMapName", CSQMiscFuncs::GetMapName, U, nullptr},
	{"SetMapName", CSQMiscFuncs::SetMapName, 1, "s"},
	{"GetPassword", CSQMiscFuncs::GetPassword, U, nullptr},
	{"SetPassword", CSQMiscFuncs::SetPassword, U, nullptr},
	{"GetMaxPlayers", CSQMiscFuncs::GetMaxPlayers, U, nullptr},
	{"SetMaxPlayers", CSQMiscFuncs::SetMaxPlayers, 1, "i"},
	{"GetPlayers", CSQMiscFuncs::GetPlayers, U, nullptr},
	{"GetDeathmatchScoreboard", CSQMiscFuncs::GetDeathmatchScoreboard, U, nullptr},
	{"SetDeathmatchScoreboard", CSQMiscFuncs::SetDeathmatchScoreboard, 1, "b"},
	{"GetDrivebyEnabled", CSQMiscFuncs::GetDrivebyEnabled, U, nullptr},
	{"SetDrivebyEnabled", CSQMiscFuncs::SetDrivebyEnabled, 1, "b"},
	{"GetFallEnabled", CSQMiscFuncs::GetFallEnabled, U, nullptr},
	{"SetFallEnabled", CSQMiscFuncs::SetFallEnabled, 1, "b"},
	{"GetSkinEnabledForPlayer", CSQMiscFuncs::GetSkinEnabledForPlayer, U, nullptr},
	{"SetSkinEnabledForPlayer", CSQMiscFuncs::SetSkinEnabledForPlayer, U, nullptr},
	{"GetWeaponName", CSQMiscFuncs::GetWeaponName, 1, "i"},
	{"GetWeaponID", CSQMiscFuncs::GetWeaponID, 1, "s"},
	{"GetDistrictName", CSQMiscFuncs::GetDistrictName, 2, "ff"},
	{"GetSkinName", CSQMiscFuncs::GetSkinName, 1, "i"},
	{"DistanceFromPoint", CSQMiscFuncs::GetDistance, 4, "ffff"},
	{"GetWeaponSync", CSQMiscFuncs::GetWeaponSync, 1, "i"},
	{"SetWeaponSync", CSQMiscFuncs::SetWeaponSync, 2, "ib"},
	{"FileExists", CSQMiscFuncs::FileExists, 1, "s"},
	{"SendRconCommand", CSQMiscFuncs::SendRconCommand, 2, "ss"},
	{"ReloadScripts", CSQMiscFuncs::ReloadScripts, U, nullptr},
	{"GetDeathMessages", CSQMiscFuncs::GetDeathMessages, U, nullptr},
	{"SetDeathMessages", CSQMiscFuncs::SetDeathMessages, 1, "b"},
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
	{"GetHour", CSQGameFuncs::GetHour, U, nullptr},
	{"SetHour", CSQGameFuncs::SetHour, 1, "i"},
	{"GetMinute", CSQGameFuncs::GetMinute, U, nullptr},
	{"SetMinute", CSQGameFuncs::SetMinute, 1, "i"},
	{"SetTime", CSQGameFuncs::SetTime, 2, "ii"},
	{"GetTimeRate", CSQGameFuncs::GetTimeRate, U, nullptr},
	{"SetTimeRate", CSQGameFuncs::SetTimeRate, 1, "i"},
	{"GetWeather", CSQGameFuncs::GetWeather, U, nullptr},
	{"SetWeather", CSQGameFuncs::SetWeather, 1, "i"},
	{"GetWeatherRate", CSQGameFuncs::GetWeatherRate, U, nullptr},
	{"SetWeatherRate", CSQGameFuncs::SetWeatherRate, 1, "i"},
	{"GetWeatherLock", CSQGameFuncs::GetWeatherLock, U, nullptr},
	{"SetWeatherLock", CSQGameFuncs::SetWeatherLock, 1, "b"},
	{"SetAmmuWeapon", CSQGameFuncs::SetAmmuWeapon, 4, "iiii"},
	{"IsAmmuWeaponEnabled", CSQGameFuncs::IsAmmuWeaponEnabled, 2, "ii"},
	{"SetAmmuWeaponEnabled", CSQGameFuncs::SetAmmuWeaponEnabled, 3, "iib"},
	{"CreateMarker", CSQGameFuncs::CreateMarker, 2, "i."},
	{"CreateMarkerForPlayer", CSQGameFuncs::CreateMarkerForPlayer, 3, ".i."},
	{"GetGravity", CSQGameFuncs::GetGravity, U, nullptr},
	{"SetGravity", CSQGameFuncs::SetGravity, 1, "f"},
	{"GetGamespeed", CSQGameFuncs::GetGamespeed, U, nullptr},
	{"SetGamespeed", CSQGameFuncs::SetGamespeed, 1, "f"},
	{"GetWaterLevel", CSQGameFuncs::GetWaterLevel, U, nullptr},
	{"SetWaterLevel", CSQGameFuncs::SetWaterLevel, 1, "f"},
	{"GetDriveOnWater", CSQGameFuncs::GetDriveOnWater, U, nullptr},
	{"SetDriveOnWater", CSQGameFuncs::SetDriveOnWater, 1, "b"},
	{"GetFlyingCars", CSQGameFuncs::GetFlyingCars, U, nullptr},
	{"SetFlyingCars", CSQGameFuncs::SetFlyingCars, 1, "b"},
	{"GetTaxiBoostJump", CSQGameFuncs::GetTaxiBoostJump, U, nullptr},
	{"SetTaxiBoostJump", CSQGameFuncs::SetTaxiBoostJump, 1, "b"},
	{"SetWeaponDamage", CSQGameFuncs::SetWeaponDamage, 2, "ii"},
	{"GetPerfectHandling", CSQGameFuncs::GetPerfectHandling, U, nullptr},
	{"SetPerfectHandling", CSQGameFuncs::SetPerfectHandling, 1, "b"},
	{"GetFastSwitch", CSQGameFuncs::GetFastSwitch, U, nullptr},
	{"SetFastSwitch", CSQGameFuncs::SetFastSwitch, 1, "b"},
	{"GetJumpSwitch", CSQGameFuncs::GetJumpSwitch, U, nullptr},
	{"SetJumpSwitch", CSQGameFuncs::SetJumpSwitch, 1, "b"},
	// Pickups.
	{"RemoveAllPickups", CSQPickupFuncs::RemoveAllPickups, U, nullptr},
	{"CreatePickup", CSQPickupFuncs::CreatePickup, U, nullptr},
	{"FindPickup", CSQPickupFuncs::FindPickup, U, nullptr},
	{"GetPickupCount", CSQPickupFuncs::GetPickupCount, U, nullptr},
	{"GetGlobalPickupRespawnTime", CSQPickupFuncs::GetGlobalPickupRespawnTime, U, nullptr},
	{"SetGlobalPickupRespawnTime", CSQPickupFuncs::SetGlobalPickupRespawnTime, 1, "i"},
	// Key binds.
	{"BindKey", CSQKeyBindFuncs::BindKey, U, nullptr},
	{"UnbindKey", CSQKeyBindFuncs::RemoveBind, 1, "i"},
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
	{"GetGreenScanLines", CSQCameraFuncs::GetGreenScanLines, 1, "x"},
	{"SetGreenScanLines", CSQCameraFuncs::SetGreenScanLines, 2, ".b"},
	{"GetWhiteScanLines", CSQCameraFuncs::GetWhiteScanLines, 1, "x"},
	{"SetWhiteScanLines", CSQCameraFuncs::SetWhiteScanLines, 2, ".b"},
	{"GetCinematicBorder", CSQCameraFuncs::GetCinematicBorder, 1, "x"},
	{"SetCinematicBorder", CSQCameraFuncs::SetCinematicBorder, 2, ".b"},
	// Native modules.
	{"LoadModule", CSQModuleFuncs::LoadModule, 1, "s"},
	// Desynced positions.
	{"SetPlayerDesyncedPos", CSQPlayerFuncs::SetPlayerDesyncedPos, 2, ".."},
	{"SetVehicleDesyncedPos", CSQVehicleFuncs::SetVehicleDesyncedPos, 3, "..."},
};

// Every row names its function: a null one would register a closure that crashes when called.
static_assert([] {
	// Evaluated at compile time: any row whose fn is null makes the lambda return false, and the
	// static_assert then stops the build.
	for (const Row& row : kGlobalFuncs)
		if (!row.fn)
			return false;
	return true;
}());
// Pins the row count. Adding or removing a function means changing 124 here and in the file's
// heading.
static_assert(std::size(kGlobalFuncs) == 124, "124 global functions");

} // namespace

// Turns one row into a registration. The table's count and mask leave out the receiver, so both
// are widened by one here before SQBind::RegisterFunction gets them.
void CSquirrelFuncs::RegisterGlobalFunc(HSQUIRRELVM v, SQFUNCTION fn, const char* szName, uint8_t ucCount,
                                        const char* szMask)
{
	// Unchecked natives get a zero count and a null mask, so no argument check is set up for them.
	if (ucCount == 0) {
		SQBind::RegisterFunction(v, fn, szName, 0, nullptr);
		// Returns early so the masked path below never widens a zero count into 1.
		return;
	}
	// A mask holds at most 30 letters after the leading "t".
	char szFullMask[32] = "t";
	// Appends at most 30 characters after "t", so "t" plus 30 letters and the terminator fill
	// exactly the 32 bytes. A longer mask is cut, and a null mask with a nonzero count leaves "t"
	// alone.
	strncat(szFullMask, szMask ? szMask : "", 30);
	// Example: MessagePlayer with 2 and "s." registers with count 3 and mask "ts.". The leading
	// "t" asks for a table in the receiver's place, ahead of the script's own arguments.
	SQBind::RegisterFunction(v, fn, szName, ucCount + 1, szFullMask);
}

// The CSquirrel constructor calls this before the script file runs, so top-level code already sees
// every global function and class.
void CSquirrelFuncs::RegisterFuncs(HSQUIRRELVM v)
{
	// All 124 rows in table order, each through the one widening rule in RegisterGlobalFunc.
	for (const Row& row : kGlobalFuncs)
		RegisterGlobalFunc(v, row.fn, row.szName, row.ucCount, row.szMask);
	// Classes are created only after every global function is in place.
	ClassBinds(v);
}

// Creates one class per declaration in g_ScriptClasses, in that list's order.
void CSquirrelFuncs::ClassBinds(HSQUIRRELVM v)
{
	for (const SquirrelClassDecl* pDecl : g_ScriptClasses)
		SQBind::CreateClass(v, pDecl);
}

// Hands out the table itself, a static array alive for the whole program, and writes its row count
// to *pCount. pCount must not be null, as it is written without a check.
const CSquirrelFuncs::GlobalFunc* CSquirrelFuncs::GetGlobalFuncs(size_t* pCount)
{
	*pCount = std::size(kGlobalFuncs);
	return kGlobalFuncs;
}
