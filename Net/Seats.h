// Vehicle seats: every path that puts a player into a vehicle or takes one out goes through here,
// so that each seat a player takes is entered once and left once. A request for the seat already
// held does nothing; a player who takes another seat leaves the one it holds first, with its exit.
// Leaving clears the seat before the exit is told and raised, so whatever a callback or event then
// does finds the player on foot. A seat change asked for inside the callbacks and events of
// another change of the same player first finishes that one: every audience hears of an entry
// before its exit, and of each once. A player on its way out of the server, or dead (from its
// death until it spawns again), is seated nowhere: every path refuses to seat it, so no exit is
// ever missing.
#pragma once

#include <cstdint>
#include <span>

#include "PlayerRef.h"

class CPlayerPool;
class CVehiclePool;
class CVehicleRef;

// The steps of an entry. The notice, the callback and the event are those of entering
// (CPlayerSendPackets::EnterVehicle, PlayerEnterVehicle, "onPlayerEnterVehicle").
enum class SeatStep : uint8_t {
	PlayerIn,           // the player's vehicle, entry kind and entry time
	DriverIn,           // the vehicle's driver slot names the player
	PlayerOut,          // the player's vehicle -1, entry kind 0, seat 255
	PlayerOutKeepEntry, // the player's vehicle -1 and seat 255; the entry kind stays
	DriverOut,          // the vehicle's driver slot 255
	Used,               // the vehicle's last-used time now, its been-used flag set
	Notice,             // the remote consoles' notice
	Callback,           // the plug-in callback, then the records are found again
	Event,              // the script event, then the records are found again
};

// An entry path's steps in its order: those for a driver and those for a passenger.
struct CSeatOrder {
	std::span<const SeatStep> driver;
	std::span<const SeatStep> passenger;
};

// What holds once the callbacks and events ran.
enum class SeatResult : uint8_t {
	Done,       // the player holds the seat (entering) or has left the one it held and is on foot
	            // (leaving)
	Held,       // entering: the player held that seat already, and nothing was done
	Refused,    // entering: the player is leaving the server or dead, the vehicle is on its way
	            // out, another player took the driver's seat, or a callback or event seated the
	            // player elsewhere or took it out again; leaving: a callback or event of the exit
	            // seated the player again
	NoVehicle,  // the vehicle is gone (entering), or the player was in none (leaving)
	PlayerGone, // a callback or event removed the player: nothing after it ran
};

// Seats the player in the vehicle with entry kind ucEntry (18: as driver), stamped uiNow, in the
// path's order. Callbacks and events get the passenger flag: ucEntry is not 18.
SeatResult SeatPlayer(CPlayerPool* pPlayer, CVehicleRef& vehicle, uint8_t ucEntry, uint32_t uiNow,
                      const CSeatOrder& order);
// A player who stays leaves its seat: an exit call, an on-foot report, a death, another seat
// taken. The player's fields, a driver's slot and stamp, then a driver's notice, the callback and
// the event. A player in no vehicle (or in one that is gone) only has its fields cleared.
SeatResult LeaveSeat(CPlayerPool* pPlayer, uint32_t uiNow);
// A player who dies is dead until it spawns again (CPlayerPool::SetDead(false)), and leaves the
// seat it holds as LeaveSeat does; no callback or event of that exit can seat it again.
SeatResult LeaveSeatDying(CPlayerPool* pPlayer, uint32_t uiNow);
// A player who leaves the server (or is moved by a plug-in) leaves its vehicle: the player's
// vehicle and seat (not its entry kind), the vehicle's stamp and a driver's slot, then the
// callback, the event and the notice. Nothing goes to game clients, and nothing is done for a
// player in no vehicle.
void RemoveFromVehicle(CPlayerPool* pPlayer);
// Every player in the vehicle leaves it (as LeaveSeat), once the changes still being told about
// it are told in full. False once the vehicle went, or was replaced, meanwhile.
bool EmptyVehicle(CVehiclePool* pVehicle);

// A client's own requests, and what the other players are told of them once the callbacks and
// events ran: the change asked for while it still holds. A seat a callback or event gave the
// player instead was told by its put-in command and a removed vehicle by its deletion; a player
// who left its seat for the one it asked for and ended on foot is told as an exit. A missing or
// locked vehicle is not entered and the attempt is relayed with the entry the player holds; any
// other refusal is not relayed.
void RequestSeat(CPlayerPool* pPlayer, uint8_t ucVehicleID, uint8_t ucEntry, uint32_t uiNow, const CSeatOrder& order);
void RequestExit(CPlayerPool* pPlayer, uint8_t ucX, uint32_t uiNow);

// Puts the player in as the vehicle's driver for a script, plug-in or remote console, the lock
// notwithstanding: the player's fields, the notice, the event and the callback, then the vehicle's
// stamp and driver slot. True once the player drives it, also when it did already; false, doing
// nothing, when either does not exist, another connected player drives it, or the player is
// leaving the server or dead, and false too once a callback or event removed either or seated
// the player elsewhere.
bool PutInAsDriver(uint8_t ucPlayerID, uint8_t ucVehicleID);

// True when the player holds that seat of the vehicle: recorded in it, as driver (entry kind 18,
// and the vehicle's driver slot names it) or as passenger.
bool HoldsSeat(const CPlayerPool* pPlayer, const CVehiclePool* pVehicle, bool bDriver);
// True when another connected player is recorded in the vehicle as its driver. Every path that
// seats a driver refuses such a vehicle, so one client can never take a seat from another.
bool DriverSeatHeldByOther(const CVehiclePool* pVehicle, uint8_t ucPlayerID);

// The reporter of a sync report while the report's own events run (keys, health, armour, weapon,
// cash, moves; a vehicle's health and move). A handler of one of them may change the reporter's
// seat: a put-in, an exit, a move out of the vehicle. That change has told everyone already, so the
// report ends there: the seat the handlers left holds, and nothing of the report is stored over
// it or relayed. The seat is marked when the report begins, and again once a change of the
// report's own (taking a free vehicle, leaving it on foot) holds.
class CSeatWatch {
public:
	explicit CSeatWatch(CPlayerPool* pPlayer);
	// True while the player is there and has changed no seat since the mark.
	bool Holds() const;

	// A driver report for the vehicle: true when the player drives it, taking it when its driver's
	// seat is free (leaving any seat held before) and no handler of the entry undid that. Somebody
	// else's vehicle is neither taken over nor relayed.
	bool DriveReported(CVehicleRef& vehicle, uint32_t uiNow);
	// An on-foot report five seconds after the player entered its vehicle means it has left it,
	// driver or passenger (a vehicle that is gone keeps the player's fields). True when the report
	// goes on: false once the player is gone or the exit's handlers seated it again.
	bool LeftOnFoot();

private:
	CPlayerRef m_Player;
	uint32_t m_uiMark;
};
