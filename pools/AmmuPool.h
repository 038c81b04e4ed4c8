// CAmmuPool, one weapon shop, and CAmmuPoolManager, the table of 10 shops whose ids
// come from the configuration.
#pragma once

#include <cstdint>

#include "PoolTable.h"

// Ten shops; both template arguments of the table type below, here and in AmmuPool.cpp, are this
// value.
constexpr uint32_t AMMU_SLOTS = 10;
// Each shop has four weapon slots, each with a weapon value, a cost and an enabled flag kept in
// three parallel arrays.
constexpr uint32_t AMMU_WEAPON_SLOTS = 4;

// A plain record: apart from the fixed id and the slot bounds, every setter stores its value
// unchecked, and each other field starts at zero or false.
class CAmmuPool {
public:
	// The id has no setter, so it stays what the constructor was given.
	explicit CAmmuPool(uint8_t ucID) : m_ucID(ucID) {}

	uint8_t GetID() const { return m_ucID; }
	float GetX() const { return m_fX; }
	void SetX(float f) { m_fX = f; }
	float GetY() const { return m_fY; }
	void SetY(float f) { m_fY = f; }
	float GetZ() const { return m_fZ; }
	void SetZ(float f) { m_fZ = f; }
	float GetCameraX() const { return m_fCameraX; }
	void SetCameraX(float f) { m_fCameraX = f; }
	float GetCameraY() const { return m_fCameraY; }
	void SetCameraY(float f) { m_fCameraY = f; }
	float GetCameraZ() const { return m_fCameraZ; }
	void SetCameraZ(float f) { m_fCameraZ = f; }
	float GetCameraAngleX() const { return m_fCameraAngleX; }
	void SetCameraAngleX(float f) { m_fCameraAngleX = f; }
	float GetCameraAngleY() const { return m_fCameraAngleY; }
	void SetCameraAngleY(float f) { m_fCameraAngleY = f; }
	float GetCameraAngleZ() const { return m_fCameraAngleZ; }
	void SetCameraAngleZ(float f) { m_fCameraAngleZ = f; }
	float GetWeaponX() const { return m_fWeaponX; }
	void SetWeaponX(float f) { m_fWeaponX = f; }
	float GetWeaponY() const { return m_fWeaponY; }
	void SetWeaponY(float f) { m_fWeaponY = f; }
	float GetWeaponZ() const { return m_fWeaponZ; }
	void SetWeaponZ(float f) { m_fWeaponZ = f; }

	// Shop slots 0-3; another slot reads 0 or false and is not stored.
	uint32_t GetWeapon(uint8_t ucSlot) const { return ucSlot < AMMU_WEAPON_SLOTS ? m_uiWeapon[ucSlot] : 0; }
	void SetWeapon(uint8_t ucSlot, uint32_t ui);
	uint32_t GetWeaponCost(uint8_t ucSlot) const { return ucSlot < AMMU_WEAPON_SLOTS ? m_uiWeaponCost[ucSlot] : 0; }
	void SetWeaponCost(uint8_t ucSlot, uint32_t ui);
	// The short-circuit answers false for a bad slot before the array is read.
	bool GetWeaponEnabled(uint8_t ucSlot) const { return ucSlot < AMMU_WEAPON_SLOTS && m_bWeaponEnabled[ucSlot]; }
	void SetWeaponEnabled(uint8_t ucSlot, bool b);

private:
	uint8_t m_ucID;
	float m_fX = 0.0f;
	float m_fY = 0.0f;
	float m_fZ = 0.0f;
	float m_fCameraX = 0.0f;
	float m_fCameraY = 0.0f;
	float m_fCameraZ = 0.0f;
	float m_fCameraAngleX = 0.0f;
	float m_fCameraAngleY = 0.0f;
	float m_fCameraAngleZ = 0.0f;
	float m_fWeaponX = 0.0f;
	float m_fWeaponY = 0.0f;
	float m_fWeaponZ = 0.0f;
	// Zero-initialised, so a new shop's slots hold weapon 0, cost 0 and are disabled.
	uint32_t m_uiWeapon[AMMU_WEAPON_SLOTS] = {};
	uint32_t m_uiWeaponCost[AMMU_WEAPON_SLOTS] = {};
	bool m_bWeaponEnabled[AMMU_WEAPON_SLOTS] = {};
};

// Only static members: every call forwards to the one shared table, so all callers see the same
// shops.
class CAmmuPoolManager {
public:
	// Null for an id above 9, an occupied slot or no memory.
	static CAmmuPool* New(uint8_t ucID) { return m_AmmuPool.New(ucID); }
	static CAmmuPool* Find(uint32_t uiID) { return m_AmmuPool.Find(uiID); }
	static bool Remove(CAmmuPool* pAmmu) { return m_AmmuPool.Remove(pAmmu); }
	static bool Remove(uint8_t ucID) { return m_AmmuPool.Remove(ucID); }
	static void RemoveAll() { m_AmmuPool.RemoveAll(); }
	// The cast loses nothing, since the table holds at most ten shops, ids 0 to 9.
	static uint8_t Count() { return static_cast<uint8_t>(m_AmmuPool.Count()); }

	template <class Fn>
	static void ForEach(Fn fn)
	{
		// fn was taken by value and is handed on to the table.
		m_AmmuPool.ForEach(fn);
	}

private:
	static CPoolTable<CAmmuPool, AMMU_SLOTS, AMMU_SLOTS> m_AmmuPool;
};
