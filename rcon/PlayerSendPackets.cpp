// Remote console notices of player events (family 92).
#include "PlayerSendPackets.h"

#include "AmmuPool.h"
#include "PlayerPool.h"
#include "Rcon.h"
#include "SendPackets.h"
#include "SpawnPool.h"

namespace {

bool Exists(uint8_t ucPlayer)
{
	// Checks existence only in the player pool.
	return CPlayerPoolManager::Find(ucPlayer) != nullptr;
}

// A notice about a player who must exist, with the player's id first.
template <RconNotice N, class... Values>
void ForPlayer(uint8_t ucPlayer, const Values&... values)
{
	// Sends only while the console is on and the id is found; the player id goes first, then the
	// values in order.
	if (CRcon::GetInterface() && Exists(ucPlayer))
		SendRconNotice<N>(ucPlayer, values...);
}

// A notice about a record the caller holds.
template <RconNotice N, class... Values>
void ForRecord(CPlayerPool* pPlayer, const Values&... values)
{
	// Trusts the caller's record without a pool lookup; only null is refused.
	if (CRcon::GetInterface() && pPlayer)
		SendRconNotice<N>(pPlayer->GetID(), values...);
}

template <RconNotice N>
void KillNotice(uint8_t ucKiller, uint8_t ucKillerTeam, uint8_t ucVictim, uint8_t ucVictimTeam, uint8_t ucReason,
                uint8_t ucBodyPart)
{
	// Both killer and victim must be in the pool; the team, reason and body-part bytes are passed
	// unchecked.
	if (CRcon::GetInterface() && Exists(ucKiller) && Exists(ucVictim))
		SendRconNotice<N>(ucKiller, ucKillerTeam, ucVictim, ucVictimTeam, ucReason, ucBodyPart);
}

} // namespace

void CPlayerSendPackets::Chat(CPlayerPool* pPlayer, const char* szText)
{
	ForRecord<RconNotice::Chat>(pPlayer, szText);
}

void CPlayerSendPackets::Join(CPlayerPool* pPlayer, const char* szNick, const char* szIP)
{
	ForRecord<RconNotice::Join>(pPlayer, szNick, szIP);
}

void CPlayerSendPackets::Part(CPlayerPool* pPlayer, uint8_t ucReason)
{
	ForRecord<RconNotice::Part>(pPlayer, ucReason);
}

void CPlayerSendPackets::Action(uint8_t ucPlayer, const char* szText)
{
	ForPlayer<RconNotice::Action>(ucPlayer, szText);
}

void CPlayerSendPackets::PM(uint8_t ucFailed, uint8_t ucFrom, uint8_t ucTo, const char* szText)
{
	// The sender must always exist, but the recipient is checked only when ucFailed is 0. For
	// example, ucFailed 1 with an unknown ucTo is still sent.
	if (CRcon::GetInterface() && Exists(ucFrom) && (ucFailed != 0 || Exists(ucTo)))
		SendRconNotice<RconNotice::PM>(ucFailed, ucFrom, ucTo, szText);
}

void CPlayerSendPackets::TeamChat(uint8_t ucPlayer, uint8_t ucTeam, const char* szText)
{
	ForPlayer<RconNotice::TeamChat>(ucPlayer, ucTeam, szText);
}

void CPlayerSendPackets::Spawn(CPlayerPool* pPlayer, uint8_t ucSkin, uint8_t ucTeam)
{
	ForRecord<RconNotice::Spawn>(pPlayer, ucSkin, ucTeam);
}

void CPlayerSendPackets::EnterVehicle(uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth,
                                      uint8_t ucPassenger)
{
	ForPlayer<RconNotice::EnterVehicle>(ucPlayer, ucVehicle, ucModel, fHealth, ucPassenger);
}

