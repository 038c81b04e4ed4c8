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

// Keeps a player record alive across a step that raises events, which may remove it.
class CPlayerHold {
public:
	explicit CPlayerHold(CPlayerPool* pPlayer);
	~CPlayerHold();
	CPlayerHold(const CPlayerHold&) = delete;
	CPlayerHold& operator=(const CPlayerHold&) = delete;

	// Whether the table still holds this very record.
	bool StillListed() const;

private:
	CPlayerPool* m_pPlayer;
	unsigned char m_ucID;
};
