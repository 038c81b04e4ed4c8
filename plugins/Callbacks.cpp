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

bool CCallbacks::PlayerChat(CPlayerPool*, const char*) { return true; }
bool CCallbacks::PlayerAction(CPlayerPool*, const char*) { return true; }
bool CCallbacks::PlayerTeamChat(CPlayerPool*, uint8_t, const char*) { return true; }
bool CCallbacks::PlayerPM(CPlayerPool*, CPlayerPool*, const char*) { return true; }
bool CCallbacks::PlayerFailedPM(CPlayerPool*, uint8_t, const char*) { return true; }
bool CCallbacks::PlayerCommand(CPlayerPool*, const char*, const char*) { return true; }
bool CCallbacks::PlayerRequestClass(CPlayerPool*, uint8_t) { return true; }
bool CCallbacks::PlayerSpawn(CPlayerPool*, uint8_t) { return true; }
bool CCallbacks::PlayerKill(CPlayerPool*, CPlayerPool*, uint8_t, uint8_t) { return true; }
bool CCallbacks::PlayerTeamKill(CPlayerPool*, CPlayerPool*, uint8_t, uint8_t) { return true; }
bool CCallbacks::PlayerDeath(CPlayerPool*, uint8_t) { return true; }
bool CCallbacks::PlayerVersion(CPlayerPool*, uint8_t) { return true; }
bool CCallbacks::PlayerStartSpectating(CPlayerPool*) { return true; }
bool CCallbacks::PlayerExitSpectating(CPlayerPool*) { return true; }
bool CCallbacks::PlayerRequestAmmunation(CPlayerPool*, uint8_t) { return true; }
bool CCallbacks::PlayerRequestAmmuWeapon(CPlayerPool*, uint8_t, uint32_t) { return true; }
bool CCallbacks::PlayerFall(CPlayerPool*) { return true; }
bool CCallbacks::PlayerCrashDump(CPlayerPool*, uint32_t) { return true; }
bool CCallbacks::PickupHit(CPlayerPool*, CPickupPool*) { return true; }
bool CCallbacks::PickupDestroy(CPickupPool*) { return true; }
bool CCallbacks::TimeChange(uint8_t, uint8_t) { return true; }
bool CCallbacks::WeatherChange(uint8_t, uint8_t) { return true; }
bool CCallbacks::KeyStateChange(uint8_t, bool) { return true; }
bool CCallbacks::PlayerRconLogin(CPlayerPool*) { return true; }
bool CCallbacks::PlayerRconLoginAttempt(CPlayerPool*, const char*) { return true; }
bool CCallbacks::PickupRespawn(CPickupPool*) { return true; }
bool CCallbacks::VehicleRespawn(CVehiclePool*) { return true; }
