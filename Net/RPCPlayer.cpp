// The player-centred client calls: class selection, spawn, death, spectating, the
// scoreboard, animations, falls, spike strips and crash reports.
#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "Events.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Seats.h"
#include "SpawnPool.h"
#include "Utils.h"
#include "WorldChanges.h"

namespace {

// The class a request for ucClass ends on: the first allowed class from ucClass
// upward; past the last one, the player's current class (found false). ucClass
// becomes the id of the class chosen.
CSpawnPool* WalkClasses(const CPlayerPool* pPlayer, uint8_t& ucClass, bool& bFound)
{
	// Class ids run from 0 without gaps, so the walk ends within the table.
	for (uint32_t uiStep = 0; uiStep <= SPAWN_CLASS_SLOTS; ++uiStep) {
		// A missing class ends the walk at once and falls back to the player's current class.
		CSpawnPool* pClass = CSpawnPoolManager::Find(ucClass);
		if (!pClass)
			break;
		if (pPlayer->GetSkinAllowed(ucClass)) {
			bFound = true;
			return pClass;
		}
		// Steps up while ucClass is below the class count and wraps to 0 otherwise: with a count
		// of 3, class 2 goes to 3 and class 3 goes to 0.
		ucClass = ucClass < CSpawnPoolManager::Count() ? static_cast<uint8_t>(ucClass + 1) : 0;
	}
	// The fallback's false reaches the client as the reply's first byte.
	bFound = false;
	ucClass = pPlayer->GetClassID();
	return CSpawnPoolManager::Find(ucClass);
}

} // namespace

// The class request: the reply is built before the events run, the skin and team are set before
// them, and the class id is stored last, so events see the old class id and get the chosen one as
// an argument.
void RequestClass(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucClass = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	// A player that cannot stop spectating gets no reply.
	if (!StopSpectating(pPlayer))
		return;
	bool bFound = false;
	CSpawnPool* pClass = WalkClasses(pPlayer, ucClass, bFound);
	if (!pClass)
		return;
	uint8_t ucTeam = pClass->GetTeam();
	uint8_t ucSkin = pClass->GetSkin();
	netkit::BitStream reply;
	// The reply carries the found flag, team, skin, position and angle, then a weapon and ammo
	// pair for each slot.
	reply.Write(static_cast<uint8_t>(bFound ? 1 : 0));
	reply.Write(ucTeam);
	reply.Write(ucSkin);
	for (float f : {pClass->GetX(), pClass->GetY(), pClass->GetZ(), pClass->GetAngle()})
		reply.Write(f);
	for (uint8_t i = 0; i < SPAWN_WEAPON_SLOTS; ++i) {
		reply.Write(pClass->GetWeapon(i));
		reply.Write(pClass->GetWeaponAmmo(i));
	}
	pPlayer->SetSkin(ucSkin);
	pPlayer->SetTeam(ucTeam);

	// After each script or plug-in call, the player may have been removed; ref.Gone() then ends
	// the handler.
	RaiseEvent("onPlayerRequestClass", {pPlayer, ucClass, ucTeam, ucSkin});
	if (ref.Gone())
		return;
	CCallbacks::PlayerRequestClass(pPlayer, ucClass);
	if (ref.Gone())
		return;
	CPlayerSendPackets::RequestClass(ref.ID(), ucClass, ucTeam, ucSkin);
	CNetSends::ToPlayer("RequestClass", reply, pPlayer->GetPlayerID());
	pPlayer->SetClassID(ucClass);
}

void Spawn(RPCParameters* rpcParams)
{
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	if (!StopSpectating(pPlayer))
		return;
	// The state is set before the class lookup, so with no class the player stays marked as
	// spawned but is neither placed nor announced.
	pPlayer->SetSpawned(true);
	pPlayer->SetDead(false);
	pPlayer->SetWantedLevel(0);
	CSpawnPool* pClass = CSpawnPoolManager::Find(pPlayer->GetClassID());
	if (!pClass)
		return;
	pPlayer->SetX(pClass->GetX());
	pPlayer->SetY(pClass->GetY());
	pPlayer->SetZ(pClass->GetZ());
	pPlayer->SetRotation(pClass->GetAngle());
	pPlayer->SetSkin(pClass->GetSkin());
	pPlayer->SetTeam(pClass->GetTeam());
	// Sends the position, skin and team set just above.
	CNetSends::SpawnForWorld(pPlayer);

	CPlayerSendPackets::Spawn(pPlayer, pClass->GetSkin(), pClass->GetTeam());
	CCallbacks::PlayerSpawn(pPlayer, pPlayer->GetClassID());
	if (ref.Gone())
		return;
	RaisePlayerEvent("onPlayerSpawn", pPlayer);
	if (ref.Gone())
		return;
	RaisePlayerEvent("onPlayerVersion", pPlayer, pPlayer->GetPatchVersion());
	if (ref.Gone())
		return;
	CCallbacks::PlayerVersion(pPlayer, pPlayer->GetPatchVersion());
}

