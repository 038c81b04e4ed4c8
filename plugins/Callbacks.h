// The plug-in event callbacks, each raised in every loaded plug-in.
#pragma once

#include <cstdint>

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

class CCallbacks {
public:
	// A console line that is no built-in command.
	static void ConsoleInput(const char* szCommand, const char* szArguments);

	static void PlayerConnect(CPlayerPool* pPlayer);
	static void PlayerJoin(CPlayerPool* pPlayer);
	static void PlayerPart(CPlayerPool* pPlayer, uint8_t ucReason);
	static void PlayerEnterVehicle(CPlayerPool* pPlayer, CVehiclePool* pVehicle, bool bPassenger);
	static void PlayerExitVehicle(CPlayerPool* pPlayer, CVehiclePool* pVehicle, bool bPassenger);
	static void PlayerHealthChange(CPlayerPool* pPlayer, uint8_t ucOld, uint8_t ucNew);
	static void PlayerArmourChange(CPlayerPool* pPlayer, uint8_t ucOld, uint8_t ucNew);
	static void PlayerWeaponChange(CPlayerPool* pPlayer, uint8_t ucOld, uint8_t ucNew);
	static void PlayerCashChange(CPlayerPool* pPlayer, int32_t iOld, int32_t iNew);
	static void PlayerMove(CPlayerPool* pPlayer, float fOldX, float fOldY, float fOldZ, float fNewX, float fNewY,
	                       float fNewZ);
	static void VehicleHealthChange(CVehiclePool* pVehicle, float fOld, float fNew);
	static void VehicleMove(CVehiclePool* pVehicle, CPlayerPool* pDriver, float fOldX, float fOldY, float fOldZ,
	                        float fNewX, float fNewY, float fNewZ);

	// Gameplay: the four chat verdicts answer false when a plug-in refuses the
	// message; every other result is only a notification.
	static bool PlayerChat(CPlayerPool* pPlayer, const char* szText);
	static bool PlayerAction(CPlayerPool* pPlayer, const char* szText);
	static bool PlayerTeamChat(CPlayerPool* pPlayer, uint8_t ucTeam, const char* szText);
	static bool PlayerPM(CPlayerPool* pFrom, CPlayerPool* pTo, const char* szText);
	static bool PlayerFailedPM(CPlayerPool* pFrom, uint8_t ucToID, const char* szText);
	static bool PlayerCommand(CPlayerPool* pPlayer, const char* szCommand, const char* szArguments);
	static bool PlayerRequestClass(CPlayerPool* pPlayer, uint8_t ucClassID);
	static bool PlayerSpawn(CPlayerPool* pPlayer, uint8_t ucClassID);
	static bool PlayerKill(CPlayerPool* pKiller, CPlayerPool* pVictim, uint8_t ucReason, uint8_t ucBodyPart);
	static bool PlayerTeamKill(CPlayerPool* pKiller, CPlayerPool* pVictim, uint8_t ucReason, uint8_t ucBodyPart);
	static bool PlayerDeath(CPlayerPool* pPlayer, uint8_t ucReason);
	static bool PlayerVersion(CPlayerPool* pPlayer, uint8_t ucPatchVersion);
	static bool PlayerStartSpectating(CPlayerPool* pPlayer);
	static bool PlayerExitSpectating(CPlayerPool* pPlayer);
	static bool PlayerRequestAmmunation(CPlayerPool* pPlayer, uint8_t ucShopID);
	static bool PlayerRequestAmmuWeapon(CPlayerPool* pPlayer, uint8_t ucShopID, uint32_t uiWeaponSlot);
	static bool PlayerFall(CPlayerPool* pPlayer);
	static bool PlayerCrashDump(CPlayerPool* pPlayer, uint32_t uiCode);
	static bool PickupHit(CPlayerPool* pPlayer, CPickupPool* pPickup);
	static bool PickupDestroy(CPickupPool* pPickup);

	// The world tick, the key binds and the administrator login: notifications.
	static bool TimeChange(uint8_t ucHour, uint8_t ucMinute);
	static bool WeatherChange(uint8_t ucOldWeather, uint8_t ucNewWeather);
	static bool KeyStateChange(uint8_t ucKey, bool bDown);
	static bool PlayerRconLogin(CPlayerPool* pPlayer);
	static bool PlayerRconLoginAttempt(CPlayerPool* pPlayer, const char* szAttempt);
	static bool PickupRespawn(CPickupPool* pPickup);
	static bool VehicleRespawn(CVehiclePool* pVehicle);
};
