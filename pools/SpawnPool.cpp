// The spawn class record and the class table.
#include "SpawnPool.h"

CPoolTable<CSpawnPool, SPAWN_CLASS_SLOTS, 0> CSpawnPoolManager::m_SpawnPool;

void CSpawnPool::SetWeapon(uint8_t ucSlot, uint32_t ui)
{
	if (ucSlot < SPAWN_WEAPON_SLOTS)
		m_uiWeapon[ucSlot] = ui;
}

void CSpawnPool::SetWeaponAmmo(uint8_t ucSlot, uint32_t ui)
{
	if (ucSlot < SPAWN_WEAPON_SLOTS)
		m_uiWeaponAmmo[ucSlot] = ui;
}
