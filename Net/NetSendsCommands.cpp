// The numbered text commands that travel in "Set": the shared formatter, a raw text, the
// record-valued commands from their tables (NetSends.h) and the others one by one.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "NetSends.h"
#include "PlayerPool.h"
#include "Seats.h"
#include "VehiclePool.h"

using netkit::BitStream;

// Formats the text into a buffer of MAX_COMMAND_TEXT characters plus the terminator, so a longer
// result is cut to its first MAX_COMMAND_TEXT characters. It then sends a one-byte length and the
// bytes without a terminator as "Set". A null target sends to every player; otherwise only that
// address gets it.
void CNetSends::SendCommand(const PlayerID* pTarget, const char* szFormat, va_list args)
{
	char szText[MAX_COMMAND_TEXT + 1];
	// vsnprintf returns the length the full text would have had, or a negative value on a
	// formatting error, in which case nothing is sent.
	int iLength = vsnprintf(szText, sizeof(szText), szFormat, args);
	if (iLength < 0)
		return;
	// The length comes from strlen of the stored text, not from iLength, because iLength still
	// counts characters that did not fit. For a result 10 characters longer than the buffer
	// allows, iLength is MAX_COMMAND_TEXT + 10, but only MAX_COMMAND_TEXT bytes are written.
	uint8_t ucLength = static_cast<uint8_t>(strlen(szText));
	BitStream bs;
	bs.Write(ucLength);
	bs.Write(szText, ucLength);
	if (pTarget)
		ToPlayer("Set", bs, *pTarget);
	else
		ToAll("Set", bs);
}

// The va_list is started and ended here and consumed exactly once by SendCommand, which formats it
// a single time.
void CNetSends::CommandToAll(const char* szFormat, ...)
{
	va_list args;
	va_start(args, szFormat);
	SendCommand(nullptr, szFormat, args);
	va_end(args);
}

// A null player sends nothing. The player's address is copied into a local, and SendCommand uses
// it before returning.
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

// Unlike the formatted senders, the text goes out as it is, so a '%' in it reaches clients
// literally. No buffer limit applies, only the one-byte length.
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

// The table's recipients column picks one of these two by token pasting. ALL ignores the record
// and sends to everyone; SELF sends only to the player the record belongs to.
#define NET_COMMAND_ALL(pPlayer, ...) CommandToAll(__VA_ARGS__)
#define NET_COMMAND_SELF(pPlayer, ...) CommandToPlayer(pPlayer, __VA_ARGS__)

// For each table row, defines a method that looks up the player and sends nothing when the id is
// unknown. Both the id and the getter's value are cast to the row's type so they match the
// format's conversions, for example int for %i or double for %f.
#define NET_DEFINE_PLAYER_RECORD_COMMAND(name, format, type, getter, recipients)                             \
	void CNetSends::name(uint8_t ucID)                                                                      \
	{                                                                                                       \
		if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucID))                                          \
			NET_COMMAND_##recipients(pPlayer, format, static_cast<type>(ucID),                              \
			                         static_cast<type>(pPlayer->getter()));                                 \
	}
// Expands one method per row of the player table declared in NetSends.h.
NET_PLAYER_RECORD_COMMANDS(NET_DEFINE_PLAYER_RECORD_COMMAND)
#undef NET_DEFINE_PLAYER_RECORD_COMMAND

#define NET_DEFINE_VEHICLE_RECORD_COMMAND(name, format, getter)                                              \
	void CNetSends::name(uint8_t ucID)                                                                      \
	{                                                                                                       \
		if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucID))                                       \
			CommandToAll(format, static_cast<int>(ucID), static_cast<double>(pVehicle->getter()));          \
	}
NET_VEHICLE_RECORD_COMMANDS(NET_DEFINE_VEHICLE_RECORD_COMMAND)
#undef NET_DEFINE_VEHICLE_RECORD_COMMAND

#define NET_DEFINE_SUBJECT_COMMAND(name, format, table)                                                      \
	void CNetSends::name(uint8_t ucID)                                                                      \
	{                                                                                                       \
		if (table::Find(ucID))                                                                              \
			CommandToAll(format, static_cast<int>(ucID));                                                   \
	}
NET_SUBJECT_COMMANDS(NET_DEFINE_SUBJECT_COMMAND)
#undef NET_DEFINE_SUBJECT_COMMAND

void CNetSends::SetPlayerPos(uint8_t ucPlayerID, uint8_t ucInterior)
{
	// Command 1 carries the id, the record's x, y and z, and the given interior. The floats are
	// widened to double explicitly to match %f in the variadic call.
	if (CPlayerPool* p = CPlayerPoolManager::Find(ucPlayerID))
		CommandToAll("1 %i %f %f %f %i", ucPlayerID, static_cast<double>(p->GetX()), static_cast<double>(p->GetY()),
		             static_cast<double>(p->GetZ()), ucInterior);
}

