// Remote console notices of vehicles (family 93).
#include "VehicleSendPackets.h"

#include "PlayerPool.h"
#include "Rcon.h"
#include "SendPackets.h"
#include "VehiclePool.h"

void CVehicleSendPackets::VehicleSync(uint8_t ucPlayer, uint8_t ucVehicle, const _INCAR_SYNC_DATA& sync)
{
	// With no console interface, no notice is built.
	if (!CRcon::GetInterface())
		return;
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayer);
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicle);
	// Both must exist, because the vehicle's rotation and the player's ping go into the notice.
	if (!pPlayer || !pVehicle)
		return;
	// The values follow the VehicleSync row in order. The casts give each value the one type that
	// RconFits accepts for its field; any other type fails the static_assert when compiled.
	SendRconNotice<RconNotice::VehicleSync>(ucPlayer, ucVehicle,
	                                        RconVector{sync.vecPos[0], sync.vecPos[1], sync.vecPos[2]},
	                                        static_cast<uint8_t>(sync.bytePlayerHealth),
	                                        static_cast<float>(sync.fCarHealth), pVehicle->GetRotation(),
	                                        pPlayer->GetPing());
}
