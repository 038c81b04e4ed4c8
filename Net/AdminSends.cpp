// The kick and ban sequences shared by the console, the administration calls, the
// remote console, scripts and plug-ins.
#include <string>

#include "BanList.h"
#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "Events.h"
#include "Net.h"
#include "NetSends.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Utils.h"

namespace {

struct Removal {
	const char* szRPC;    // "Kicked" or "Banned"
	uint8_t ucReason;     // what scripts, plug-ins and remote consoles see
};

// Runs one kick or ban of pPlayer; false once a script or plug-in removed the
// record meanwhile (the connection is closed all the same).
bool RunRemoval(CPlayerPool* pPlayer, const Removal& removal)
{
	CPlayerRef ref(pPlayer);
	uint8_t ucID = ref.ID();
	netkit::BitStream bs;
	bs.Write(ucID);
	CNetSends::ToAll(removal.szRPC, bs);

	char szNick[64];
	CUtils::MakePrintable(szNick, pPlayer->GetNick(), sizeof(szNick));
	if (CConfigLoader::GetOutputConsole()) {
		if (removal.ucReason == PARTREASON_BANNED)
			CConsole::PrintC("CONNECTION", COLOUR_RED, "Banned [%s] | IP [%s] | Index [%i]", szNick, pPlayer->GetIP(),
			                 ucID);
		else
			CConsole::PrintC("CONNECTION", COLOUR_RED, "Kicked [%s] | Index [%i]", szNick, ucID);
	}
	// Game clients hear of a ban with the kick reason.
	CNetSends::PlayerPart(ucID, PARTREASON_KICKED);
	// The kit delivers what is queued first, so the client still gets both messages.
	if (netkit::ServerEndpoint* pEndpoint = CNet::GetInterface())
		pEndpoint->CloseConnection(pPlayer->GetPlayerID());

	RemoveFromVehicle(pPlayer);
	if (ref.Gone())
		return false;
	CPlayerSendPackets::Part(pPlayer, removal.ucReason);
	RaisePlayerEvent("onPlayerPart", pPlayer, removal.ucReason);
	if (ref.Gone())
		return false;
	CCallbacks::PlayerPart(pPlayer, removal.ucReason);
	return !ref.Gone();
}

void RemoveRecord(CPlayerPool* pPlayer)
{
	CClientPickupPoolManager::RemoveAll(pPlayer->GetID());
	CPlayerPoolManager::Remove(pPlayer);
}

} // namespace

void CNetSends::KickPlayer(uint8_t ucPlayerID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (pPlayer && pPlayer->BeginRemoval() && RunRemoval(pPlayer, {"Kicked", PARTREASON_KICKED}))
		RemoveRecord(pPlayer);
}

void CNetSends::BanPlayer(uint8_t ucPlayerID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer || !pPlayer->BeginRemoval())
		return;
	// Kept apart from the record: the ban holds even when a part handler removes it.
	std::string strIP = pPlayer->GetIP();
	bool bStillHere = RunRemoval(pPlayer, {"Banned", PARTREASON_BANNED});
	CBanList::AddToBanList(strIP.c_str());
	if (bStillHere)
		RemoveRecord(pPlayer);
}