// The same command 1, sent only to the player it moves.
void CNetSends::SetPlayerPos2(uint8_t ucPlayerID, uint8_t ucInterior)
{
	if (CPlayerPool* p = CPlayerPoolManager::Find(ucPlayerID))
		CommandToPlayer(p, "1 %i %f %f %f %i", ucPlayerID, static_cast<double>(p->GetX()),
		                static_cast<double>(p->GetY()), static_cast<double>(p->GetZ()), ucInterior);
}

// The ammo is cast to int so the argument matches its %i conversion.
void CNetSends::SetPlayerWeapon(uint8_t ucPlayerID, uint8_t ucWeapon, uint32_t uiAmmo)
{
	if (CPlayerPoolManager::Find(ucPlayerID))
		CommandToAll("5 %i %i %i", ucPlayerID, ucWeapon, static_cast<int>(uiAmmo));
}

// Both players must exist. Only the recipient is told to drop its marker for ucPlayerID.
void CNetSends::RemovePlayerLocalMarker(uint8_t ucPlayerID, uint8_t ucRecipientID)
{
	CPlayerPool* pRecipient = CPlayerPoolManager::Find(ucRecipientID);
	if (CPlayerPoolManager::Find(ucPlayerID) && pRecipient)
		CommandToPlayer(pRecipient, "7 %i", ucPlayerID);
}

// Command 11 to every player, only when ucPlayerID exists.
void CNetSends::SetPlayerMarker(uint8_t ucPlayerID, uint8_t ucMarker)
{
	if (CPlayerPoolManager::Find(ucPlayerID))
		CommandToAll("11 %i %i", ucPlayerID, ucMarker);
}

// The same command 11, sent only to the recipient, and only when both ids exist.
void CNetSends::SetPlayerLocalMarker(uint8_t ucPlayerID, uint8_t ucRecipientID, uint8_t ucMarker)
{
	CPlayerPool* pRecipient = CPlayerPoolManager::Find(ucRecipientID);
	if (CPlayerPoolManager::Find(ucPlayerID) && pRecipient)
		CommandToPlayer(pRecipient, "11 %i %i", ucPlayerID, ucMarker);
}

// The text is passed through %s, so its own '%' characters are not interpreted. A long text is cut
// with the rest of the command at MAX_COMMAND_TEXT.
void CNetSends::Announce(CPlayerPool* pPlayer, const char* szText)
{
	if (pPlayer && szText)
		CommandToPlayer(pPlayer, "13 %i %s", pPlayer->GetID(), szText);
}

// The same checks as Announce, but command 14 goes to every player.
void CNetSends::Announce2(CPlayerPool* pPlayer, const char* szText)
{
	if (pPlayer && szText)
		CommandToAll("14 %i %s", pPlayer->GetID(), szText);
}

// The record is updated before the client is told, so the server's value is set even if sending
// fails.
void CNetSends::SetPlayerWantedLevel(CPlayerPool* pPlayer, uint8_t ucLevel)
{
	if (!pPlayer)
		return;
	pPlayer->SetWantedLevel(ucLevel);
	CommandToPlayer(pPlayer, "15 %i %i", pPlayer->GetID(), ucLevel);
}

// There is no lookup here, so any marker number is sent to everyone as given.
void CNetSends::SetMarker(uint8_t ucMarker, float fX, float fY, float fZ)
{
	CommandToAll("16 %i %f %f %f", ucMarker, static_cast<double>(fX), static_cast<double>(fY), static_cast<double>(fZ));
}

// Command 16 with the marker and position, sent only to the player named by ucPlayerID.
void CNetSends::SetMarkerForPlayer(uint8_t ucPlayerID, uint8_t ucMarker, float fX, float fY, float fZ)
{
	if (CPlayerPool* p = CPlayerPoolManager::Find(ucPlayerID))
		CommandToPlayer(p, "16 %i %f %f %f", ucMarker, static_cast<double>(fX), static_cast<double>(fY),
		                static_cast<double>(fZ));
}

// Both bytes are passed on unchanged after the player id.
void CNetSends::SetPlayerDrunkLevel(uint8_t ucPlayerID, uint8_t ucA, uint8_t ucB)
{
	if (CPlayerPool* p = CPlayerPoolManager::Find(ucPlayerID))
		CommandToPlayer(p, "21 %i %i %i", ucPlayerID, ucA, ucB);
}

// The signed value is printed with %i, so negative numbers keep their sign.
void CNetSends::ResetGameSettings(uint8_t ucPlayerID, int32_t iValue)
{
	if (CPlayerPool* p = CPlayerPoolManager::Find(ucPlayerID))
		CommandToPlayer(p, "27 %i %i", ucPlayerID, iValue);
}

