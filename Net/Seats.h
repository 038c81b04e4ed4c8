// Vehicle seats across entries: a player who takes another vehicle gives up the
// driver's seat of the one it was in.
#pragma once

#include <cstdint>

class CPlayerPool;
class CVehiclePool;

// Frees the driver slot of the player's recorded vehicle when that is not
// ucVehicleID and the slot names this player.
void LeavePreviousDriverSeat(const CPlayerPool* pPlayer, uint8_t ucVehicleID);

// True when another connected player holds the vehicle's driver seat: the slot names a
// player who is recorded in this vehicle as its driver. Every path that seats a driver
// refuses such a vehicle, so one client can never take a seat from another.
bool DriverSeatHeldByOther(const CVehiclePool* pVehicle, uint8_t ucPlayerID);
