// The weapon shop record and the shop table.
#include "AmmuPool.h"

// The single shop table behind every static method of CAmmuPoolManager.
CPoolTable<CAmmuPool, AMMU_SLOTS, AMMU_SLOTS> CAmmuPoolManager::m_AmmuPool;

void CAmmuPool::SetWeapon(uint8_t ucSlot, uint32_t ui)
{
	// A slot of 4 or more is dropped without error, as in the two setters below.
	if (ucSlot < AMMU_WEAPON_SLOTS)
		m_uiWeapon[ucSlot] = ui;
}

void CAmmuPool::SetWeaponCost(uint8_t ucSlot, uint32_t ui)
{
	if (ucSlot < AMMU_WEAPON_SLOTS)
		m_uiWeaponCost[ucSlot] = ui;
}

void CAmmuPool::SetWeaponEnabled(uint8_t ucSlot, bool b)
{
	if (ucSlot < AMMU_WEAPON_SLOTS)
		m_bWeaponEnabled[ucSlot] = b;
}
