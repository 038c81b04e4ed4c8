// The vehicle senders: a vehicle's spawn on the clients, a player's entry and exit told to
// the others, and a vehicle's removal.
#include "NetSends.h"

#include "PlayerPool.h"
#include "VehiclePool.h"

using netkit::BitStream;

// Copies the vehicle's current and spawn positions and rotations, its two colours and its health
// into one record for RecordMessage.
_VEHICLE_DATA CNetSends::VehicleData(const CVehiclePool* pVehicle)
{
	_VEHICLE_DATA data;
	data.ucVehicleID = pVehicle->GetID();
	data.ucModel = pVehicle->GetModel();
	data.vecPos[0] = pVehicle->GetX();
	data.vecPos[1] = pVehicle->GetY();
	data.vecPos[2] = pVehicle->GetZ();
	data.fRotation = pVehicle->GetRotation();
	data.iColour1 = pVehicle->GetColour1();
	data.iColour2 = pVehicle->GetColour2();
	data.fHealth = pVehicle->GetHealth();
	data.vecSpawnPos[0] = pVehicle->GetSpawnX();
	data.vecSpawnPos[1] = pVehicle->GetSpawnY();
	data.vecSpawnPos[2] = pVehicle->GetSpawnZ();
	data.fSpawnRotation = pVehicle->GetSpawnRotation();
	return data;
}

// Both ids must exist. The spawn is sent ordered to that player only.
void CNetSends::SpawnVehicleForPlayer(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID);
	if (pPlayer && pVehicle)
		ToPlayer("VehicleSpawn", RecordMessage(VehicleData(pVehicle)), pPlayer->GetPlayerID(), SEND_ORDERED);
}

void CNetSends::SpawnVehicleForAll(uint8_t ucVehicleID)
{
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID))
		ToAll("VehicleSpawn", RecordMessage(VehicleData(pVehicle)), SEND_ORDERED);
}

// Sends the caller's record unchanged, with no vehicle lookup.
void CNetSends::CreateVehicleForPlayer(uint8_t ucPlayerID, const _VEHICLE_DATA& data)
{
	if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID))
		ToPlayer("VehicleSpawn", RecordMessage(data), pPlayer->GetPlayerID(), SEND_ORDERED);
}

// Others receive the player id, the vehicle id and the passenger value read from the player's
// record. Nothing is sent for a null or sync-blocked player.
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

// The second byte is relayed unchanged to everyone but the player.
void CNetSends::ExitVehicle(CPlayerPool* pPlayer, uint8_t ucX)
{
	if (!pPlayer || pPlayer->GetSyncBlocked())
		return;
	BitStream bs;
	bs.Write(pPlayer->GetID());
	bs.Write(ucX);
	ToAllBut("ExitVehicle", bs, pPlayer->GetPlayerID());
}

// Only a vehicle still found in the pool is announced. The pool record itself is not removed here.
void CNetSends::DeleteVehicle(uint8_t ucVehicleID)
{
	if (CVehiclePoolManager::Find(ucVehicleID))
		ToAll("DeleteVehicle", ValueMessage(ucVehicleID));
}

// Only that player deletes the vehicle, and only when both ids exist.
void CNetSends::DeleteVehicleForPlayer(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CVehiclePoolManager::Find(ucVehicleID))
		ToPlayer("DeleteVehicle", ValueMessage(ucVehicleID), pPlayer->GetPlayerID());
}
