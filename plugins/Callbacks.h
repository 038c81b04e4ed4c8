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

	// The world tick, the key binds and the administrator login.
	static void TimeChange(uint8_t ucHour, uint8_t ucMinute);
	static void WeatherChange(uint8_t ucOldWeather, uint8_t ucNewWeather);
	static void KeyStateChange(uint8_t ucKey, bool bDown);
	static void PlayerRconLogin(CPlayerPool* pPlayer);
	static void PlayerRconLoginAttempt(CPlayerPool* pPlayer, const char* szAttempt);
	static void PickupRespawn(CPickupPool* pPickup);
	static void VehicleRespawn(CVehiclePool* pVehicle);
};
