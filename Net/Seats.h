// Vehicle seats across entries: a player who takes another vehicle gives up the
// driver's seat of the one it was in; and the script event of an entry or exit.
#pragma once

#include <cstdint>

class CPlayerPool;
class CVehiclePool;

// Frees the driver slot of the player's recorded vehicle when that is not
// ucVehicleID and the slot names this player.
void LeavePreviousDriverSeat(const CPlayerPool* pPlayer, uint8_t ucVehicleID);

// "onPlayerEnterVehicle" or "onPlayerExitVehicle"(player, vehicle, passenger).
void RaiseVehicleEvent(const char* szEvent, CPlayerPool* pPlayer, CVehiclePool* pVehicle, bool bPassenger);
