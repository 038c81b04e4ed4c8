// Remote console notices of player events (family 92).
#include "PlayerSendPackets.h"

#include <initializer_list>

#include "AmmuPool.h"
#include "PlayerPool.h"
#include "Rcon.h"
#include "SpawnPool.h"

namespace {

bool Exists(uint8_t ucPlayer)
{
	return CPlayerPoolManager::Find(ucPlayer) != nullptr;
}

void IdAndText(uint8_t ucSubID, uint8_t ucPlayer, const char* szText)
{
	netkit::BitStream bs = RconPacket(ID_RCON_PLAYER, ucSubID);
	bs.WriteCompressed(ucPlayer);
	WriteText(bs, szText, RCON_TEXT_SIZE);
	CRcon::Broadcast(bs, RCON_HIGH);
}

// The compressed bytes of a notice whose fields are all one byte.
void Bytes(uint8_t ucSubID, const RconSendClass& sendClass, std::initializer_list<uint8_t> fields)
{
	netkit::BitStream bs = RconPacket(ID_RCON_PLAYER, ucSubID);
	for (uint8_t uc : fields)
		bs.WriteCompressed(uc);
	CRcon::Broadcast(bs, sendClass);
}

void KillNotice(uint8_t ucSubID, uint8_t ucKiller, uint8_t ucKillerTeam, uint8_t ucVictim, uint8_t ucVictimTeam,
                uint8_t ucReason, uint8_t ucBodyPart)
{
	if (!CRcon::GetInterface() || !Exists(ucKiller) || !Exists(ucVictim))
		return;
	Bytes(ucSubID, RCON_MEDIUM, {ucKiller, ucKillerTeam, ucVictim, ucVictimTeam, ucReason, ucBodyPart});
}

netkit::BitStream VehicleNotice(uint8_t ucSubID, uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth)
{
	netkit::BitStream bs = RconPacket(ID_RCON_PLAYER, ucSubID);
	bs.WriteCompressed(ucPlayer);
	bs.WriteCompressed(ucVehicle);
	bs.WriteCompressed(ucModel);
	bs.Write(fHealth);
	return bs;
}

} // namespace

void CPlayerSendPackets::Chat(CPlayerPool* pPlayer, const char* szText)
{
	if (CRcon::GetInterface() && pPlayer)
		IdAndText(0, pPlayer->GetID(), szText);
}

void CPlayerSendPackets::Join(CPlayerPool* pPlayer, const char* szNick, const char* szIP)
{
	if (!CRcon::GetInterface() || !pPlayer)
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_PLAYER, 1);
	bs.WriteCompressed(pPlayer->GetID());
	WriteText(bs, szNick, RCON_NICK_SIZE);
	WriteText(bs, szIP, RCON_IP_SIZE);
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CPlayerSendPackets::Part(CPlayerPool* pPlayer, uint8_t ucReason)
{
	if (CRcon::GetInterface() && pPlayer)
		Bytes(2, RCON_HIGH, {pPlayer->GetID(), ucReason});
}

void CPlayerSendPackets::Action(uint8_t ucPlayer, const char* szText)
{
	if (CRcon::GetInterface() && Exists(ucPlayer))
		IdAndText(3, ucPlayer, szText);
}

void CPlayerSendPackets::PM(uint8_t ucFailed, uint8_t ucFrom, uint8_t ucTo, const char* szText)
{
	if (!CRcon::GetInterface() || !Exists(ucFrom) || (ucFailed == 0 && !Exists(ucTo)))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_PLAYER, 4);
	bs.WriteCompressed(ucFailed);
	bs.WriteCompressed(ucFrom);
	bs.WriteCompressed(ucTo);
	WriteText(bs, szText, RCON_TEXT_SIZE);
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CPlayerSendPackets::TeamChat(uint8_t ucPlayer, uint8_t ucTeam, const char* szText)
{
	if (!CRcon::GetInterface() || !Exists(ucPlayer))
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_PLAYER, 5);
	bs.WriteCompressed(ucPlayer);
	bs.WriteCompressed(ucTeam);
	WriteText(bs, szText, RCON_TEXT_SIZE);
	CRcon::Broadcast(bs, RCON_HIGH);
}

void CPlayerSendPackets::Spawn(CPlayerPool* pPlayer, uint8_t ucSkin, uint8_t ucTeam)
{
	if (CRcon::GetInterface() && pPlayer)
		Bytes(6, RCON_MEDIUM, {pPlayer->GetID(), ucSkin, ucTeam});
}

