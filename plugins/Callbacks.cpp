// Plug-in event callbacks. No plug-in loads yet.
#include "Callbacks.h"

void CCallbacks::ConsoleInput(const char*, const char*) {}
void CCallbacks::PlayerConnect(CPlayerPool*) {}
void CCallbacks::PlayerJoin(CPlayerPool*) {}
void CCallbacks::PlayerPart(CPlayerPool*, uint8_t) {}
void CCallbacks::PlayerEnterVehicle(CPlayerPool*, CVehiclePool*, bool) {}
void CCallbacks::PlayerExitVehicle(CPlayerPool*, CVehiclePool*, bool) {}
void CCallbacks::PlayerHealthChange(CPlayerPool*, uint8_t, uint8_t) {}
void CCallbacks::PlayerArmourChange(CPlayerPool*, uint8_t, uint8_t) {}
void CCallbacks::PlayerWeaponChange(CPlayerPool*, uint8_t, uint8_t) {}
void CCallbacks::PlayerCashChange(CPlayerPool*, int32_t, int32_t) {}
void CCallbacks::PlayerMove(CPlayerPool*, float, float, float, float, float, float) {}
void CCallbacks::VehicleHealthChange(CVehiclePool*, float, float) {}
void CCallbacks::VehicleMove(CVehiclePool*, CPlayerPool*, float, float, float, float, float, float) {}
void CCallbacks::TimeChange(uint8_t, uint8_t) {}
void CCallbacks::WeatherChange(uint8_t, uint8_t) {}
void CCallbacks::KeyStateChange(uint8_t, bool) {}
void CCallbacks::PlayerRconLogin(CPlayerPool*) {}
void CCallbacks::PlayerRconLoginAttempt(CPlayerPool*, const char*) {}
void CCallbacks::PickupRespawn(CPickupPool*) {}
void CCallbacks::VehicleRespawn(CVehiclePool*) {}
