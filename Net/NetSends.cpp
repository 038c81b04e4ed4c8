// The recipient helpers, the join and world senders, the clock and weather senders
// and the sync relay senders.
#include "NetSends.h"

#include <cstdio>
#include <cstring>

#include "AmmuPool.h"
#include "ConfigLoader.h"
#include "Net.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "RangedSends.h"
#include "SpawnPool.h"
#include "VehiclePool.h"

using netkit::BitStream;

void CNetSends::ToPlayer(const char* szRPC, const BitStream& bs, const PlayerID& target, const SendClass& sendClass)
{
	if (netkit::ServerEndpoint* pEndpoint = CNet::GetInterface())
		pEndpoint->RPC(szRPC, bs, sendClass.priority, sendClass.reliability, sendClass.channel, target, false);
}

void CNetSends::ToAll(const char* szRPC, const BitStream& bs, const SendClass& sendClass)
{
	if (netkit::ServerEndpoint* pEndpoint = CNet::GetInterface())
		pEndpoint->RPC(szRPC, bs, sendClass.priority, sendClass.reliability, sendClass.channel, UNASSIGNED_PLAYER_ID,
		               true);
}

void CNetSends::ToAllBut(const char* szRPC, const BitStream& bs, const PlayerID& subject, const SendClass& sendClass)
{
	if (netkit::ServerEndpoint* pEndpoint = CNet::GetInterface())
		pEndpoint->RPC(szRPC, bs, sendClass.priority, sendClass.reliability, sendClass.channel, subject, true);
}

void CNetSends::ConnectionRejected(const PlayerID& target, uint8_t ucReason)
{
	BitStream bs;
	bs.Write(ucReason);
	ToPlayer("ConnectionRejected", bs, target);
}

void CNetSends::InitGame(uint8_t ucPlayerID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer)
		return;
	BitStream bs;
	for (ConfigVector vec : {CConfigLoader::GetInitPlayerPos(), CConfigLoader::GetInitCameraPos(),
	                         CConfigLoader::GetInitCameraLook()}) {
		bs.Write(vec.x);
		bs.Write(vec.y);
		bs.Write(vec.z);
	}
	for (uint8_t i = 0; i < 4; ++i)
		bs.Write(CConfigLoader::GetWorldBounds(i));
	bs.Write(static_cast<int32_t>(CSpawnPoolManager::Count()));
	bs.Write(static_cast<uint8_t>(CConfigLoader::GetFriendlyFire() ? 1 : 0));
	bs.Write(CConfigLoader::GetShowOnRadar());
	bs.Write(ucPlayerID);
	bs.Write(CAmmuPoolManager::Count());
	for (int i = 0; i < 3; ++i)
		bs.Write(static_cast<uint8_t>(0));
	ToPlayer("InitGame", bs, pPlayer->GetPlayerID(), SEND_ORDERED);
}

void CNetSends::GameSettings(uint8_t ucPlayerID)
{
	if (ucPlayerID == 255) {
		BitStream bs;
		bs.WriteBytes(reinterpret_cast<const unsigned char*>(&pGameSettings), sizeof(pGameSettings));
		ToAll("GameSettings", bs, SEND_ORDERED);
		return;
	}
	GameSettingsForPlayer(ucPlayerID, &pGameSettings);
}

void CNetSends::GameSettingsForPlayer(uint8_t ucPlayerID, const void* pSettings)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer || !pSettings)
		return;
	BitStream bs;
	bs.WriteBytes(static_cast<const unsigned char*>(pSettings), sizeof(_GAME_SETTINGS));
	ToPlayer("GameSettings", bs, pPlayer->GetPlayerID(), SEND_ORDERED);
}

namespace {

BitStream ServerJoinMessage(const CPlayerPool* pPlayer)
{
	BitStream bs;
	const char* szNick = pPlayer->GetNick();
	uint32_t uiLength = static_cast<uint32_t>(strlen(szNick));
	bs.Write(pPlayer->GetID());
	bs.Write(uiLength);
	bs.Write(szNick, uiLength);
	return bs;
}

} // namespace

void CNetSends::PlayerJoin(CPlayerPool* pPlayer)
{
	if (pPlayer)
		ToAllBut("ServerJoin", ServerJoinMessage(pPlayer), pPlayer->GetPlayerID(), SEND_ORDERED);
}

void CNetSends::PlayerJoinForAddress(CPlayerPool* pPlayer, const PlayerID& target)
{
	if (pPlayer)
		ToPlayer("ServerJoin", ServerJoinMessage(pPlayer), target, SEND_ORDERED);
}

void CNetSends::PlayerPart(uint8_t ucPlayerID, uint8_t ucReason)
{
	BitStream bs;
	bs.Write(ucPlayerID);
	bs.Write(ucReason);
	ToAll("ServerQuit", bs);
}

void CNetSends::SendSpawn(CPlayerPool* pSubject, const PlayerID& target, bool bAllBut)
{
	CSpawnPool* pClass = CSpawnPoolManager::Find(pSubject->GetClassID());
	if (!pClass)
		return;
	BitStream bs;
	bs.Write(pSubject->GetID());
	bs.Write(pClass->GetTeam());
	bs.Write(pClass->GetSkin());
	bs.Write(pClass->GetX());
	bs.Write(pClass->GetY());
	bs.Write(pClass->GetZ());
	bs.Write(pClass->GetAngle());
	for (uint8_t i = 0; i < 3; ++i) {
		bs.Write(pClass->GetWeapon(i));
		bs.Write(pClass->GetWeaponAmmo(i));
	}
	if (bAllBut)
		ToAllBut("Spawn", bs, target, SEND_ORDERED);
	else
		ToPlayer("Spawn", bs, target, SEND_ORDERED);
}

