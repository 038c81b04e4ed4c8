// The range-gated sync relay.
#include "RangedSends.h"

#include "GameEndpoint.h"
#include "Net.h"
#include "PlayerPool.h"
#include "Utils.h"

// Relays one subject's sync message unreliably to other players, gated by distance and time; LPUR,
// MPUR and HPUR differ only in the priority they pass to Relay. A recipient within RELAY_RANGE
// gets each report, while a farther one gets one only once more than RELAY_FAR_INTERVAL ms have
// passed since that subject last stamped it.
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
	// A blocked subject sends nothing and advances no stamps.
	if (!pSubject || pSubject->GetSyncBlocked())
		return;
	float fX = pSubject->GetX();
	float fY = pSubject->GetY();
	uint64_t ullNow = netkit::GetTime();
	// One send for all recipients: the endpoint then keeps one copy of the message.
	netkit::PlayerID aTargets[PLAYER_SLOTS];
	size_t uiTargets = 0;
	CPlayerPoolManager::ForEach([&](CPlayerPool* pOther) {
		if (pOther == pSubject)
			return;
		uint8_t ucOther = pOther->GetID();
		float fDistance = CUtils::DistanceFromPoint(fX, fY, pOther->GetX(), pOther->GetY());
		// Written as a negation so a NaN distance counts as far; a far recipient stamped at 1000
		// is skipped at 1249 and sent at 1250.
		if (!(fDistance <= RELAY_RANGE) && ullNow - pSubject->GetLastSyncTime(ucOther) <= RELAY_FAR_INTERVAL)
			return;
		// A withheld recipient's stamp advances all the same.
		if (!pSubject->GetSyncBlockedTo(ucOther) && uiTargets < PLAYER_SLOTS)
			aTargets[uiTargets++] = pOther->GetPlayerID();
		pSubject->SetLastSyncTime(ucOther, ullNow);
	});
	netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get();
	// With no endpoint nothing is sent, though the stamps were already advanced.
	if (pEndpoint && uiTargets)
		pEndpoint->SendToEach(bs, priority, netkit::UNRELIABLE, 0, {aTargets, uiTargets});
}
