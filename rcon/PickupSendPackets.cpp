// Remote console notices of pickups (family 94).
#include "PickupSendPackets.h"

#include "PickupPool.h"
#include "Rcon.h"

void CPickupSendPackets::NewPickup(uint32_t uiPickup)
{
	if (!CRcon::GetInterface())
		return;
	CPickupPool* pPickup = CPickupPoolManager::Find(uiPickup);
	if (!pPickup)
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_PICKUP, 0);
	bs.Write(uiPickup);
	bs.Write(pPickup->GetModel());
	bs.WriteVector(pPickup->GetX(), pPickup->GetY(), pPickup->GetZ());
	CRcon::Broadcast(bs, RCON_MEDIUM);
}

void CPickupSendPackets::DelPickup(uint32_t uiPickup)
{
	if (!CRcon::GetInterface())
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_PICKUP, 2);
	bs.Write(uiPickup);
	CRcon::Broadcast(bs, RCON_MEDIUM);
}

void CPickupSendPackets::PickedUpPickup(uint8_t ucPlayer, uint32_t uiPickup, uint32_t uiModel)
{
	if (!CRcon::GetInterface())
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_PICKUP, 7);
	bs.WriteCompressed(ucPlayer);
	bs.WriteCompressed(uiPickup);
	bs.WriteCompressed(uiModel);
	CRcon::Broadcast(bs, RCON_HIGH);
}
