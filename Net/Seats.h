// Vehicle seats across entries: a player who takes another vehicle gives up the
// driver's seat of the one it was in.
#pragma once

#include <cstdint>

class CPlayerPool;

// Frees the driver slot of the player's recorded vehicle when that is not
// ucVehicleID and the slot names this player.
void LeavePreviousDriverSeat(const CPlayerPool* pPlayer, uint8_t ucVehicleID);
