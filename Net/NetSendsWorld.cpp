// The senders of vehicle entries and exits, vehicle and pickup removal on the
// clients, and the weapon-shop answers.
#include "NetSends.h"

#include "AmmuPool.h"
#include "PickupPool.h"
#include "PickupSendPackets.h"
#include "PlayerPool.h"
#include "VehiclePool.h"

using netkit::BitStream;

void CNetSends::EnterVehicle(CPlayerPool* pPlayer, uint8_t ucVehicleID)
{
	if (!pPlayer || pPlayer->GetSyncBlocked())
		return;
	BitStream bs;
	bs.Write(pPlayer->GetID());
	bs.Write(ucVehicleID);
	bs.Write(pPlayer->GetVehiclePassenger());
	ToAllBut("EnterVehicle", bs, pPlayer->GetPlayerID());
}

void CNetSends::ExitVehicle(CPlayerPool* pPlayer, uint8_t ucX)
{
	if (!pPlayer || pPlayer->GetSyncBlocked())
		return;
	BitStream bs;
	bs.Write(pPlayer->GetID());
	bs.Write(ucX);
	ToAllBut("ExitVehicle", bs, pPlayer->GetPlayerID());
}

namespace {

BitStream VehicleIDMessage(uint8_t ucVehicleID)
{
	BitStream bs;
	bs.Write(ucVehicleID);
	return bs;
}

BitStream PickedUpMessage(uint32_t uiPickupID)
{
	BitStream bs;
	bs.Write(uiPickupID);
	return bs;
}

// "PickedUp" makes clients remove the pickup from their world.
void RemoveForAll(uint32_t uiPickupID)
{
	CNetSends::ToAll("PickedUp", PickedUpMessage(uiPickupID), SEND_ORDERED);
}
void RemoveForPlayer(uint32_t uiPickupID, const CPlayerPool* pPlayer)
{
	CNetSends::ToPlayer("PickedUp", PickedUpMessage(uiPickupID), pPlayer->GetPlayerID(), SEND_ORDERED);
}
void RemoveForAllBut(uint32_t uiPickupID, const CPlayerPool* pPlayer)
{
	CNetSends::ToAllBut("PickedUp", PickedUpMessage(uiPickupID), pPlayer->GetPlayerID(), SEND_ORDERED);
}

} // namespace

void CNetSends::DeleteVehicle(uint8_t ucVehicleID)
{
	if (CVehiclePoolManager::Find(ucVehicleID))
		ToAll("DeleteVehicle", VehicleIDMessage(ucVehicleID));
}

void CNetSends::DeleteVehicleForPlayer(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CVehiclePoolManager::Find(ucVehicleID))
		ToPlayer("DeleteVehicle", VehicleIDMessage(ucVehicleID), pPlayer->GetPlayerID());
}

void CNetSends::PickupHit(CPickupPool* pPickup, CPlayerPool* pPlayer)
{
	if (!pPickup || pPickup->GetOwner() != PICKUP_OWNER_GLOBAL)
		return;
	if (pPlayer)
		RemoveForAllBut(pPickup->GetID(), pPlayer);
	else
		RemoveForAll(pPickup->GetID());
}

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

void CNetSends::DeletePickup(uint8_t ucPlayerID, uint32_t uiPickupID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CPickupPoolManager::Find(uiPickupID))
		RemoveForAllBut(uiPickupID, pPlayer);
}

void CNetSends::DeletePickupForAll(uint32_t uiPickupID)
{
	if (!CPickupPoolManager::Find(uiPickupID))
		return;
	RemoveForAll(uiPickupID);
	CPickupPoolManager::Remove(uiPickupID);
}

void CNetSends::DeleteAllPickupsForAll()
{
	CPickupPoolManager::ForEach([](CPickupPool* pPickup) { RemoveForAll(pPickup->GetID()); });
	CPickupPoolManager::RemoveAll();
}

void CNetSends::PickedUpPickup(uint8_t ucPlayerID, uint32_t uiPickupID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CPickupPool* pPickup = CPickupPoolManager::Find(uiPickupID);
	if (!pPlayer || !pPickup)
		return;
	CPickupSendPackets::PickedUpPickup(ucPlayerID, uiPickupID, pPickup->GetModel());
	RemoveForAllBut(uiPickupID, pPlayer);
}

void CNetSends::DeletePickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CPickupPoolManager::Find(uiPickupID))
		RemoveForPlayer(uiPickupID, pPlayer);
}

void CNetSends::RequestAmmu(uint8_t ucPlayerID, uint8_t ucShopID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CAmmuPool* pShop = CAmmuPoolManager::Find(ucShopID);
	if (!pPlayer || !pShop)
		return;
	BitStream bs;
	bs.Write(static_cast<uint8_t>(1));
	bs.Write(ucShopID);
	for (float f : {pShop->GetX(), pShop->GetY(), pShop->GetZ(), pShop->GetCameraAngleX(), pShop->GetCameraAngleY(),
	                pShop->GetCameraAngleZ(), pShop->GetCameraX(), pShop->GetCameraY(), pShop->GetCameraZ()})
		bs.Write(f);
	ToPlayer("RequestAmmu", bs, pPlayer->GetPlayerID());
}

void CNetSends::RequestWep(uint8_t ucPlayerID, uint8_t ucShopID, uint32_t uiSlot)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CAmmuPool* pShop = CAmmuPoolManager::Find(ucShopID);
	if (!pPlayer || !pShop || uiSlot >= AMMU_WEAPON_SLOTS)
		return;
	uint8_t ucSlot = static_cast<uint8_t>(uiSlot);
	BitStream bs;
	bs.Write(static_cast<uint8_t>(pShop->GetWeaponEnabled(ucSlot) ? 1 : 0));
	bs.Write(uiSlot);
	bs.Write(ucShopID);
	bs.Write(pShop->GetWeaponX());
	bs.Write(pShop->GetWeaponY());
	bs.Write(pShop->GetWeaponZ());
	bs.Write(pShop->GetWeapon(ucSlot));
	bs.Write(pShop->GetWeaponCost(ucSlot));
	ToPlayer("RequestWep", bs, pPlayer->GetPlayerID());
}
