// Server function table, slots 140-156: pickups, global and players' own.
#include "PickupPool.h"
#include "PlayerPool.h"
#include "ServerFuncsKit.h"
#include "WorldChanges.h"

void* CServerFuncs::CreatePickup(uint32_t uiModel, float fX, float fY, float fZ)
{
	// A global pickup takes PICKUP_OWNER_GLOBAL as owner; the plug-in gets the new record's
	// handle.
	return CPluginHandles::Of(NewPickup(PICKUP_OWNER_GLOBAL, uiModel, fX, fY, fZ));
}

void* CServerFuncs::CreatePickupForPlayer(uint32_t uiModel, float fX, float fY, float fZ, void* pPlayerHandle)
{
	// The player handle is resolved first; if it names no player, no pickup is made and null is
	// returned.
	CPlayerPool* pPlayer = CPluginHandles::Player(pPlayerHandle);
	return pPlayer ? CPluginHandles::Of(NewPickup(pPlayer->GetID(), uiModel, fX, fY, fZ)) : nullptr;
}

void* CServerFuncs::FindPickup(uint32_t uiID)
{
	return CPluginHandles::Of(CPickupPoolManager::Find(uiID));
}

void* CServerFuncs::FindClientPickup(uint32_t uiID, void* pPlayerHandle)
{
	CPlayerPool* pPlayer = CPluginHandles::Player(pPlayerHandle);
	// Client pickups are found by the owning player's ID together with the pickup ID.
	return pPlayer ? CPluginHandles::Of(CClientPickupPoolManager::Find(pPlayer->GetID(), uiID)) : nullptr;
}

// No destroy callback and no script event. A reference held elsewhere keeps the record alive.
void CServerFuncs::RemovePickup(void* pHandle)
{
	CPickupPool* pPickup = CPluginHandles::Pickup(pHandle);
	if (!pPickup)
		return;
	// The delete is sent while the record is still live, before it is removed.
	CNetSends::DeletePickup(pPickup);
	RemovePickupRecord(pPickup);
}

void CServerFuncs::GetPickupCount(uint32_t* pCount)
{
	Put(pCount, CPickupPoolManager::Count());
}

// Each accessor resolves its pickup handle first. SetPickupOnceOnly stores any nonzero byte as
// true, so 2 reads back as once-only.
RECORD_GETTER(Pickup, GetPickupID, uint32_t, GetID())
RECORD_GETTER(Pickup, IsPickupSpawned, uint8_t, GetSpawned())
RECORD_GETTER(Pickup, GetPickupModel, uint32_t, GetModel())
RECORD_GETTER(Pickup, GetPickupRespawnTime, uint32_t, GetRespawnTime())
RECORD_GETTER(Pickup, GetPickupOnceOnly, uint8_t, GetOneTime())
RECORD_VECTOR_GETTER(Pickup, GetPickupPos, GetX, GetY, GetZ)
RECORD_STORE(Pickup, SetPickupRespawnTime, uint32_t, SetRespawnTime(v))
RECORD_STORE(Pickup, SetPickupOnceOnly, uint8_t, SetOneTime(v != 0))

void CServerFuncs::SetPickupModel(void* pHandle, uint32_t uiModel)
{
	if (CPickupPool* pPickup = CPluginHandles::Pickup(pHandle)) {
		pPickup->SetModel(uiModel);
		// The model is stored before the resend, so the resend carries the new model.
		ResendPickup(pPickup);
	}
}

void CServerFuncs::SetPickupPos(void* pHandle, float fX, float fY, float fZ)
{
	if (CPickupPool* pPickup = CPluginHandles::Pickup(pHandle)) {
		// All three coordinates are stored before the single resend, so clients never get a
		// half-moved pickup.
		pPickup->SetX(fX);
		pPickup->SetY(fY);
		pPickup->SetZ(fZ);
		ResendPickup(pPickup);
	}
}

void* CServerFuncs::GetPickupOwner(void* pHandle)
{
	CPickupPool* pPickup = CPluginHandles::Pickup(pHandle);
	// A global pickup has no owning player, so null is returned for it as for a bad handle.
	if (!pPickup || pPickup->GetOwner() == PICKUP_OWNER_GLOBAL)
		return nullptr;
	return CPluginHandles::Of(CPlayerPoolManager::Find(pPickup->GetOwner()));
}
