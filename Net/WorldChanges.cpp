// Player, vehicle and pickup changes shared by handlers, senders, scripts, plug-ins and the
// world tick.
#include "WorldChanges.h"

#include <netkit/netkit.h>

#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Events.h"
#include "NetSends.h"
#include "PickupPool.h"
#include "PickupRef.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Seats.h"
#include "VehiclePool.h"
#include "VehicleRef.h"

namespace {

// A team of 255 never counts toward a team kill, even when both players have it.
constexpr uint8_t NO_TEAM = 255;
constexpr uint8_t NOT_SPECTATING = 255;

void RaiseKill(const char* szEvent, CPlayerPool* pKiller, CPlayerPool* pVictim, uint8_t ucReason, uint8_t ucBodyPart)
{
	RaiseEvent(szEvent, {pKiller, pVictim, ucReason, ucBodyPart});
}

} // namespace

uint8_t RecordDeath(CPlayerPool* pVictim, uint8_t ucKillerID, uint8_t ucReason, uint8_t ucBodyPart)
{
	CPlayerRef victim(pVictim);
	// The id is read before any handler runs, so the notices carry it even if the victim is
	// removed meanwhile.
	uint8_t ucVictimID = victim.ID();
	// A player named as its own killer died without one.
	CPlayerPool* pKiller = ucKillerID == ucVictimID ? nullptr : CPlayerPoolManager::Find(ucKillerID);
	if (!pKiller) {
		CPlayerSendPackets::Death(ucVictimID, ucReason);
		// Here the event comes before the callback. The callback is skipped once the event removed
		// the victim.
		RaisePlayerEvent("onPlayerDeath", pVictim, ucReason);
		if (!victim.Gone())
			CCallbacks::PlayerDeath(pVictim, ucReason);
		return DEATH_NO_KILLER;
	}
	CPlayerRef killer(pKiller);
	// Both teams are read before any event can change them. For example, teams 3 and 3 make a team
	// kill, while 255 and 255 make a plain kill.
	uint8_t ucKillerTeam = pKiller->GetTeam();
	uint8_t ucVictimTeam = pVictim->GetTeam();
	bool bTeamKill = ucKillerTeam != NO_TEAM && ucKillerTeam == ucVictimTeam;
	// Scoring happens before the notices and events, so handlers see the updated score.
	if (CConfigLoader::GetDeathmatchScoreB()) {
		if (bTeamKill)
			pKiller->DecScore();
		else
			pKiller->IncScore();
	}
	if (bTeamKill)
		CPlayerSendPackets::TeamKill(ucKillerID, ucKillerTeam, ucVictimID, ucVictimTeam, ucReason, ucBodyPart);
	else
		CPlayerSendPackets::Kill(ucKillerID, ucKillerTeam, ucVictimID, ucVictimTeam, ucReason, ucBodyPart);
	RaiseKill(bTeamKill ? "onPlayerTeamKill" : "onPlayerKill", pKiller, pVictim, ucReason, ucBodyPart);
	if (!victim.Gone() && !killer.Gone()) {
		if (bTeamKill)
			CCallbacks::PlayerTeamKill(pKiller, pVictim, ucReason, ucBodyPart);
		else
			CCallbacks::PlayerKill(pKiller, pVictim, ucReason, ucBodyPart);
	}
	return bTeamKill ? DEATH_TEAM_KILL : DEATH_KILL;
}

bool RaiseRemovalPart(CPlayerPool* pPlayer, uint8_t ucReason)
{
	CPlayerRef ref(pPlayer);
	// Leaving the vehicle can run handlers that remove the player. The record is checked after
	// this step and after each later step.
	RemoveFromVehicle(pPlayer);
	if (ref.Gone())
		return false;
	CPlayerSendPackets::Part(pPlayer, ucReason);
	RaisePlayerEvent("onPlayerPart", pPlayer, ucReason);
	if (ref.Gone())
		return false;
	CCallbacks::PlayerPart(pPlayer, ucReason);
	return !ref.Gone();
}

