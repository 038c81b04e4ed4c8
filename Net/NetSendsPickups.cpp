// The pickup senders: a pickup's spawn on the clients ("PickupSpawn") and its removal from
// them ("PickedUp"), for every player, one, or all but one.
#include "NetSends.h"

#include "PickupPool.h"
#include "PickupSendPackets.h"
#include "PlayerPool.h"

using netkit::BitStream;

// Copies the pickup's id, model, position and spawned state, and stores the spawned state as 1 or
// 0 together with the caller's owner.
_PICKUP_DATA CNetSends::PickupData(const CPickupPool* pPickup, uint8_t ucOwner)
{
	_PICKUP_DATA data;
	data.ucOwner = ucOwner;
	data.uiPickupID = pPickup->GetID();
	data.uiModel = pPickup->GetModel();
	data.vecPos[0] = pPickup->GetX();
	data.vecPos[1] = pPickup->GetY();
	data.vecPos[2] = pPickup->GetZ();
	data.ucSpawned = pPickup->GetSpawned() ? 1 : 0;
	return data;
}

// Uses the global owner.
void CNetSends::SpawnPickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID)
{
	SpawnPickupForPlayer(ucPlayerID, uiPickupID, PICKUP_OWNER_GLOBAL);
}

void CNetSends::SpawnPickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID, uint8_t ucOwner)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CPickupPool* pPickup = CPickupPoolManager::Find(uiPickupID);
	if (pPlayer && pPickup)
		ToPlayer("PickupSpawn", RecordMessage(PickupData(pPickup, ucOwner)), pPlayer->GetPlayerID(), SEND_PICKUP);
}

void CNetSends::SpawnPickupForAll(uint32_t uiPickupID, uint8_t ucOwner)
{
	if (CPickupPool* pPickup = CPickupPoolManager::Find(uiPickupID))
		ToAll("PickupSpawn", RecordMessage(PickupData(pPickup, ucOwner)), SEND_PICKUP);
}

// Sends the caller's data as it is, with no pickup lookup, so the pickup need not exist in the
// pool.
void CNetSends::CreatePickupForPlayer(uint8_t ucPlayerID, const _PICKUP_DATA& data)
{
	if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID))
		ToPlayer("PickupSpawn", RecordMessage(data), pPlayer->GetPlayerID(), SEND_PICKUP);
}

// The second parameter is ignored. A global pickup goes to everyone; any other goes only to its
// owner, and nothing is sent when the owner id no longer matches a player.
void CNetSends::SpawnPickup(CPickupPool* pPickup, uint8_t)
{
	if (!pPickup)
		return;
	BitStream bs = RecordMessage(PickupData(pPickup, pPickup->GetOwner()));
	if (pPickup->GetOwner() == PICKUP_OWNER_GLOBAL)
		ToAll("PickupSpawn", bs, SEND_PICKUP_LOW);
	else if (CPlayerPool* pOwner = CPlayerPoolManager::Find(pPickup->GetOwner()))
		ToPlayer("PickupSpawn", bs, pOwner->GetPlayerID(), SEND_PICKUP_LOW);
}

// Sends the pickup's stored owner, whoever the receiving player is.
void CNetSends::SpawnPickup(CPickupPool* pPickup, CPlayerPool* pPlayer)
{
	if (pPickup && pPlayer)
		ToPlayer("PickupSpawn", RecordMessage(PickupData(pPickup, pPickup->GetOwner())), pPlayer->GetPlayerID(),
		         SEND_PICKUP);
}

namespace {

// "PickedUp" makes clients remove the pickup from their world.
void RemoveForAll(uint32_t uiPickupID)
{
	// Each removal helper sends the pickup id alone, ordered.
	CNetSends::ToAll("PickedUp", CNetSends::ValueMessage(uiPickupID), SEND_ORDERED);
}
// pPlayer must not be null, and only that player removes the pickup.
void RemoveForPlayer(uint32_t uiPickupID, const CPlayerPool* pPlayer)
{
	CNetSends::ToPlayer("PickedUp", CNetSends::ValueMessage(uiPickupID), pPlayer->GetPlayerID(), SEND_ORDERED);
}
// Every player except pPlayer removes the pickup.
void RemoveForAllBut(uint32_t uiPickupID, const CPlayerPool* pPlayer)
{
	CNetSends::ToAllBut("PickedUp", CNetSends::ValueMessage(uiPickupID), pPlayer->GetPlayerID(), SEND_ORDERED);
}

} // namespace

// Player-owned pickups are left alone. With a player, everyone but that player removes the pickup;
// with null, everyone does.
void CNetSends::PickupHit(CPickupPool* pPickup, CPlayerPool* pPlayer)
{
	if (!pPickup || pPickup->GetOwner() != PICKUP_OWNER_GLOBAL)
		return;
	if (pPlayer)
		RemoveForAllBut(pPickup->GetID(), pPlayer);
	else
		RemoveForAll(pPickup->GetID());
}

// The removal reaches the same audience SpawnPickup uses: everyone for a global pickup, otherwise
// only the owner if it is still found.
void CNetSends::DeletePickup(CPickupPool* pPickup)
{
	if (!pPickup)
		return;
	if (pPickup->GetOwner() == PICKUP_OWNER_GLOBAL)
		RemoveForAll(pPickup->GetID());
	else if (CPlayerPool* pOwner = CPlayerPoolManager::Find(pPickup->GetOwner()))
		RemoveForPlayer(pPickup->GetID(), pOwner);
}

void CNetSends::DeletePickup(CPickupPool* pPickup, CPlayerPool* pPlayer)
{
	if (pPickup && pPlayer)
		RemoveForPlayer(pPickup->GetID(), pPlayer);
}

// Despite the id, every player except ucPlayerID is told, and only when both the player and the
// pickup exist.
void CNetSends::DeletePickup(uint8_t ucPlayerID, uint32_t uiPickupID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CPickupPoolManager::Find(uiPickupID))
		RemoveForAllBut(uiPickupID, pPlayer);
}

// An unknown id sends nothing. Clients are told before the record is removed from the pool.
void CNetSends::DeletePickupForAll(uint32_t uiPickupID)
{
	if (!CPickupPoolManager::Find(uiPickupID))
		return;
	RemoveForAll(uiPickupID);
	CPickupPoolManager::Remove(uiPickupID);
}

void CNetSends::DeleteAllPickupsForAll()
{
	// Pool removal happens after the loop, not inside it, so ForEach never walks a pool that is
	// changing.
	CPickupPoolManager::ForEach([](CPickupPool* pPickup) { RemoveForAll(pPickup->GetID()); });
	CPickupPoolManager::RemoveAll();
}

// The pickup's model is read while the record still exists and passed on with both ids. Then every
// other player removes the pickup.
void CNetSends::PickedUpPickup(uint8_t ucPlayerID, uint32_t uiPickupID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CPickupPool* pPickup = CPickupPoolManager::Find(uiPickupID);
	if (!pPlayer || !pPickup)
		return;
	CPickupSendPackets::PickedUpPickup(ucPlayerID, uiPickupID, pPickup->GetModel());
	RemoveForAllBut(uiPickupID, pPlayer);
}

// Only ucPlayerID removes the pickup, and only when both ids exist.
void CNetSends::DeletePickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CPickupPoolManager::Find(uiPickupID))
		RemoveForPlayer(uiPickupID, pPlayer);
}