void CPlayerSendPackets::EnterVehicle(uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth,
                                      uint8_t ucPassenger)
{
	if (!CRcon::GetInterface() || !Exists(ucPlayer))
		return;
	netkit::BitStream bs = VehicleNotice(7, ucPlayer, ucVehicle, ucModel, fHealth);
	bs.WriteCompressed(ucPassenger);
	CRcon::Broadcast(bs, RCON_MEDIUM);
}

void CPlayerSendPackets::ExitVehicle(uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth)
{
	if (CRcon::GetInterface() && Exists(ucPlayer))
		CRcon::Broadcast(VehicleNotice(8, ucPlayer, ucVehicle, ucModel, fHealth), RCON_MEDIUM);
}

void CPlayerSendPackets::Kill(uint8_t ucKiller, uint8_t ucKillerTeam, uint8_t ucVictim, uint8_t ucVictimTeam,
                              uint8_t ucReason, uint8_t ucBodyPart)
{
	KillNotice(9, ucKiller, ucKillerTeam, ucVictim, ucVictimTeam, ucReason, ucBodyPart);
}

void CPlayerSendPackets::TeamKill(uint8_t ucKiller, uint8_t ucKillerTeam, uint8_t ucVictim, uint8_t ucVictimTeam,
                                  uint8_t ucReason, uint8_t ucBodyPart)
{
	KillNotice(10, ucKiller, ucKillerTeam, ucVictim, ucVictimTeam, ucReason, ucBodyPart);
}

void CPlayerSendPackets::Death(uint8_t ucPlayer, uint8_t ucReason)
{
	if (CRcon::GetInterface() && Exists(ucPlayer))
		Bytes(11, RCON_MEDIUM, {ucPlayer, ucReason});
}

void CPlayerSendPackets::Command(uint8_t ucPlayer, const char* szText)
{
	if (CRcon::GetInterface() && Exists(ucPlayer))
		IdAndText(12, ucPlayer, szText);
}

void CPlayerSendPackets::DoAnim(uint8_t ucPlayer, uint8_t ucAnim)
{
	if (CRcon::GetInterface() && Exists(ucPlayer))
		Bytes(13, RCON_MEDIUM, {ucPlayer, ucAnim});
}

void CPlayerSendPackets::FootSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& sync)
{
	if (!CRcon::GetInterface() || !pPlayer)
		return;
	netkit::BitStream bs = RconPacket(ID_RCON_PLAYER, 14);
	bs.WriteCompressed(pPlayer->GetID());
	bs.WriteVector(sync.vecPos[0], sync.vecPos[1], sync.vecPos[2]);
	bs.Write(static_cast<float>(sync.fRotation));
	bs.WriteCompressed(static_cast<uint8_t>(sync.byteHealth));
	bs.WriteCompressed(static_cast<uint8_t>(sync.byteArmour));
	bs.WriteCompressed(static_cast<uint8_t>(sync.byteCurrentWeapon));
	bs.Write(pPlayer->GetPing());
	CRcon::Broadcast(bs, RCON_SYNC);
}

void CPlayerSendPackets::RequestAmmuWeapon(uint8_t ucPlayer, uint8_t ucShop, uint8_t ucSlot)
{
	if (CRcon::GetInterface() && Exists(ucPlayer) && CAmmuPoolManager::Find(ucShop))
		Bytes(34, RCON_MEDIUM, {ucPlayer, ucShop, ucSlot});
}

void CPlayerSendPackets::RequestAmmunation(uint8_t ucPlayer, uint8_t ucShop)
{
	if (CRcon::GetInterface() && Exists(ucPlayer) && CAmmuPoolManager::Find(ucShop))
		Bytes(35, RCON_MEDIUM, {ucPlayer, ucShop});
}

void CPlayerSendPackets::RequestClass(uint8_t ucPlayer, uint8_t ucClassID, uint8_t ucTeam, uint8_t ucSkin)
{
	if (CRcon::GetInterface() && Exists(ucPlayer) && CSpawnPoolManager::Find(ucClassID))
		Bytes(36, RCON_MEDIUM, {ucPlayer, ucClassID, ucTeam, ucSkin});
}

void CPlayerSendPackets::StartSpectating(uint8_t ucPlayer)
{
	if (CRcon::GetInterface() && Exists(ucPlayer))
		Bytes(37, RCON_LOW, {ucPlayer});
}

void CPlayerSendPackets::StopSpectating(uint8_t ucPlayer)
{
	if (CRcon::GetInterface() && Exists(ucPlayer))
		Bytes(38, RCON_LOW, {ucPlayer});
}
