// Remote console notices of vehicles (family 93).
#include "VehicleSendPackets.h"

#include "PlayerPool.h"
#include "Rcon.h"
#include "VehiclePool.h"

void CVehicleSendPackets::VehicleSync(uint8_t ucPlayer, uint8_t ucVehicle, const _INCAR_SYNC_DATA& sync)
{
	if (!CRcon::GetInterface())
		return;
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayer);
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicle);
	if (!pPlayer || !pVehicle)
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_VEHICLE, 4);
	bs.WriteCompressed(ucPlayer);
	bs.WriteCompressed(ucVehicle);
	bs.WriteVector(sync.vecPos[0], sync.vecPos[1], sync.vecPos[2]);
	bs.WriteCompressed(static_cast<uint8_t>(sync.bytePlayerHealth));
	bs.Write(static_cast<float>(sync.fCarHealth));
	bs.Write(pVehicle->GetRotation());
	bs.Write(pPlayer->GetPing());
	CRcon::Broadcast(bs, RCON_SYNC);
}
