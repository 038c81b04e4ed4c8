// Changes to vehicles and pickups that scripts, plug-ins and the world tick all make: each
// rule has its one home here, and every path calls it.
#pragma once

#include <cstdint>

class CVehiclePool;
class CPickupPool;

// Back at a place as new: position and rotation, last used now, unused since, full health.
void RespawnVehicleAt(CVehiclePool* pVehicle, float fX, float fY, float fZ, float fRotation);
// The plug-in callback VehicleRespawn, then "onVehicleRespawn" while the vehicle still exists.
void RaiseVehicleRespawn(CVehiclePool* pVehicle);
// Gone from every client ("DeleteVehicle") and from its table; the players recorded in it are
// on foot from then on.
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
