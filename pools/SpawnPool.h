// CSpawnPool, one spawn class, and CSpawnPoolManager, the table of 100 classes
// (automatic ids 0-99).
#pragma once

#include <cstdint>

#include "PlayerPool.h"
#include "PoolTable.h"

// Sizes both weapon arrays and bounds every weapon and ammo accessor, so slots 0-2 are stored and
// slot 3 or above reads 0 and is dropped on write.
constexpr uint32_t SPAWN_WEAPON_SLOTS = 3;

// Not reference-counted, so CPoolTable::Release deletes a class as soon as it leaves its table,
// and a pointer kept across a removal no longer names a live record.
class CSpawnPool {
public:
	// The table passes the slot index as the only constructor argument, so m_ucID is always the
	// slot the class was made for.
	explicit CSpawnPool(uint8_t ucID) : m_ucID(ucID) {}

	uint8_t GetID() const { return m_ucID; }
	uint8_t GetSkin() const { return m_ucSkin; }
	void SetSkin(uint8_t uc) { m_ucSkin = uc; }
	uint8_t GetTeam() const { return m_ucTeam; }
	void SetTeam(uint8_t uc) { m_ucTeam = uc; }
	float GetX() const { return m_fX; }
	void SetX(float f) { m_fX = f; }
	float GetY() const { return m_fY; }
	void SetY(float f) { m_fY = f; }
	float GetZ() const { return m_fZ; }
	void SetZ(float f) { m_fZ = f; }
	float GetAngle() const { return m_fAngle; }
	void SetAngle(float f) { m_fAngle = f; }
	// Slots 0-2; another slot reads 0 and is not stored.
	uint32_t GetWeapon(uint8_t ucSlot) const { return ucSlot < SPAWN_WEAPON_SLOTS ? m_uiWeapon[ucSlot] : 0; }
	// A slot out of range is ignored without error.
	void SetWeapon(uint8_t ucSlot, uint32_t ui);
	uint32_t GetWeaponAmmo(uint8_t ucSlot) const { return ucSlot < SPAWN_WEAPON_SLOTS ? m_uiWeaponAmmo[ucSlot] : 0; }
	void SetWeaponAmmo(uint8_t ucSlot, uint32_t ui);

private:
	uint8_t m_ucID;
	uint8_t m_ucSkin = 0;
	uint8_t m_ucTeam = 0;
	float m_fX = 0.0f;
	float m_fY = 0.0f;
	float m_fZ = 0.0f;
	float m_fAngle = 0.0f;
	uint32_t m_uiWeapon[SPAWN_WEAPON_SLOTS] = {};
	uint32_t m_uiWeaponAmmo[SPAWN_WEAPON_SLOTS] = {};
};

// Static only, so every caller shares the one table defined in SpawnPool.cpp. Automatic ids start
// at 0, and New() takes the free-id hint, which stays on the lowest free id.
class CSpawnPoolManager {
public:
	static CSpawnPool* New() { return m_SpawnPool.NewAuto(); }
	static CSpawnPool* New(uint8_t ucID) { return m_SpawnPool.New(ucID); }
	static CSpawnPool* Find(uint32_t uiID) { return m_SpawnPool.Find(uiID); }
	// The class with the lowest id in that team.
	static CSpawnPool* FindTeam(uint8_t ucTeam)
	{
		// FindFirst scans upward, so with classes 4 and 9 both in team 2 this returns class 4;
		// null when no class has that team.
		return m_SpawnPool.FindFirst([&](CSpawnPool* p) { return p->GetTeam() == ucTeam; });
	}
	static bool Remove(CSpawnPool* pSpawn) { return m_SpawnPool.Remove(pSpawn); }
	// The pointer form removes only while the slot still holds that very class, the id form
	// whatever the slot holds.
	static bool Remove(uint8_t ucID) { return m_SpawnPool.Remove(ucID); }
	static void RemoveAll() { m_SpawnPool.RemoveAll(); }
	static uint8_t Count() { return static_cast<uint8_t>(m_SpawnPool.Count()); }
	// Reads SPAWN_CLASS_SLOTS once every slot is taken, and New() then returns null.
	static uint8_t LastFreeID() { return static_cast<uint8_t>(m_SpawnPool.LastFreeID()); }

private:
	static CPoolTable<CSpawnPool, SPAWN_CLASS_SLOTS, 0> m_SpawnPool;
};