void CPlayerSendPackets::ExitVehicle(uint8_t ucPlayer, uint8_t ucVehicle, uint8_t ucModel, float fHealth)
{
	ForPlayer<RconNotice::ExitVehicle>(ucPlayer, ucVehicle, ucModel, fHealth);
}

void CPlayerSendPackets::Kill(uint8_t ucKiller, uint8_t ucKillerTeam, uint8_t ucVictim, uint8_t ucVictimTeam,
                              uint8_t ucReason, uint8_t ucBodyPart)
{
	KillNotice<RconNotice::Kill>(ucKiller, ucKillerTeam, ucVictim, ucVictimTeam, ucReason, ucBodyPart);
}

void CPlayerSendPackets::TeamKill(uint8_t ucKiller, uint8_t ucKillerTeam, uint8_t ucVictim, uint8_t ucVictimTeam,
                                  uint8_t ucReason, uint8_t ucBodyPart)
{
	KillNotice<RconNotice::TeamKill>(ucKiller, ucKillerTeam, ucVictim, ucVictimTeam, ucReason, ucBodyPart);
}

void CPlayerSendPackets::Death(uint8_t ucPlayer, uint8_t ucReason)
{
	ForPlayer<RconNotice::Death>(ucPlayer, ucReason);
}

void CPlayerSendPackets::Command(uint8_t ucPlayer, const char* szText)
{
	ForPlayer<RconNotice::Command>(ucPlayer, szText);
}

void CPlayerSendPackets::DoAnim(uint8_t ucPlayer, uint8_t ucAnim)
{
	ForPlayer<RconNotice::DoAnim>(ucPlayer, ucAnim);
}

void CPlayerSendPackets::FootSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& sync)
{
	if (!CRcon::GetInterface() || !pPlayer)
		return;
	// The position comes from vecPos[0..2], and the remaining sync fields are narrowed to the
	// notice's field widths. The ping is taken from the record, not the sync data.
	SendRconNotice<RconNotice::FootSync>(pPlayer->GetID(), RconVector{sync.vecPos[0], sync.vecPos[1], sync.vecPos[2]},
	                                     static_cast<float>(sync.fRotation), static_cast<uint8_t>(sync.byteHealth),
	                                     static_cast<uint8_t>(sync.byteArmour),
	                                     static_cast<uint8_t>(sync.byteCurrentWeapon), pPlayer->GetPing());
}

void CPlayerSendPackets::RequestAmmuWeapon(uint8_t ucPlayer, uint8_t ucShop, uint8_t ucSlot)
{
	// The shop must exist; the slot is passed as given.
	if (CRcon::GetInterface() && Exists(ucPlayer) && CAmmuPoolManager::Find(ucShop))
		SendRconNotice<RconNotice::RequestAmmuWeapon>(ucPlayer, ucShop, ucSlot);
}

void CPlayerSendPackets::RequestAmmunation(uint8_t ucPlayer, uint8_t ucShop)
{
	if (CRcon::GetInterface() && Exists(ucPlayer) && CAmmuPoolManager::Find(ucShop))
		SendRconNotice<RconNotice::RequestAmmunation>(ucPlayer, ucShop);
}

void CPlayerSendPackets::RequestClass(uint8_t ucPlayer, uint8_t ucClassID, uint8_t ucTeam, uint8_t ucSkin)
{
	// The class id must exist in the spawn pool; team and skin are passed as given.
	if (CRcon::GetInterface() && Exists(ucPlayer) && CSpawnPoolManager::Find(ucClassID))
		SendRconNotice<RconNotice::RequestClass>(ucPlayer, ucClassID, ucTeam, ucSkin);
}

void CPlayerSendPackets::StartSpectating(uint8_t ucPlayer)
{
	// Carries the player id only.
	ForPlayer<RconNotice::StartSpectating>(ucPlayer);
}

void CPlayerSendPackets::StopSpectating(uint8_t ucPlayer)
{
	ForPlayer<RconNotice::StopSpectating>(ucPlayer);
}
