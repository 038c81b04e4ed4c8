// The sync relays: each report built once and handed to the range relay, and the
// passenger's seat to every player its sync is not withheld from.
#include "GameEndpoint.h"
#include "NetSends.h"

#include "Net.h"
#include "PlayerPool.h"
#include "RangedSends.h"
#include "VehiclePool.h"

using netkit::BitStream;

void CNetSends::PlayerSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& onFoot)
{
	if (!pPlayer)
		return;
	BitStream bs;
	bs.Write(static_cast<uint8_t>(ID_PLAYER_SYNC));
	bs.Write(pPlayer->GetID());
	bs.WriteBytes(reinterpret_cast<const unsigned char*>(&onFoot), sizeof(onFoot));
	CRangedSends::MPUR(pPlayer, bs);
}

void CNetSends::AimSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& onFoot, const _AIM_SYNC_DATA& aim)
{
	if (!pPlayer)
		return;
	BitStream bs;
	bs.Write(static_cast<uint8_t>(ID_AIM_SYNC));
	bs.Write(pPlayer->GetID());
	bs.WriteBytes(reinterpret_cast<const unsigned char*>(&onFoot), sizeof(onFoot));
	bs.WriteBytes(reinterpret_cast<const unsigned char*>(&aim), sizeof(aim));
	CRangedSends::LPUR(pPlayer, bs);
}

void CNetSends::VehicleSync(CPlayerPool* pPlayer, CVehiclePool* pVehicle, const _INCAR_SYNC_DATA& inCar)
{
	if (!pPlayer || !pVehicle)
		return;
	BitStream bs;
	bs.Write(static_cast<uint8_t>(ID_VEHICLE_SYNC));
	bs.Write(pPlayer->GetID());
	bs.Write(pVehicle->GetID());
	bs.WriteBytes(reinterpret_cast<const unsigned char*>(&inCar), sizeof(inCar));
	CRangedSends::MPUR(pPlayer, bs);
}

void CNetSends::PassengerSync(CPlayerPool* pPlayer, CVehiclePool* pVehicle, uint32_t uiSeat)
{
	if (!pPlayer || !pVehicle || pPlayer->GetSyncBlocked())
		return;
	BitStream bs;
	bs.Write(pPlayer->GetID());
	bs.Write(pVehicle->GetID());
	bs.Write(uiSeat);
	// Like the other relays, it skips the players the subject's sync is withheld from;
	// the rest share one encoded message.
	netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get();
	if (!pEndpoint)
		return;
	PlayerID aTargets[PLAYER_SLOTS];
	size_t uiTargets = 0;
	CPlayerPoolManager::ForEach([&](CPlayerPool* pOther) {
		if (pOther != pPlayer && !pPlayer->GetSyncBlockedTo(pOther->GetID()) && uiTargets < PLAYER_SLOTS)
			aTargets[uiTargets++] = pOther->GetPlayerID();
	});
	if (uiTargets > 0)
		pEndpoint->RPCToEach("Passenger", bs, SEND_RELIABLE.priority, SEND_RELIABLE.reliability, SEND_RELIABLE.channel,
		                     {aTargets, uiTargets});
}
