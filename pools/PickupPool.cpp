// The pickup record and the global and per-player pickup tables.
#include "PickupPool.h"

#include <netkit/netkit.h>

#include "ConfigLoader.h"

// One global table plus one table for each player slot, indexed by the owner's player id.
CPickupTable CPickupPoolManager::m_PickupPool;
CPickupTable CClientPickupPoolManager::m_PickupPool[PLAYER_SLOTS];

// Delegates with PICKUP_OWNER_GLOBAL (255) as owner, the value CPickupRef checks to choose the
// global table.
CPickupPool::CPickupPool(uint32_t uiID) : CPickupPool(PICKUP_OWNER_GLOBAL, uiID) {}

// Every pickup takes the configured respawn delay, and its picked-up time starts at the networking
// kit's current time.
CPickupPool::CPickupPool(uint8_t ucOwner, uint32_t uiID)
	: m_uiID(uiID), m_ucOwner(ucOwner), m_uiRespawnTime(CConfigLoader::GetPickupRespawnTime()),
	  m_uiPickedUpTime(netkit::GetTime())
{
}

void CClientPickupPoolManager::Initialize()
{
	for (CPickupTable& table : m_PickupPool)
		table.RemoveAll();
}

CPickupPool* CClientPickupPoolManager::New(uint8_t ucPlayer)
{
	// Only a connected player passes, which also keeps ucPlayer below PLAYER_SLOTS before it
	// indexes the array.
	if (!CPlayerPoolManager::Find(ucPlayer))
		return nullptr;
	return m_PickupPool[ucPlayer].NewAuto(ucPlayer);
}

CPickupPool* CClientPickupPoolManager::New(uint8_t ucPlayer, uint32_t uiID)
{
	if (!CPlayerPoolManager::Find(ucPlayer))
		return nullptr;
	return m_PickupPool[ucPlayer].New(uiID, ucPlayer);
}

CPickupPool* CClientPickupPoolManager::Find(uint32_t uiPlayer, uint32_t uiID)
{
	// Lookups check only the range, so a player's pickups are still found after that player
	// leaves, until the player's table is cleared.
	return uiPlayer < PLAYER_SLOTS ? m_PickupPool[uiPlayer].Find(uiID) : nullptr;
}

uint32_t CClientPickupPoolManager::Count(uint8_t ucPlayer)
{
	return ucPlayer < PLAYER_SLOTS ? m_PickupPool[ucPlayer].Count() : 0;
}

uint32_t CClientPickupPoolManager::LastFreeID(uint8_t ucPlayer)
{
	return ucPlayer < PLAYER_SLOTS ? m_PickupPool[ucPlayer].LastFreeID() : 0;
}

bool CClientPickupPoolManager::Remove(CPickupPool* pPickup)
{
	// A global pickup's owner, 255, fails this test rather than indexing past the array.
	if (!pPickup || pPickup->GetOwner() >= PLAYER_SLOTS)
		return false;
	return m_PickupPool[pPickup->GetOwner()].Remove(pPickup);
}

bool CClientPickupPoolManager::Remove(uint8_t ucPlayer, uint32_t uiID)
{
	return ucPlayer < PLAYER_SLOTS && m_PickupPool[ucPlayer].Remove(uiID);
}

void CClientPickupPoolManager::RemoveAll(uint8_t ucPlayer)
{
	if (ucPlayer < PLAYER_SLOTS)
		m_PickupPool[ucPlayer].RemoveAll();
}

void CClientPickupPoolManager::RemoveAll()
{
	for (CPickupTable& table : m_PickupPool)
		table.RemoveAll();
}