// The position is read from the vehicle's record, not passed in.
void CNetSends::SetVehiclePosition(uint8_t ucVehicleID)
{
	if (CVehiclePool* v = CVehiclePoolManager::Find(ucVehicleID))
		CommandToAll("8 %i %f %f %f", ucVehicleID, static_cast<double>(v->GetX()), static_cast<double>(v->GetY()),
		             static_cast<double>(v->GetZ()));
}

// Both the player and the vehicle must exist. Only that player receives the vehicle's position.
void CNetSends::SetVehiclePosition2(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* p = CPlayerPoolManager::Find(ucPlayerID);
	CVehiclePool* v = CVehiclePoolManager::Find(ucVehicleID);
	if (p && v)
		CommandToPlayer(p, "8 %i %f %f %f", ucVehicleID, static_cast<double>(v->GetX()),
		                static_cast<double>(v->GetY()), static_cast<double>(v->GetZ()));
}

// The flag is sent as the digit 1 or 0.
void CNetSends::SetFlatTyres(uint8_t ucVehicleID, bool bFlag)
{
	if (CVehiclePoolManager::Find(ucVehicleID))
		CommandToAll("19 %i %i", ucVehicleID, bFlag ? 1 : 0);
}

// Nothing is sent and false is returned when PutInAsDriver refuses. Only after it succeeds are all
// players told, as command 9.
bool CNetSends::PutPlayerInVehicle(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	if (!PutInAsDriver(ucPlayerID, ucVehicleID))
		return false;
	CommandToAll("9 %i %i", ucPlayerID, ucVehicleID);
	return true;
}

// A locked vehicle is sent as door status 4, an unlocked one as 1.
void CNetSends::SetVehicleDoorStatus(uint8_t ucVehicleID)
{
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID))
		CommandToAll("3 %i %i", ucVehicleID, pVehicle->GetLocked() ? 4 : 1);
}

// The same status, sent only to ucPlayerID, and only when both ids exist.
void CNetSends::SetVehicleDoorStatus(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID);
	if (pPlayer && pVehicle)
		CommandToPlayer(pPlayer, "3 %i %i", ucVehicleID, pVehicle->GetLocked() ? 4 : 1);
}

namespace {

// Command numbers that fill the leading %u of the flag formats.
constexpr unsigned COMMAND_STUNT_BIKE = 29;
constexpr unsigned COMMAND_SHOOT_IN_AIR = 30;

// A player flag command for the player itself.
void PlayerFlag(unsigned uiCommand, CPlayerPool* pPlayer, bool bFlag)
{
	// A null player, for example one Find did not locate, sends nothing.
	if (pPlayer)
		CNetSends::CommandToPlayer(pPlayer, "%u %i %i", uiCommand, pPlayer->GetID(), bFlag ? 1 : 0);
}

// The same for every player, each with its own id.
void PlayerFlagForAll(unsigned uiCommand, bool bFlag)
{
	// Each player receives its own command carrying its own id, not one shared broadcast.
	CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) { PlayerFlag(uiCommand, pPlayer, bFlag); });
}

} // namespace

void CNetSends::SetStuntBike(uint8_t ucPlayerID, bool bFlag)
{
	// An unknown id reaches PlayerFlag as null and sends nothing.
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

// Command numbers for the two vehicle flags.
constexpr unsigned COMMAND_ALARM = 32;
constexpr unsigned COMMAND_LIGHTS = 33;

// A vehicle flag command to every player, read from the record.
void VehicleFlagToAll(unsigned uiCommand, uint8_t ucVehicleID, bool (CVehiclePool::*pfnFlag)() const)
{
	// The flag is read through the member-function pointer from the vehicle's current record.
	// Every value is sent as unsigned to match %u.
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID))
		CNetSends::CommandToAll("%u %u %u", uiCommand, unsigned{ucVehicleID}, (pVehicle->*pfnFlag)() ? 1u : 0u);
}

// The same with a given flag, to one player.
void VehicleFlagToPlayer(unsigned uiCommand, uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag)
{
	// Unlike VehicleFlagToAll, the flag comes from the caller, not from the record. Both ids must
	// exist.
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && CVehiclePoolManager::Find(ucVehicleID))
		CNetSends::CommandToPlayer(pPlayer, "%u %u %u", uiCommand, unsigned{ucVehicleID}, bFlag ? 1u : 0u);
}

} // namespace

void CNetSends::SetVehicleAlarmForAll(uint8_t ucVehicleID)
{
	// Sends the alarm state stored on the vehicle.
	VehicleFlagToAll(COMMAND_ALARM, ucVehicleID, &CVehiclePool::GetAlarm);
}

// Sends the alarm flag given by the caller, to one player only.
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
