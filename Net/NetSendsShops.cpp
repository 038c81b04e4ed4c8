// The weapon-shop senders: a shop's view and a slot's offer, each to the player who asked.
#include "NetSends.h"

#include "AmmuPool.h"
#include "PlayerPool.h"

using netkit::BitStream;

// A leading 1 byte and the shop id, then nine floats in a fixed order: shop x, y, z, the three
// camera angles, and the camera x, y, z. Only the asking player receives it.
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
	// The slot is checked against AMMU_WEAPON_SLOTS before narrowing to a byte, so 256 cannot wrap
	// to slot 0.
	if (!pPlayer || !pShop || uiSlot >= AMMU_WEAPON_SLOTS)
		return;
	uint8_t ucSlot = static_cast<uint8_t>(uiSlot);
	BitStream bs;
	bs.Write(static_cast<uint8_t>(pShop->GetWeaponEnabled(ucSlot) ? 1 : 0));
	// The slot goes on the wire as its original 32-bit value, not the narrowed byte.
	bs.Write(uiSlot);
	bs.Write(ucShopID);
	bs.Write(pShop->GetWeaponX());
	bs.Write(pShop->GetWeaponY());
	bs.Write(pShop->GetWeaponZ());
	bs.Write(pShop->GetWeapon(ucSlot));
	bs.Write(pShop->GetWeaponCost(ucSlot));
	ToPlayer("RequestWep", bs, pPlayer->GetPlayerID());
}
