// The range-gated sync relay.
#include "RangedSends.h"

#include "Net.h"
#include "PlayerPool.h"
#include "Utils.h"

void CRangedSends::LPUR(CPlayerPool* pSubject, const netkit::BitStream& bs)
{
	Relay(pSubject, bs, netkit::LOW_PRIORITY);
}

void CRangedSends::MPUR(CPlayerPool* pSubject, const netkit::BitStream& bs)
{
	Relay(pSubject, bs, netkit::MEDIUM_PRIORITY);
}

void CRangedSends::HPUR(CPlayerPool* pSubject, const netkit::BitStream& bs)
{
	Relay(pSubject, bs, netkit::HIGH_PRIORITY);
}

void CRangedSends::Relay(CPlayerPool* pSubject, const netkit::BitStream& bs, netkit::PacketPriority priority)
{
	if (!pSubject || pSubject->GetSyncBlocked())
		return;
	netkit::ServerEndpoint* pEndpoint = CNet::GetInterface();
	float fX = pSubject->GetX();
	float fY = pSubject->GetY();
	uint64_t ullNow = netkit::GetTime();
	CPlayerPoolManager::ForEach([&](CPlayerPool* pOther) {
		if (pOther == pSubject)
			return;
		uint8_t ucOther = pOther->GetID();
		float fDistance = CUtils::DistanceFromPoint(fX, fY, pOther->GetX(), pOther->GetY());
		if (!(fDistance <= RELAY_RANGE) && ullNow - pSubject->GetLastSyncTime(ucOther) <= RELAY_FAR_INTERVAL)
			return;
		// A withheld recipient's stamp advances all the same.
		if (pEndpoint && !pSubject->GetSyncBlockedTo(ucOther))
			pEndpoint->Send(bs, priority, netkit::UNRELIABLE, 0, pOther->GetPlayerID(), false);
		pSubject->SetLastSyncTime(ucOther, ullNow);
	});
}
