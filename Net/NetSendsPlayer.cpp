// The senders of classes, spawns, deaths, spectating, animations and the
// scoreboard; the death sender also scores the death and raises its events.
#include "NetSends.h"

#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Events.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Scripting.h"

using netkit::BitStream;

namespace {

constexpr uint8_t DEATH_KILL = 1;
constexpr uint8_t DEATH_TEAM_KILL = 2;
constexpr uint8_t DEATH_NO_KILLER = 3;
constexpr uint8_t DEATH_KIND_HIDDEN = 255; // DeathMessages off
constexpr uint8_t NO_TEAM = 255;

constexpr uint8_t ANIM_FALL = 30;
constexpr uint8_t ANIM_NEVER_RELAYED = 32;

uint8_t DeathKind(uint8_t ucKind)
{
	return CConfigLoader::GetDeathMessages() ? ucKind : DEATH_KIND_HIDDEN;
}

void RaiseKill(const char* szEvent, CPlayerPool* pKiller, CPlayerPool* pVictim, uint8_t ucReason, uint8_t ucBodyPart)
{
	CScripting::PushFunction(szEvent);
	CScripting::PushPlayerPointer(pKiller);
	CScripting::PushPlayerPointer(pVictim);
	CScripting::PushInteger(ucReason);
	CScripting::PushInteger(ucBodyPart);
	CScripting::CallFunction();
}

BitStream IDMessage(uint8_t ucPlayerID)
{
	BitStream bs;
	bs.Write(ucPlayerID);
	return bs;
}

} // namespace

void CNetSends::Death(uint8_t ucVictimID, uint8_t ucKillerID, uint8_t ucReason, uint8_t ucBodyPart)
{
	CPlayerPool* pVictim = CPlayerPoolManager::Find(ucVictimID);
	if (!pVictim)
		return;
	CPlayerRef victim(pVictim);
	BitStream bs;
	bs.Write(ucVictimID);
	bs.Write(ucReason);
	bs.Write(ucKillerID);

	// A player named as its own killer died without one.
	CPlayerPool* pKiller = ucKillerID == ucVictimID ? nullptr : CPlayerPoolManager::Find(ucKillerID);
	if (!pKiller) {
		bs.Write(DeathKind(DEATH_NO_KILLER));
		CPlayerSendPackets::Death(ucVictimID, ucReason);
		RaisePlayerEvent("onPlayerDeath", pVictim, ucReason);
		if (victim.Gone())
			return;
		CCallbacks::PlayerDeath(pVictim, ucReason);
	} else {
		CPlayerRef killer(pKiller);
		uint8_t ucKillerTeam = pKiller->GetTeam();
		uint8_t ucVictimTeam = pVictim->GetTeam();
		bool bTeamKill = ucKillerTeam != NO_TEAM && ucKillerTeam == ucVictimTeam;
		if (CConfigLoader::GetDeathmatchScoreB()) {
			if (bTeamKill)
				pKiller->DecScore();
			else
				pKiller->IncScore();
		}
		bs.Write(DeathKind(bTeamKill ? DEATH_TEAM_KILL : DEATH_KILL));
		bs.Write(ucBodyPart);
		if (bTeamKill)
			CPlayerSendPackets::TeamKill(ucKillerID, ucKillerTeam, ucVictimID, ucVictimTeam, ucReason, ucBodyPart);
		else
			CPlayerSendPackets::Kill(ucKillerID, ucKillerTeam, ucVictimID, ucVictimTeam, ucReason, ucBodyPart);
		RaiseKill(bTeamKill ? "onPlayerTeamKill" : "onPlayerKill", pKiller, pVictim, ucReason, ucBodyPart);
		if (victim.Gone())
			return;
		if (!killer.Gone()) {
			if (bTeamKill)
				CCallbacks::PlayerTeamKill(pKiller, pVictim, ucReason, ucBodyPart);
			else
				CCallbacks::PlayerKill(pKiller, pVictim, ucReason, ucBodyPart);
		}
	}
	if (victim.Gone())
		return;
	ToAllBut("Death", bs, pVictim->GetPlayerID());
	ToPlayer("OwnDeath", bs, pVictim->GetPlayerID());
}