void CNetSends::SpawnForWorld(CPlayerPool* pPlayer)
{
	if (pPlayer && !pPlayer->GetSyncBlocked())
		SendSpawn(pPlayer, pPlayer->GetPlayerID(), true);
}

void CNetSends::SpawnForPlayer(uint8_t ucRecipient, uint8_t ucSubject)
{
	CPlayerPool* pRecipient = CPlayerPoolManager::Find(ucRecipient);
	CPlayerPool* pSubject = CPlayerPoolManager::Find(ucSubject);
	if (pRecipient && !pRecipient->GetSyncBlocked() && pSubject)
		SendSpawn(pSubject, pRecipient->GetPlayerID(), false);
}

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

namespace {

template <class T>
BitStream RecordMessage(const T& record)
{
	BitStream bs;
	bs.WriteBytes(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
	return bs;
}

} // namespace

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

void CNetSends::CreateVehicleForPlayer(uint8_t ucPlayerID, const _VEHICLE_DATA& data)
{
	if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID))
		ToPlayer("VehicleSpawn", RecordMessage(data), pPlayer->GetPlayerID(), SEND_ORDERED);
}

_PICKUP_DATA CNetSends::PickupData(const CPickupPool* pPickup, uint8_t ucOwner)
{
	_PICKUP_DATA data;
	data.ucOwner = ucOwner;
	data.uiPickupID = pPickup->GetID();
	data.uiModel = pPickup->GetModel();
	data.vecPos[0] = pPickup->GetX();
	data.vecPos[1] = pPickup->GetY();
	data.vecPos[2] = pPickup->GetZ();
	data.ucSpawned = pPickup->GetSpawned() ? 1 : 0;
	return data;
}

void CNetSends::SpawnPickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID)
{
	SpawnPickupForPlayer(ucPlayerID, uiPickupID, PICKUP_OWNER_GLOBAL);
}

void CNetSends::SpawnPickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID, uint8_t ucOwner)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CPickupPool* pPickup = CPickupPoolManager::Find(uiPickupID);
	if (pPlayer && pPickup)
		ToPlayer("PickupSpawn", RecordMessage(PickupData(pPickup, ucOwner)), pPlayer->GetPlayerID(), SEND_PICKUP);
}

void CNetSends::SpawnPickupForAll(uint32_t uiPickupID, uint8_t ucOwner)
{
	if (CPickupPool* pPickup = CPickupPoolManager::Find(uiPickupID))
		ToAll("PickupSpawn", RecordMessage(PickupData(pPickup, ucOwner)), SEND_PICKUP);
}

void CNetSends::CreatePickupForPlayer(uint8_t ucPlayerID, const _PICKUP_DATA& data)
{
	if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID))
		ToPlayer("PickupSpawn", RecordMessage(data), pPlayer->GetPlayerID(), SEND_PICKUP);
}

void CNetSends::SpawnPickup(CPickupPool* pPickup, uint8_t)
{
	if (!pPickup)
		return;
	BitStream bs = RecordMessage(PickupData(pPickup, pPickup->GetOwner()));
	if (pPickup->GetOwner() == PICKUP_OWNER_GLOBAL)
		ToAll("PickupSpawn", bs, SEND_PICKUP_LOW);
	else if (CPlayerPool* pOwner = CPlayerPoolManager::Find(pPickup->GetOwner()))
		ToPlayer("PickupSpawn", bs, pOwner->GetPlayerID(), SEND_PICKUP_LOW);
}

void CNetSends::SpawnPickup(CPickupPool* pPickup, CPlayerPool* pPlayer)
{
	if (pPickup && pPlayer)
		ToPlayer("PickupSpawn", RecordMessage(PickupData(pPickup, pPickup->GetOwner())), pPlayer->GetPlayerID(),
		         SEND_PICKUP);
}

namespace {

BitStream ByteMessage(uint8_t ucValue)
{
	BitStream bs;
	bs.Write(ucValue);
	return bs;
}

} // namespace

void CNetSends::SetWeather(uint8_t ucWeather)
{
	ToAll("SetWeather", ByteMessage(ucWeather));
}

void CNetSends::SetHour(uint8_t ucHour)
{
	ToAll("SetHour", ByteMessage(ucHour));
}

void CNetSends::SetMinute(uint8_t ucMinute)
{
	ToAll("SetMinute", ByteMessage(ucMinute));
}

void CNetSends::Set(const char* szText)
{
	if (!szText)
		return;
	// The length travels in one byte: a longer text goes as its low 8 bits say.
	uint8_t ucLength = static_cast<uint8_t>(strlen(szText));
	BitStream bs;
	bs.Write(ucLength);
	bs.Write(szText, ucLength);
	ToAll("Set", bs);
}

// ---------------------------------------------------------------- sync relay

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
	netkit::ServerEndpoint* pEndpoint = CNet::GetInterface();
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
