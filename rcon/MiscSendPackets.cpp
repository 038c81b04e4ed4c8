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
#include "SpawnPool.h"
#include "VehiclePool.h"

namespace {

bool UserExists(uint8_t ucUser)
{
	return CRcon::GetInterface() && CRconPoolManager::Find(ucUser);
}

void UserPlayerText(uint8_t ucSubID, uint8_t ucUser, uint8_t ucPlayer, const char* szText)
{
	if (!UserExists(ucUser) || !CPlayerPoolManager::Find(ucPlayer))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, ucSubID);
	bs.WriteCompressed(ucUser);
	bs.WriteCompressed(ucPlayer);
	WriteText(bs, szText, RCON_TEXT_SIZE);
	CRcon::Broadcast(bs, RCON_HIGH);
}

void UserText(uint8_t ucSubID, uint8_t ucUser, const char* szText)
{
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, ucSubID);
	bs.WriteCompressed(ucUser);
	WriteText(bs, szText, RCON_TEXT_SIZE);
	CRcon::Broadcast(bs, RCON_HIGH);
}

} // namespace

void CMiscSendPackets::VersionReject(uint8_t ucUser, uint32_t uiReason)
{
	if (!UserExists(ucUser))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, 2);
	bs.WriteCompressed(uiReason);
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CMiscSendPackets::ServerData(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, 15);
	bs.WriteCompressed(CConfigLoader::GetWeatherRate());
	bs.WriteCompressed(CConfigLoader::GetTimeRate());
	bs.WriteCompressed(CConfigLoader::GetWeather());
	bs.WriteCompressed(CConfigLoader::GetHour());
	bs.WriteCompressed(CConfigLoader::GetMinute());
	bs.WriteCompressed(CConfigLoader::GetMaxPlayers());
	bs.Write(CConfigLoader::GetDeathmatchScoreB());
	bs.Write(CConfigLoader::GetDrivebyEnabled());
	// Whether there is a join password, never the password: it would travel in the clear.
	WriteText(bs, strcmp(CConfigLoader::GetPassword(), "none") == 0 ? "none" : "set", RCON_PASSWORD_SIZE);
	WriteText(bs, CConfigLoader::GetServerName(), RCON_NAME_SIZE);
	WriteText(bs, CConfigLoader::GetGamemodeName(), RCON_GAMEMODE_SIZE);
	bs.Write(CConfigLoader::GetGravity());
	bs.Write(CConfigLoader::GetGameSpeed());
	bs.Write(CConfigLoader::GetWaterLevel());
	bs.Write(CConfigLoader::GetStuntBike());
	bs.Write(CConfigLoader::GetShootInAir());
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CMiscSendPackets::RconList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, 5);
	bs.WriteCompressed(CRconPoolManager::Count());
	CRconPoolManager::ForEach([&](CRconPool* pUser) {
		bs.WriteCompressed(pUser->GetID());
		WriteText(bs, pUser->GetNick(), RCON_NICK_SIZE);
		WriteText(bs, pUser->GetIP(), RCON_IP_SIZE);
	});
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CMiscSendPackets::PlayerList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, 6);
	bs.WriteCompressed(CPlayerPoolManager::Count());
	CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) {
		bs.WriteCompressed(pPlayer->GetID());
		WriteText(bs, pPlayer->GetNick(), RCON_NICK_SIZE);
		WriteText(bs, pPlayer->GetIP(), RCON_IP_SIZE);
		bs.WriteVector(pPlayer->GetX(), pPlayer->GetY(), pPlayer->GetZ());
		bs.Write(pPlayer->GetRotation());
		bs.WriteCompressed(pPlayer->GetHealth());
		bs.WriteCompressed(pPlayer->GetArmour());
		bs.WriteCompressed(pPlayer->GetWeapon());
		bs.WriteCompressed(pPlayer->GetCash());
		bs.Write(pPlayer->GetFrozen());
		bs.Write(pPlayer->GetMuted());
		bs.Write(pPlayer->GetWeaponSyncBlocked());
		bs.WriteCompressed(pPlayer->GetScore());
		bs.Write(pPlayer->GetSpawned());
		bs.WriteCompressed(pPlayer->GetClassID());
		// Always both, so a reader never needs the spawn classes to find the next entry.
		const CSpawnPool* pClass = CSpawnPoolManager::Find(pPlayer->GetClassID());
		bs.WriteCompressed(pClass ? pClass->GetTeam() : static_cast<uint8_t>(255));
		bs.WriteCompressed(pClass ? pClass->GetSkin() : static_cast<uint8_t>(0));
	});
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CMiscSendPackets::VehicleList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, 7);
	bs.WriteCompressed(CVehiclePoolManager::Count());
	CVehiclePoolManager::ForEach([&](CVehiclePool* pVehicle) {
		bs.WriteCompressed(pVehicle->GetID());
		bs.WriteCompressed(pVehicle->GetModel());
		bs.WriteVector(pVehicle->GetX(), pVehicle->GetY(), pVehicle->GetZ());
		bs.Write(pVehicle->GetHealth());
		bs.Write(pVehicle->GetLocked());
	});
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CMiscSendPackets::PickupList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, 8);
	bs.Write(CPickupPoolManager::Count());
	CPickupPoolManager::ForEach([&](CPickupPool* pPickup) {
		bs.Write(pPickup->GetID());
		bs.Write(pPickup->GetModel());
		bs.WriteVector(pPickup->GetX(), pPickup->GetY(), pPickup->GetZ());
	});
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CMiscSendPackets::AmmuList(uint8_t ucUser)
{
	if (!UserExists(ucUser))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, 9);
	bs.WriteCompressed(CAmmuPoolManager::Count());
	CAmmuPoolManager::ForEach([&](CAmmuPool* pShop) {
		bs.WriteCompressed(pShop->GetID());
		for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot)
			bs.WriteCompressed(pShop->GetWeapon(slot));
		for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot)
			bs.WriteCompressed(pShop->GetWeaponCost(slot));
		for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot)
			bs.Write(pShop->GetWeaponEnabled(slot));
	});
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CMiscSendPackets::AdminChat(uint8_t ucUser, const char* szText)
{
	if (CRcon::GetInterface() && (ucUser == 255 || CRconPoolManager::Find(ucUser)))
		UserText(10, ucUser, szText);
}

void CMiscSendPackets::AdminPM(uint8_t ucUser, uint8_t ucPlayer, const char* szText)
{
	UserPlayerText(11, ucUser, ucPlayer, szText);
}

void CMiscSendPackets::Announce(uint8_t ucUser, uint8_t ucPlayer, const char* szText)
{
	UserPlayerText(12, ucUser, ucPlayer, szText);
}

void CMiscSendPackets::AnnounceAll(uint8_t ucUser, const char* szText)
{
	if (UserExists(ucUser))
		UserText(13, ucUser, szText);
}

void CMiscSendPackets::RconCommand(const char* szCommand, const char* szText)
{
	if (!CRcon::GetInterface())
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_MISC, 30);
	WriteText(bs, szCommand, RCON_NAME_SIZE);
	WriteText(bs, szText, RCON_TEXT_SIZE);
	CRcon::Broadcast(bs, RCON_HIGH);
}