void CNetSends::UpdateScoreAndPing(CPlayerPool* pRequester)
{
	if (!pRequester)
		return;
	bool bShowAddresses = pRequester->IsAdmin();
	BitStream bs;
	CPlayerPoolManager::ForEach([&](CPlayerPool* pPlayer) {
		bs.Write(pPlayer->GetID());
		bs.Write(pPlayer->GetScore());
		bs.Write(static_cast<int32_t>(pPlayer->GetPing()));
		// Administrators' addresses, and only for an administrator.
		bs.Write(bShowAddresses && pPlayer->IsAdmin() ? pPlayer->GetPlayerID().binaryAddress : 0u);
	});
	ToPlayer("UpdateScPing", bs, pRequester->GetPlayerID());
}

void CNetSends::SetAdmin(CPlayerPool* pPlayer)
{
	if (pPlayer)
		ToAll("IsAdmin", IDMessage(pPlayer->GetID()));
}

void CNetSends::NotAdmin(CPlayerPool* pPlayer)
{
	if (pPlayer)
		ToAll("NotAdmin", IDMessage(pPlayer->GetID()));
}

void CNetSends::SpecOn(uint8_t ucPlayerID)
{
	if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID))
		ToPlayer("SpecOn", BitStream(), pPlayer->GetPlayerID());
}

void CNetSends::DoAnim(uint8_t ucPlayerID, uint8_t ucAnim)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer || pPlayer->GetSyncBlocked() || ucAnim == ANIM_NEVER_RELAYED)
		return;
	if (!CConfigLoader::GetFallEnabled() && ucAnim == ANIM_FALL) {
		ucAnim = 0;
		AdminMsg(ucPlayerID, "/fall has been disabled by server owner.");
	}
	BitStream bs = IDMessage(ucPlayerID);
	bs.Write(ucAnim);
	ToAll("DoAnim", bs);
}

void CNetSends::PlayerDead(uint8_t ucPlayerID, uint8_t ucA, uint8_t ucB)
{
	if (!CPlayerPoolManager::Find(ucPlayerID))
		return;
	BitStream bs = IDMessage(ucPlayerID);
	bs.Write(ucA);
	bs.Write(ucB);
	ToAll("PlayerDead", bs);
}

void CNetSends::PlayerFallen(CPlayerPool* pPlayer, int32_t iV, uint8_t ucA, uint8_t ucB)
{
	if (!pPlayer)
		return;
	BitStream bs = IDMessage(pPlayer->GetID());
	bs.Write(iV);
	bs.Write(ucA);
	bs.Write(ucB);
	ToAllBut("PlayerFallen", bs, pPlayer->GetPlayerID());
}

void CNetSends::SendSpikeStrip(uint8_t ucPlayerID, uint8_t ucA)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer)
		return;
	BitStream bs = IDMessage(ucPlayerID);
	bs.Write(ucA);
	ToAllBut("SendSpikeStrip", bs, pPlayer->GetPlayerID());
}

void CNetSends::SetSpike(uint8_t ucPlayerID, bool bSpikes)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer)
		return;
	pPlayer->SetSpikes(bSpikes);
	BitStream bs = IDMessage(ucPlayerID);
	bs.Write(bSpikes); // a single bit on the wire
	ToPlayer("SetSpike", bs, pPlayer->GetPlayerID());
}

void CNetSends::SetWepDam(uint8_t ucWeapon, uint8_t ucDamage)
{
	BitStream bs;
	bs.Write(ucWeapon);
	bs.Write(ucDamage);
	ToAll("SetWepDam", bs);
}
