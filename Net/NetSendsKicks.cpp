// The kick and ban senders shared by the console, the administration calls, the remote
// console, scripts and plug-ins: "Kicked" or "Banned" and "ServerQuit", then the world's part.
#include <string>

#include "BanList.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "GameEndpoint.h"
#include "Net.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "Protocol.h"
#include "Utils.h"
#include "WorldChanges.h"

namespace {

struct Removal {
	const char* szRPC;    // "Kicked" or "Banned"
	uint8_t ucReason;     // what scripts, plug-ins and remote consoles see
};

// The console's line of a kick or ban.
void PrintRemoval(const CPlayerPool* pPlayer, uint8_t ucReason)
{
	if (!CConfigLoader::GetOutputConsole())
		return;
	char szNick[64];
	CUtils::MakePrintable(szNick, pPlayer->GetNick(), sizeof(szNick));
	if (ucReason == PARTREASON_BANNED)
		CConsole::PrintC("CONNECTION", COLOUR_RED, "Banned [%s] | IP [%s] | Index [%i]", szNick, pPlayer->GetIP(),
		                 pPlayer->GetID());
	else
		CConsole::PrintC("CONNECTION", COLOUR_RED, "Kicked [%s] | Index [%i]", szNick, pPlayer->GetID());
}

// Tells every player of the kick or ban of pPlayer and closes its connection once they
// have heard; then the player parts. False once a script or plug-in removed the record
// meanwhile (the connection is closed all the same).
bool RunRemoval(CPlayerPool* pPlayer, const Removal& removal)
{
	uint8_t ucID = pPlayer->GetID();
	netkit::BitStream bs;
	bs.Write(ucID);
	CNetSends::ToAll(removal.szRPC, bs);
	PrintRemoval(pPlayer, removal.ucReason);
	// Game clients hear of a ban with the kick reason.
	CNetSends::PlayerPart(ucID, PARTREASON_KICKED);
	// The kit delivers what is queued first, so the client still gets both messages.
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->CloseConnection(pPlayer->GetPlayerID());
	return RaiseRemovalPart(pPlayer, removal.ucReason);
}

} // namespace

bool CNetSends::KickPlayer(uint8_t ucPlayerID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer || !pPlayer->BeginRemoval())
		return false;
	if (RunRemoval(pPlayer, {"Kicked", PARTREASON_KICKED}))
		RemovePlayerRecord(pPlayer);
	return true;
}

bool CNetSends::BanPlayer(uint8_t ucPlayerID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	if (!pPlayer)
		return false;
	// Kept apart from the record: the ban holds even when a part handler removes it.
	std::string strIP = pPlayer->GetIP();
	if (!pPlayer->BeginRemoval()) {
		// Already on its way out (a part handler bans the player who quits): the address is
		// banned all the same, and the part that is running finishes as it began.
		PrintRemoval(pPlayer, PARTREASON_BANNED);
		CBanList::AddToBanList(strIP.c_str());
		return true;
	}
	bool bStillHere = RunRemoval(pPlayer, {"Banned", PARTREASON_BANNED});
	CBanList::AddToBanList(strIP.c_str());
	if (bStillHere)
		RemovePlayerRecord(pPlayer);
	return true;
}
