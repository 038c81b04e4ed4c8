// Handle checks by address, bounded by each table's record count.
#include "PluginHandles.h"

#include "PickupPool.h"
#include "PlayerPool.h"
#include "VehiclePool.h"

namespace {

// The record of the table that sits at pHandle; forEach visits one table.
template <class TRecord, class ForEach>
TRecord* FindListed(void* pHandle, ForEach forEach)
{
	TRecord* pFound = nullptr;
	if (pHandle)
		forEach([&](TRecord* p) {
			if (p == pHandle)
				pFound = p;
		});
	return pFound;
}

} // namespace

CPlayerPool* CPluginHandles::Player(void* pHandle)
{
	return FindListed<CPlayerPool>(pHandle, [](auto fn) { CPlayerPoolManager::ForEach(fn); });
}

CVehiclePool* CPluginHandles::Vehicle(void* pHandle)
{
	return FindListed<CVehiclePool>(pHandle, [](auto fn) { CVehiclePoolManager::ForEach(fn); });
}

CPickupPool* CPluginHandles::Pickup(void* pHandle)
{
	CPickupPool* pFound = FindListed<CPickupPool>(pHandle, [](auto fn) { CPickupPoolManager::ForEach(fn); });
	for (uint8_t ucPlayer = 0; !pFound && pHandle && ucPlayer < PLAYER_SLOTS; ++ucPlayer)
		pFound = FindListed<CPickupPool>(pHandle, [&](auto fn) { CClientPickupPoolManager::ForEach(ucPlayer, fn); });
	return pFound;
}
