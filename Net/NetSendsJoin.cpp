// The join senders: a refused connection, the game's start values, the arrivals and
// departures of players, and their spawns.
#include "NetSends.h"

#include <cstring>

#include "AmmuPool.h"
#include "ConfigLoader.h"
#include "PlayerPool.h"
#include "SpawnPool.h"

using netkit::BitStream;

// Needs no player record, only an address, so it can answer a connection that has no player. The
// payload is a single reason byte.
void CNetSends::ConnectionRejected(const PlayerID& target, uint8_t ucReason)
{
	BitStream bs;
	bs.Write(ucReason);
	ToPlayer("ConnectionRejected", bs, target);
}

// The stream order must stay as written: three vectors as x, y, z each, then four world bounds
// (indices 0 to 3), the spawn class count as int32, the friendly-fire byte, the radar value, the
// player's own id and the shop count. Three zero bytes close it, and it is sent ordered.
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

namespace {

// Writes the id, a 32-bit nick length and the nick's bytes without a terminator. pPlayer must not
// be null.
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

// Every player except the one who joined hears of the arrival.
void CNetSends::PlayerJoin(CPlayerPool* pPlayer)
{
	if (pPlayer)
		ToAllBut("ServerJoin", ServerJoinMessage(pPlayer), pPlayer->GetPlayerID(), SEND_ORDERED);
}

// Announces pPlayer to a single address, so the player named is not the receiver.
void CNetSends::PlayerJoinForAddress(CPlayerPool* pPlayer, const PlayerID& target)
{
	if (pPlayer)
		ToPlayer("ServerJoin", ServerJoinMessage(pPlayer), target, SEND_ORDERED);
}

// There is no record lookup, so the part can be announced after the record is gone.
void CNetSends::PlayerPart(uint8_t ucPlayerID, uint8_t ucReason)
{
	BitStream bs;
	bs.Write(ucPlayerID);
	bs.Write(ucReason);
	ToAll("ServerQuit", bs);
}

// pSubject must not be null. Nothing is sent when its class id matches no spawn class. When
// bAllBut is true, every player except target gets the spawn; otherwise only target does. The
// three weapon slots go as weapon, ammo pairs.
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

// The player's own address is the one excluded, so the world but not the player sees the spawn.
void CNetSends::SpawnForWorld(CPlayerPool* pPlayer)
{
	if (pPlayer && !pPlayer->GetSyncBlocked())
		SendSpawn(pPlayer, pPlayer->GetPlayerID(), true);
}

// Both players must exist, and the recipient must not have its sync blocked.
void CNetSends::SpawnForPlayer(uint8_t ucRecipient, uint8_t ucSubject)
{
	CPlayerPool* pRecipient = CPlayerPoolManager::Find(ucRecipient);
	CPlayerPool* pSubject = CPlayerPoolManager::Find(ucSubject);
	if (pRecipient && !pRecipient->GetSyncBlocked() && pSubject)
		SendSpawn(pSubject, pRecipient->GetPlayerID(), false);
}
