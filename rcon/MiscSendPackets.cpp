// Remote console notices of family 90: join answers, the five lists, chat echoes and
// script commands.
#include "MiscSendPackets.h"

#include <cstring>

#include "AmmuPool.h"
#include "ConfigLoader.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "Rcon.h"
#include "RconPool.h"
#include "SendPackets.h"
#include "SpawnPool.h"
#include "VehiclePool.h"

namespace {

bool UserExists(uint8_t ucUser)
{
	// The interface is checked first, so the pool is searched only while a console runs. 255 gets
	// no exception here, unlike in AdminChat.
	return CRcon::GetInterface() && CRconPoolManager::Find(ucUser);
}

template <RconNotice N>
void UserPlayerText(uint8_t ucUser, uint8_t ucPlayer, const char* szText)
{
	// Both the console user and the player must exist, or nothing is sent.
	if (UserExists(ucUser) && CPlayerPoolManager::Find(ucPlayer))
		SendRconNotice<N>(ucUser, ucPlayer, szText);
}

} // namespace

void CMiscSendPackets::VersionReject(uint8_t ucUser, uint32_t uiReason)
{
	// The user is only checked; the notice itself carries just the reason.
	if (UserExists(ucUser))
		SendRconNotice<RconNotice::VersionReject>(uiReason);
}

void CMiscSendPackets::ServerData(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	// Whether there is a join password, never the password: it would travel in the clear.
	const char* szPassword = strcmp(CConfigLoader::GetPassword(), "none") == 0 ? "none" : "set";
	// Reordering these arguments reorders the notice's fields, so the order must match whatever
	// reads ServerData.
	SendRconNotice<RconNotice::ServerData>(
	    CConfigLoader::GetWeatherRate(), CConfigLoader::GetTimeRate(), CConfigLoader::GetWeather(),
	    CConfigLoader::GetHour(), CConfigLoader::GetMinute(), CConfigLoader::GetMaxPlayers(),
	    CConfigLoader::GetDeathmatchScoreB(), CConfigLoader::GetDrivebyEnabled(), szPassword,
	    CConfigLoader::GetServerName(), CConfigLoader::GetGamemodeName(), CConfigLoader::GetGravity(),
	    CConfigLoader::GetGameSpeed(), CConfigLoader::GetWaterLevel(), CConfigLoader::GetStuntBike(),
	    CConfigLoader::GetShootInAir());
}

void CMiscSendPackets::RconList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	CRconNoticeWriter notice(RconNotice::RconList);
	// The count comes first, so a reader knows how many entries follow.
	notice.Put(CRconPoolManager::Count());
	CRconPoolManager::ForEach(
	    [&](CRconPool* pUser) { notice.Put(pUser->GetID(), pUser->GetNick(), pUser->GetIP()); });
	notice.Send();
}

void CMiscSendPackets::PlayerList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	CRconNoticeWriter notice(RconNotice::PlayerList);
	notice.Put(CPlayerPoolManager::Count());
	CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) {
		// Each entry's fields are written in this fixed order, followed by the team and skin
		// below.
		notice.Put(pPlayer->GetID(), pPlayer->GetNick(), pPlayer->GetIP(),
		           RconVector{pPlayer->GetX(), pPlayer->GetY(), pPlayer->GetZ()}, pPlayer->GetRotation(),
		           pPlayer->GetHealth(), pPlayer->GetArmour(), pPlayer->GetWeapon(), pPlayer->GetCash(),
		           pPlayer->GetFrozen(), pPlayer->GetMuted(), pPlayer->GetWeaponSyncBlocked(), pPlayer->GetScore(),
		           pPlayer->GetSpawned(), pPlayer->GetClassID());
		// Always both, so a reader never needs the spawn classes to find the next entry.
		const CSpawnPool* pClass = CSpawnPoolManager::Find(pPlayer->GetClassID());
		// A class id with no spawn class yields team 255 and skin 0 as placeholders.
		notice.Put(pClass ? pClass->GetTeam() : static_cast<uint8_t>(255),
		           pClass ? pClass->GetSkin() : static_cast<uint8_t>(0));
	});
	notice.Send();
}

void CMiscSendPackets::VehicleList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	CRconNoticeWriter notice(RconNotice::VehicleList);
	notice.Put(CVehiclePoolManager::Count());
	CVehiclePoolManager::ForEach([&](CVehiclePool* pVehicle) {
		// One entry per vehicle holds its id, model, position, health and lock state, matching the
		// count written just before.
		notice.Put(pVehicle->GetID(), pVehicle->GetModel(),
		           RconVector{pVehicle->GetX(), pVehicle->GetY(), pVehicle->GetZ()}, pVehicle->GetHealth(),
		           pVehicle->GetLocked());
	});
	notice.Send();
}

void CMiscSendPackets::PickupList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	CRconNoticeWriter notice(RconNotice::PickupList);
	notice.Put(CPickupPoolManager::Count());
	CPickupPoolManager::ForEach([&](CPickupPool* pPickup) {
		// Pickups send their id, model and position only.
		notice.Put(pPickup->GetID(), pPickup->GetModel(),
		           RconVector{pPickup->GetX(), pPickup->GetY(), pPickup->GetZ()});
	});
	notice.Send();
}

void CMiscSendPackets::AmmuList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	CRconNoticeWriter notice(RconNotice::AmmuList);
	notice.Put(CAmmuPoolManager::Count());
	CAmmuPoolManager::ForEach([&](CAmmuPool* pShop) {
		notice.Put(pShop->GetID());
		// Slots go in three passes: all weapons, then all costs, then all enabled flags, rather
		// than slot by slot. With N slots, an entry is the id followed by 3N values.
		for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot)
			notice.Put(pShop->GetWeapon(slot));
		for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot)
			notice.Put(pShop->GetWeaponCost(slot));
		for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot)
			notice.Put(pShop->GetWeaponEnabled(slot));
	});
	notice.Send();
}

void CMiscSendPackets::AdminChat(uint8_t ucUser, const char* szText)
{
	// 255, the server itself, is accepted here as in UserOrServer, so chat from the server is
	// echoed too.
	if (CRcon::GetInterface() && (ucUser == 255 || CRconPoolManager::Find(ucUser)))
		SendRconNotice<RconNotice::AdminChat>(ucUser, szText);
}

void CMiscSendPackets::AdminPM(uint8_t ucUser, uint8_t ucPlayer, const char* szText)
{
	// AdminPM shares UserPlayerText with Announce; only the notice type differs.
	UserPlayerText<RconNotice::AdminPM>(ucUser, ucPlayer, szText);
}

void CMiscSendPackets::Announce(uint8_t ucUser, uint8_t ucPlayer, const char* szText)
{
	UserPlayerText<RconNotice::Announce>(ucUser, ucPlayer, szText);
}

void CMiscSendPackets::AnnounceAll(uint8_t ucUser, const char* szText)
{
	// Unlike in AdminChat, a 255 sender passes only if the pool finds a user with that id.
	if (UserExists(ucUser))
		SendRconNotice<RconNotice::AnnounceAll>(ucUser, szText);
}

void CMiscSendPackets::RconCommand(const char* szCommand, const char* szText)
{
	// There is no user check here: the command notice goes out whenever a console interface
	// exists.
	if (CRcon::GetInterface())
		SendRconNotice<RconNotice::RconCommand>(szCommand, szText);
}