void Death(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucReason = in.Read<uint8_t>();
	uint8_t ucKiller = in.Read<uint8_t>();
	uint8_t ucBodyPart = in.Read<uint8_t>();
	CPlayerPool* pVictim = FindSender(rpcParams);
	// Only the living die: a report from a player who is not spawned changes nothing.
	if (!pVictim || !pVictim->GetSpawned())
		return;
	// Cleared first, so a second death report for the same life is ignored.
	pVictim->SetSpawned(false);
	pVictim->SetWantedLevel(0);
	// A dead player holds no seat: it leaves its vehicle, with the exit, before its death is told,
	// and nothing seats it again until it spawns.
	if (LeaveSeatDying(pVictim, netkit::GetTime()) == SeatResult::PlayerGone)
		return;
	if (CConfigLoader::GetOutputConsole()) {
		char szVictim[256];
		CUtils::MakePrintable(szVictim, pVictim->GetNick(), sizeof(szVictim));
		CPlayerPool* pKiller = CPlayerPoolManager::Find(ucKiller);
		// A killer id equal to the victim's own counts as a suicide before any lookup; an id with
		// no player prints a plain death.
		if (ucKiller == pVictim->GetID()) {
			CConsole::PrintC("DEATH", COLOUR_RED, "%s killed himself.", szVictim);
		} else if (!pKiller) {
			CConsole::PrintC("DEATH", COLOUR_RED, "%s died.", szVictim);
		} else {
			char szKiller[256];
			CUtils::MakePrintable(szKiller, pKiller->GetNick(), sizeof(szKiller));
			CConsole::PrintC("DEATH", COLOUR_RED, "%s killed %s.", szKiller, szVictim);
		}
	}
	// The killer id goes out as received, whether or not a player has it.
	CNetSends::Death(pVictim->GetID(), ucKiller, ucReason, ucBodyPart);
}

void Spec(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucTarget = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	// Only a player who is not spawned may spectate, and only a spawned target.
	if (!pPlayer || pPlayer->GetSpawned())
		return;
	CPlayerPool* pTarget = CPlayerPoolManager::Find(ucTarget);
	if (!pTarget || !pTarget->GetSpawned())
		return;
	CPlayerRef ref(pPlayer);
	CPlayerRef target(pTarget);
	CCallbacks::PlayerStartSpectating(pPlayer);
	// The target is checked as well, since the event passes it on.
	if (ref.Gone() || target.Gone())
		return;
	RaiseEvent("onPlayerStartSpectating", {pPlayer, pTarget});
	if (ref.Gone())
		return;
	// The target is stored and announced only after both calls let the player stay.
	pPlayer->SetSpectating(ucTarget);
	CNetSends::SpecOn(ref.ID());
	CPlayerSendPackets::StartSpectating(ref.ID());
}

void UpdateScoreAndPing(RPCParameters* rpcParams)
{
	CNetSends::UpdateScoreAndPing(FindSender(rpcParams));
}

void DoAnim(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucAnim = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	// Animations come only from spawned players and go both to the clients and to the packet
	// senders.
	if (!pPlayer || !pPlayer->GetSpawned())
		return;
	CNetSends::DoAnim(pPlayer->GetID(), ucAnim);
	CPlayerSendPackets::DoAnim(pPlayer->GetID(), ucAnim);
}

void PlayerDied(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	// Both bytes are passed on unread.
	uint8_t ucA = in.Read<uint8_t>();
	uint8_t ucB = in.Read<uint8_t>();
	if (CPlayerPool* pPlayer = FindSender(rpcParams))
		CNetSends::PlayerDead(pPlayer->GetID(), ucA, ucB);
}

void PlayerFell(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	// The value and both bytes are sent on only after the plug-ins and the script have seen the
	// fall.
	int32_t iV = in.Read<int32_t>();
	uint8_t ucA = in.Read<uint8_t>();
	uint8_t ucB = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	CCallbacks::PlayerFall(pPlayer);
	if (ref.Gone())
		return;
	RaisePlayerEvent("onPlayerFall", pPlayer);
	if (ref.Gone())
		return;
	CNetSends::PlayerFallen(pPlayer, iV, ucA, ucB);
}

void SendSpikeStrip(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucA = in.Read<uint8_t>();
	if (CPlayerPool* pPlayer = FindSender(rpcParams))
		CNetSends::SendSpikeStrip(pPlayer->GetID(), ucA);
}

void CrashDump(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	// The first four bytes are skipped; the crash code follows them.
	char szIgnored[4];
	in.ReadBytes(szIgnored, sizeof(szIgnored));
	uint32_t uiCode = in.Read<uint32_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	CCallbacks::PlayerCrashDump(pPlayer, uiCode);
	if (ref.Gone())
		return;
	// Scripts see the code as their integer type.
	RaisePlayerEvent("onPlayerCrashDump", pPlayer, static_cast<int>(uiCode));
}
