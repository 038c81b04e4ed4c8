// The player senders: deaths, the scoreboard, administrator flags, spectating, animations,
// falls and spike strips; a death is scored and raised by the world (RecordDeath).
#include "NetSends.h"

#include "ConfigLoader.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "WorldChanges.h"

using netkit::BitStream;

namespace {

// Sent in place of the real kind when death messages are turned off.
constexpr uint8_t DEATH_KIND_HIDDEN = 255; // DeathMessages off

// Animation numbers: 30 is the fall that the configuration can disable, and 32 is dropped without
// being relayed.
constexpr uint8_t ANIM_FALL = 30;
constexpr uint8_t ANIM_NEVER_RELAYED = 32;

} // namespace

// The victim is held by a CPlayerRef because RecordDeath can end with the record gone, in which
// case nothing is sent. The body part byte is written only when the kind is not DEATH_NO_KILLER.
// The same stream goes to the others as "Death" and to the victim as "OwnDeath".
void CNetSends::Death(uint8_t ucVictimID, uint8_t ucKillerID, uint8_t ucReason, uint8_t ucBodyPart)
{
	CPlayerPool* pVictim = CPlayerPoolManager::Find(ucVictimID);
	if (!pVictim)
		return;
	CPlayerRef victim(pVictim);
	// Read before the events, as the kind byte always was.
	bool bShowKind = CConfigLoader::GetDeathMessages();
	uint8_t ucKind = RecordDeath(pVictim, ucKillerID, ucReason, ucBodyPart);
	if (victim.Gone())
		return;
	BitStream bs;
	bs.Write(ucVictimID);
	bs.Write(ucReason);
	bs.Write(ucKillerID);
	bs.Write(bShowKind ? ucKind : DEATH_KIND_HIDDEN);
	if (ucKind != DEATH_NO_KILLER)
		bs.Write(ucBodyPart);
	ToAllBut("Death", bs, pVictim->GetPlayerID());
	ToPlayer("OwnDeath", bs, pVictim->GetPlayerID());
}

// Builds one entry per player: id, score, ping as int32, and a 32-bit address, or 0 when not
// shown. It goes only to the requester; a null requester gets nothing.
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

// Every player learns the id that gained administrator status.
void CNetSends::SetAdmin(CPlayerPool* pPlayer)
{
	if (pPlayer)
		ToAll("IsAdmin", ValueMessage(pPlayer->GetID()));
}

void CNetSends::NotAdmin(CPlayerPool* pPlayer)
{
	if (pPlayer)
		ToAll("NotAdmin", ValueMessage(pPlayer->GetID()));
}

// An empty message; the player only needs to know it now spectates.
void CNetSends::SpecOn(uint8_t ucPlayerID)
{
	if (CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID))
		ToPlayer("SpecOn", BitStream(), pPlayer->GetPlayerID());
}

void CNetSends::DoAnim(uint8_t ucPlayerID, uint8_t ucAnim)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	// Blocked players and animation 32 send nothing.
	if (!pPlayer || pPlayer->GetSyncBlocked() || ucAnim == ANIM_NEVER_RELAYED)
		return;
	// With falls disabled, the fall becomes animation 0, is still relayed, and the player is told
	// why.
	if (!CConfigLoader::GetFallEnabled() && ucAnim == ANIM_FALL) {
		ucAnim = 0;
		AdminMsg(ucPlayerID, "/fall has been disabled by server owner.");
	}
	BitStream bs = ValueMessage(ucPlayerID);
	bs.Write(ucAnim);
	ToAll("DoAnim", bs);
}

void CNetSends::PlayerDead(uint8_t ucPlayerID, uint8_t ucA, uint8_t ucB)
{
	if (!CPlayerPoolManager::Find(ucPlayerID))
		return;
	BitStream bs = ValueMessage(ucPlayerID);
	bs.Write(ucA);
	bs.Write(ucB);
	ToAll("PlayerDead", bs);
}

// The players other than the one who fell get the event.
void CNetSends::PlayerFallen(CPlayerPool* pPlayer, int32_t iV, uint8_t ucA, uint8_t ucB)
{
	if (!pPlayer)
		return;
	BitStream bs = ValueMessage(pPlayer->GetID());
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
	BitStream bs = ValueMessage(ucPlayerID);
	bs.Write(ucA);
	ToAllBut("SendSpikeStrip", bs, pPlayer->GetPlayerID());
}

void CNetSends::SetSpike(uint8_t ucPlayerID, bool bSpikes)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer)
		return;
	// The record is updated first, then only that player is told.
	pPlayer->SetSpikes(bSpikes);
	BitStream bs = ValueMessage(ucPlayerID);
	bs.Write(bSpikes); // a single bit on the wire
	ToPlayer("SetSpike", bs, pPlayer->GetPlayerID());
}
