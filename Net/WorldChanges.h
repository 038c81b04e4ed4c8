// Changes to players, vehicles and pickups that handlers, senders, scripts, plug-ins and the
// world tick make: each rule has its one home here, and every path calls it.
#pragma once

#include <cstdint>

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

// The kinds of a death: a kill, a team kill (killer and victim in one team, not 255), or
// no killer (the killer id names no player, or names the victim).
constexpr uint8_t DEATH_KILL = 1;
constexpr uint8_t DEATH_TEAM_KILL = 2;
constexpr uint8_t DEATH_NO_KILLER = 3;
// Scores the death while the deathmatch scoreboard is on (the killer +1 for a kill, -1 for a
// team kill), then its remote-console notice, script event and plug-in callback; the kind.
// The callback is skipped once the event removed the victim, or the killer of a kill.
uint8_t RecordDeath(CPlayerPool* pVictim, uint8_t ucKillerID, uint8_t ucReason, uint8_t ucBodyPart);

// A kicked or banned player parts: out of its vehicle, the remote-console part notice,
// "onPlayerPart" and the plug-in callback PlayerPart; false once a script or plug-in removed
// the record meanwhile.
bool RaiseRemovalPart(CPlayerPool* pPlayer, uint8_t ucReason);
// The player's own pickups go, then its record; then its spectators stop watching it.
void RemovePlayerRecord(CPlayerPool* pPlayer);
// A spectating player stops watching: the plug-in callback PlayerExitSpectating,
// "onPlayerExitSpectating" and the remote-console notice, then it watches nobody. Nothing is
// raised for a player who watches nobody. False once a plug-in or script removed the player.
bool StopSpectating(CPlayerPool* pPlayer);

// Back at a place as new: position and rotation, last used now, unused since, full health.
void RespawnVehicleAt(CVehiclePool* pVehicle, float fX, float fY, float fZ, float fRotation);
// The plug-in callback VehicleRespawn, then "onVehicleRespawn" while the vehicle still exists.
void RaiseVehicleRespawn(CVehiclePool* pVehicle);
// Every player in the vehicle leaves it with its exit, then the vehicle is gone from every client
// ("DeleteVehicle") and from its table. A vehicle already on its way out is left to that removal.
void RemoveVehicle(CVehiclePool* pVehicle);

// A new spawned pickup at a place, shown to every player (owner 255) or to its owner, who
// must be connected; null when its table has no free id.
CPickupPool* NewPickup(uint8_t ucOwner, uint32_t uiModel, float fX, float fY, float fZ);
// Clients show a changed pickup only when it goes and comes again: a spawned one is resent.
void ResendPickup(CPickupPool* pPickup);
// Out of its table (global, or its owner's), only while the slot still holds that record.
bool RemovePickupRecord(CPickupPool* pPickup);
// Spawned and shown again, then the plug-in callback PickupRespawn and "onPickupRespawn";
// the record is held across both, and the event is raised only while it is in its table.
void RespawnPickup(CPickupPool* pPickup);
