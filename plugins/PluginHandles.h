// Plug-in handles back to records. A handle counts only while it names a live record in its
// table: the table is searched for that very address, so a handle kept after its record left
// (or any other stray pointer) is never dereferenced.
#pragma once

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

class CPluginHandles {
public:
	static CPlayerPool* Player(void* pHandle);
	static CVehiclePool* Vehicle(void* pHandle);
	// A global pickup or one of a connected player's own.
	static CPickupPool* Pickup(void* pHandle);
};
