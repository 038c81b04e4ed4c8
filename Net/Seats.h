// Vehicle seats: every path that puts a player into a vehicle or takes one out runs its own
// order of the same steps through SeatPlayer and UnseatPlayer, so each seat rule lives here once.
#pragma once

#include <cstdint>
#include <span>

class CPlayerPool;
class CVehiclePool;
class CVehicleRef;

// The steps of a seat change. The notice, the callback and the event are those of entering
// (CPlayerSendPackets::EnterVehicle, PlayerEnterVehicle, "onPlayerEnterVehicle") or of leaving.
enum class SeatStep : uint8_t {
	PlayerIn,           // the player's vehicle, entry kind and entry time, after giving up the
	                    // driver's seat of the vehicle it was in
	DriverIn,           // the vehicle's driver slot names the player
	PlayerOut,          // the player's vehicle -1, entry kind 0, seat 255
	PlayerOutKeepEntry, // the player's vehicle -1 and seat 255; the entry kind stays
	DriverOut,          // the vehicle's driver slot 255
	Used,               // the vehicle's last-used time now, its been-used flag set
	Notice,             // the remote consoles' notice
	Callback,           // the plug-in callback, then the records are found again
	Event,              // the script event, then the records are found again
};

// A path's steps in its order: those for a driver and those for anyone else. A seat change
// is a driver's when it enters with entry kind 18, or leaves while the driver slot names it.
struct CSeatOrder {
	std::span<const SeatStep> driver;
	std::span<const SeatStep> passenger;
};

enum class SeatResult : uint8_t {
	Done,        // every step ran
	VehicleGone, // the vehicle was gone, or went in a callback or event: its steps were skipped
	PlayerGone,  // a callback or event removed the player: nothing after it ran
};

// Seats the player in the vehicle with entry kind ucEntry (18: as driver), stamped uiNow.
// Callbacks and events get the passenger flag: ucEntry is not 18.
SeatResult SeatPlayer(CPlayerPool* pPlayer, CVehicleRef& vehicle, uint8_t ucEntry, uint32_t uiNow,
                      const CSeatOrder& order);
// Takes the player out of the vehicle, which may be gone already: then only the player's own
// steps run. Callbacks and events get the passenger flag: the entry kind was not 18.
SeatResult UnseatPlayer(CPlayerPool* pPlayer, CVehicleRef& vehicle, uint32_t uiNow, const CSeatOrder& order);

// Puts the player in as the vehicle's driver for a script, plug-in or remote console, the
// lock and an earlier vehicle notwithstanding: the player's fields, the notice, the event and
// the callback, then the vehicle's stamp and driver slot. False, doing nothing, when either
// does not exist or another connected player drives it; false too once a callback or event
// removed either.
bool PutInAsDriver(uint8_t ucPlayerID, uint8_t ucVehicleID);
// Takes a leaving player out of its vehicle: the vehicle's driver slot, the exit
// events and notice. Nothing goes to game clients.
void RemoveFromVehicle(CPlayerPool* pPlayer);

// True when another connected player holds the vehicle's driver seat: the slot names a
// player who is recorded in this vehicle as its driver. Every path that seats a driver
// refuses such a vehicle, so one client can never take a seat from another.
bool DriverSeatHeldByOther(const CVehiclePool* pVehicle, uint8_t ucPlayerID);

// Every player recorded in the vehicle is on foot (as PlayerOut), so that a later vehicle
// under the same id does not inherit them.
void ClearOccupants(uint8_t ucVehicleID);