void RemovePlayerRecord(CPlayerPool* pPlayer)
{
	// The id is read before Remove, which may free the record.
	uint8_t ucID = pPlayer->GetID();
	CClientPickupPoolManager::RemoveAll(ucID);
	CPlayerPoolManager::Remove(pPlayer);
	// Its spectators stop watching it, so that none watches a newcomer who takes its id.
	for (uint8_t ucSpectator = 0; ucSpectator < PLAYER_SLOTS; ++ucSpectator) {
		CPlayerPool* pSpectator = CPlayerPoolManager::Find(ucSpectator);
		if (pSpectator && pSpectator->GetSpectating() == ucID)
			StopSpectating(pSpectator);
	}
}

bool StopSpectating(CPlayerPool* pPlayer)
{
	if (pPlayer->GetSpectating() != NOT_SPECTATING) {
		CPlayerRef ref(pPlayer);
		CCallbacks::PlayerExitSpectating(pPlayer);
		if (ref.Gone())
			return false;
		RaisePlayerEvent("onPlayerExitSpectating", pPlayer);
		if (ref.Gone())
			return false;
		// The id comes from the ref, which was captured before the handlers ran.
		CPlayerSendPackets::StopSpectating(ref.ID());
	}
	// Also reached when the player was not spectating; the value is simply rewritten. An early
	// false return leaves the record untouched.
	pPlayer->SetSpectating(NOT_SPECTATING);
	return true;
}

// Stores state only: nothing is sent and no event is raised. RaiseVehicleRespawn does the
// announcing.
void RespawnVehicleAt(CVehiclePool* pVehicle, float fX, float fY, float fZ, float fRotation)
{
	pVehicle->SetX(fX);
	pVehicle->SetY(fY);
	pVehicle->SetZ(fZ);
	pVehicle->SetRotation(fRotation);
	pVehicle->SetLastUsedTime(netkit::GetTime());
	pVehicle->SetBeenUsed(false);
	pVehicle->SetHealth(VEHICLE_FULL_HEALTH);
}

void RaiseVehicleRespawn(CVehiclePool* pVehicle)
{
	CVehicleRef vehicle(pVehicle);
	CCallbacks::VehicleRespawn(pVehicle);
	// Vehicles are deleted at once: the event gets it only while its id still names it.
	if (vehicle.Refind() != pVehicle)
		return;
	RaiseEvent("onVehicleRespawn", {pVehicle});
}

void RemoveVehicle(CVehiclePool* pVehicle)
{
	// A removal asked for while this one empties the vehicle leaves it to this one.
	if (!pVehicle->BeginRemoval() || !EmptyVehicle(pVehicle))
		return;
	// The id is read before the record leaves its table.
	CNetSends::DeleteVehicle(pVehicle->GetID());
	CVehiclePoolManager::Remove(pVehicle);
}

CPickupPool* NewPickup(uint8_t ucOwner, uint32_t uiModel, float fX, float fY, float fZ)
{
	CPickupPool* pPickup =
		ucOwner == PICKUP_OWNER_GLOBAL ? CPickupPoolManager::New() : CClientPickupPoolManager::New(ucOwner);
	if (!pPickup)
		return nullptr;
	// Every field is set before SpawnPickup, so the first send already carries the model and
	// position.
	pPickup->SetModel(uiModel);
	pPickup->SetX(fX);
	pPickup->SetY(fY);
	pPickup->SetZ(fZ);
	pPickup->SetSpawned(true);
	// The owner is taken from the record rather than from ucOwner.
	CNetSends::SpawnPickup(pPickup, pPickup->GetOwner());
	return pPickup;
}

void ResendPickup(CPickupPool* pPickup)
{
	if (!pPickup->GetSpawned())
		return;
	// Deleting and then spawning makes clients redraw the pickup. An unspawned pickup sends
	// nothing.
	CNetSends::DeletePickup(pPickup);
	CNetSends::SpawnPickup(pPickup, pPickup->GetOwner());
}

bool RemovePickupRecord(CPickupPool* pPickup)
{
	if (pPickup->GetOwner() == PICKUP_OWNER_GLOBAL)
		return CPickupPoolManager::Remove(pPickup);
	return CClientPickupPoolManager::Remove(pPickup);
}

void RespawnPickup(CPickupPool* pPickup)
{
	CPickupRef ref(pPickup);
	// The pickup is marked spawned and sent before the callback, so handlers see it spawned.
	pPickup->SetSpawned(true);
	CNetSends::SpawnPickup(pPickup, pPickup->GetOwner());
	CCallbacks::PickupRespawn(pPickup);
	if (ref.Gone())
		return;
	RaiseEvent("onPickupRespawn", {pPickup});
}
