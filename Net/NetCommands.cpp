// The numbered text commands that travel in "Set": the shared formatter and the
// commands of the join (door locks 3, stunt bike 29, shoot in air 30, alarm 32,
// lights 33).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "NetSends.h"
#include "PlayerPool.h"
#include "VehiclePool.h"

using netkit::BitStream;

void CNetSends::SendCommand(const PlayerID* pTarget, const char* szFormat, va_list args)
{
	char szText[MAX_COMMAND_TEXT + 1];
	int iLength = vsnprintf(szText, sizeof(szText), szFormat, args);
	if (iLength < 0)
		return;
	uint8_t ucLength = static_cast<uint8_t>(strlen(szText));
	BitStream bs;
	bs.Write(ucLength);
	bs.Write(szText, ucLength);
	if (pTarget)
		ToPlayer("Set", bs, *pTarget);
	else
		ToAll("Set", bs);
}

void CNetSends::CommandToAll(const char* szFormat, ...)
{
	va_list args;
	va_start(args, szFormat);
	SendCommand(nullptr, szFormat, args);
	va_end(args);
}

void CNetSends::CommandToPlayer(const CPlayerPool* pPlayer, const char* szFormat, ...)
{
	if (!pPlayer)
		return;
	PlayerID target = pPlayer->GetPlayerID();
	va_list args;
	va_start(args, szFormat);
	SendCommand(&target, szFormat, args);
	va_end(args);
}

void CNetSends::SetVehicleDoorStatus(uint8_t ucVehicleID)
{
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID))
		CommandToAll("3 %i %i", ucVehicleID, pVehicle->GetLocked() ? 4 : 1);
}

void CNetSends::SetVehicleDoorStatus(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID);
	if (pPlayer && pVehicle)
		CommandToPlayer(pPlayer, "3 %i %i", ucVehicleID, pVehicle->GetLocked() ? 4 : 1);
}

void CNetSends::SetStuntBike(uint8_t ucPlayerID, bool bFlag)
{
	if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID))
		CommandToPlayer(pPlayer, "29 %i %i", ucPlayerID, bFlag ? 1 : 0);
}

void CNetSends::SetStuntBikeForAll(bool bFlag)
{
	CPlayerPoolManager::ForEach(
		[&](CPlayerPool* pPlayer) { CommandToPlayer(pPlayer, "29 %i %i", pPlayer->GetID(), bFlag ? 1 : 0); });
}

void CNetSends::SetShootInAir(uint8_t ucPlayerID, bool bFlag)
{
	if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID))
		CommandToPlayer(pPlayer, "30 %i %i", ucPlayerID, bFlag ? 1 : 0);
}

void CNetSends::SetShootInAirForAll(bool bFlag)
{
	CPlayerPoolManager::ForEach(
		[&](CPlayerPool* pPlayer) { CommandToPlayer(pPlayer, "30 %i %i", pPlayer->GetID(), bFlag ? 1 : 0); });
}

void CNetSends::SetVehicleAlarmForAll(uint8_t ucVehicleID)
{
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID))
		CommandToAll("32 %u %u", ucVehicleID, pVehicle->GetAlarm() ? 1u : 0u);
}

void CNetSends::SetVehicleAlarm(uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CVehiclePoolManager::Find(ucVehicleID))
		CommandToPlayer(pPlayer, "32 %u %u", ucVehicleID, bFlag ? 1u : 0u);
}

void CNetSends::SetVehicleLightsForAll(uint8_t ucVehicleID)
{
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID))
		CommandToAll("33 %u %u", ucVehicleID, pVehicle->GetLights() ? 1u : 0u);
}

void CNetSends::SetVehicleLights(uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CVehiclePoolManager::Find(ucVehicleID))
		CommandToPlayer(pPlayer, "33 %u %u", ucVehicleID, bFlag ? 1u : 0u);
}
