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

// Formats into a 256-byte buffer, so vsnprintf cuts longer output to 255 characters and strlen
// always fits the one-byte length. A negative result (an encoding error) sends nothing. On the
// wire the length byte comes first, then the bytes with no terminator. The message goes to pTarget
// alone, or to every player when pTarget is null.
void CNetSends::SendCommand(const PlayerID* pTarget, const char* szFormat, va_list args)
{
	char szText[MAX_COMMAND_TEXT + 1];
	int iLength = vsnprintf(szText, sizeof(szText), szFormat, args);
	if (iLength < 0)
		return;
	// Uses strlen rather than iLength, because iLength is the untruncated length: a 300-character
	// result gives iLength 300, while the buffer holds only 255 characters.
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
	// The id is copied to a local so that SendCommand gets a pointer that stays valid for the
	// whole send; a null player has already returned with nothing sent.
	PlayerID target = pPlayer->GetPlayerID();
	va_list args;
	va_start(args, szFormat);
	SendCommand(&target, szFormat, args);
	va_end(args);
}

void CNetSends::SetVehicleDoorStatus(uint8_t ucVehicleID)
{
	// Reads the lock from the record on each call. Vehicle 7 locked gives "3 7 4" and unlocked
	// gives "3 7 1"; an unknown id sends nothing.
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID))
		CommandToAll("3 %i %i", ucVehicleID, pVehicle->GetLocked() ? 4 : 1);
}

void CNetSends::SetVehicleDoorStatus(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID);
	// Sends the same text to one player, and only when both the player and the vehicle exist.
	if (pPlayer && pVehicle)
		CommandToPlayer(pPlayer, "3 %i %i", ucVehicleID, pVehicle->GetLocked() ? 4 : 1);
}

namespace {

constexpr unsigned COMMAND_STUNT_BIKE = 29;
constexpr unsigned COMMAND_SHOOT_IN_AIR = 30;

// A player flag command for the player itself.
void PlayerFlag(unsigned uiCommand, CPlayerPool* pPlayer, bool bFlag)
{
	// For example, stunt bike on for player 5 sends "29 5 1" to player 5 only.
	if (pPlayer)
		CNetSends::CommandToPlayer(pPlayer, "%u %i %i", uiCommand, pPlayer->GetID(), bFlag ? 1 : 0);
}

// The same for every player, each with its own id.
void PlayerFlagForAll(unsigned uiCommand, bool bFlag)
{
	// This is not a single broadcast: each player gets a command naming its own id, so N players
	// means N separate sends.
	CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) { PlayerFlag(uiCommand, pPlayer, bFlag); });
}

} // namespace

void CNetSends::SetStuntBike(uint8_t ucPlayerID, bool bFlag)
{
	PlayerFlag(COMMAND_STUNT_BIKE, CPlayerPoolManager::Find(ucPlayerID), bFlag);
}

void CNetSends::SetStuntBikeForAll(bool bFlag)
{
	PlayerFlagForAll(COMMAND_STUNT_BIKE, bFlag);
}

void CNetSends::SetShootInAir(uint8_t ucPlayerID, bool bFlag)
{
	PlayerFlag(COMMAND_SHOOT_IN_AIR, CPlayerPoolManager::Find(ucPlayerID), bFlag);
}

void CNetSends::SetShootInAirForAll(bool bFlag)
{
	PlayerFlagForAll(COMMAND_SHOOT_IN_AIR, bFlag);
}

namespace {

constexpr unsigned COMMAND_ALARM = 32;
constexpr unsigned COMMAND_LIGHTS = 33;

// A vehicle flag command to every player, read from the record.
void VehicleFlagToAll(unsigned uiCommand, uint8_t ucVehicleID, bool (CVehiclePool::*pfnFlag)() const)
{
	// The flag comes from the record through the getter pointer, so an alarm set on vehicle 12
	// sends "32 12 1". unsigned{} widens the id to match the %u conversions.
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID))
		CNetSends::CommandToAll("%u %u %u", uiCommand, unsigned{ucVehicleID}, (pVehicle->*pfnFlag)() ? 1u : 0u);
}

// The same with a given flag, to one player.
void VehicleFlagToPlayer(unsigned uiCommand, uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	// Here the caller supplies the flag. The vehicle record only has to exist and is not read, so
	// one player can be shown a state other than the stored one.
	if (pPlayer && CVehiclePoolManager::Find(ucVehicleID))
		CNetSends::CommandToPlayer(pPlayer, "%u %u %u", uiCommand, unsigned{ucVehicleID}, bFlag ? 1u : 0u);
}

} // namespace

void CNetSends::SetVehicleAlarmForAll(uint8_t ucVehicleID)
{
	VehicleFlagToAll(COMMAND_ALARM, ucVehicleID, &CVehiclePool::GetAlarm);
}

void CNetSends::SetVehicleAlarm(uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag)
{
	VehicleFlagToPlayer(COMMAND_ALARM, ucPlayerID, ucVehicleID, bFlag);
}

void CNetSends::SetVehicleLightsForAll(uint8_t ucVehicleID)
{
	VehicleFlagToAll(COMMAND_LIGHTS, ucVehicleID, &CVehiclePool::GetLights);
}

void CNetSends::SetVehicleLights(uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag)
{
	VehicleFlagToPlayer(COMMAND_LIGHTS, ucPlayerID, ucVehicleID, bFlag);
}
