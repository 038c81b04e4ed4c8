// Remote console notices of pickups (family 94).
#include "PickupSendPackets.h"

#include "PickupPool.h"
#include "Rcon.h"
#include "SendPackets.h"

void CPickupSendPackets::NewPickup(uint32_t uiPickup)
{
	if (!CRcon::GetInterface())
		return;
	// Sends nothing while the console is off or when the id is not in the pool. The model and
	// position are read from the record at send time.
	if (CPickupPool* pPickup = CPickupPoolManager::Find(uiPickup))
		SendRconNotice<RconNotice::NewPickup>(uiPickup, pPickup->GetModel(),
		                                      RconVector{pPickup->GetX(), pPickup->GetY(), pPickup->GetZ()});
}

void CPickupSendPackets::DelPickup(uint32_t uiPickup)
{
	if (CRcon::GetInterface())
		SendRconNotice<RconNotice::DelPickup>(uiPickup);
}

void CPickupSendPackets::PickedUpPickup(uint8_t ucPlayer, uint32_t uiPickup, uint32_t uiModel)
{
	// The model is passed by the caller and not looked up, so no existence check is made.
	if (CRcon::GetInterface())
		SendRconNotice<RconNotice::PickedUpPickup>(ucPlayer, uiPickup, uiModel);
}
