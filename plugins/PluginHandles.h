// Plug-in handles: what a plug-in is given for a player, vehicle or pickup, and the way back to
// the record. A handle is not an address but the record's kind, table, id and serial packed in
// a void*, so it names that one record for ever: once the record has left its table, no later
// record (on the same id or in the same memory) answers to it.
#pragma once

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

class CPluginHandles {
public:
	// The handle of a record; null for null.
	static void* Of(const CPlayerPool* pPlayer);
	static void* Of(const CVehiclePool* pVehicle);
	static void* Of(const CPickupPool* pPickup);

	// The record a handle names while it is in its table; null for any other value.
	static CPlayerPool* Player(void* pHandle);
	static CVehiclePool* Vehicle(void* pHandle);
	// A global pickup or one of a connected player's own.
	static CPickupPool* Pickup(void* pHandle);
};
