// Handle checks by address, bounded by each table's record count.
#include "PluginHandles.h"

#include "PickupPool.h"
#include "PlayerPool.h"
#include "VehiclePool.h"

CPlayerPool* CPluginHandles::Player(void* pHandle)
{
	if (!pHandle)
		return nullptr;
	CPlayerPool* pFound = nullptr;
	CPlayerPoolManager::ForEach([&](CPlayerPool* p) {
		if (p == pHandle)
			pFound = p;
	});
	return pFound;
}

CVehiclePool* CPluginHandles::Vehicle(void* pHandle)
{
	if (!pHandle)
		return nullptr;
	CVehiclePool* pFound = nullptr;
	CVehiclePoolManager::ForEach([&](CVehiclePool* p) {
		if (p == pHandle)
			pFound = p;
	});
	return pFound;
}

CPickupPool* CPluginHandles::Pickup(void* pHandle)
{
	if (!pHandle)
		return nullptr;
	CPickupPool* pFound = nullptr;
	auto match = [&](CPickupPool* p) {
		if (p == pHandle)
			pFound = p;
	};
	CPickupPoolManager::ForEach(match);
	for (uint8_t ucPlayer = 0; !pFound && ucPlayer < PLAYER_SLOTS; ++ucPlayer)
		CClientPickupPoolManager::ForEach(ucPlayer, match);
	return pFound;
}

CPlayerHold::CPlayerHold(CPlayerPool* pPlayer) : m_pPlayer(pPlayer), m_ucID(pPlayer->GetID())
{
	m_pPlayer->Grab();
}

CPlayerHold::~CPlayerHold()
{
	m_pPlayer->Drop();
}

bool CPlayerHold::StillListed() const
{
	return CPlayerPoolManager::Find(m_ucID) == m_pPlayer;
}
