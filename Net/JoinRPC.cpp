// The join-time client calls: "ClientJoin" with its world catch-up, "Quit",
// "ClientJoinPatch" and "QuitA".
#include <cstring>

#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "Events.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Protocol.h"
#include "VehiclePool.h"

namespace {

constexpr size_t MAX_NICK = 24;

// Bytes below a space (as a signed character, so 0x80 and above too), above 'z',
// and '%' become '_'.
void FilterInvalidNickChars(char* szNick)
{
	for (; *szNick; ++szNick) {
		signed char c = static_cast<signed char>(*szNick);
		if (c < ' ' || c > 'z' || c == '%')
			*szNick = '_';
	}
}

// The join words and the nick (filtered, then refused when empty or taken by any record):
// false once the caller has been refused.
bool CheckJoin(CPayload& in, const PlayerID& sender, char (&szNick)[MAX_NICK])
{
	uint32_t uiWord1 = in.Read<uint32_t>();
	uint32_t uiWord2 = in.Read<uint32_t>();
	if (uiWord1 != JOIN_WORD_1 || uiWord2 != JOIN_WORD_2) {
		CNetSends::ConnectionRejected(sender, REJECT_JOIN_WORDS);
		return false;
	}
	uint8_t ucLength = in.Read<uint8_t>();
	if (ucLength > MAX_NICK - 1)
		ucLength = MAX_NICK - 2;
	in.ReadBytes(szNick, ucLength);
	FilterInvalidNickChars(szNick);
	size_t uiLength = strlen(szNick);
	if (uiLength == 0 || uiLength > MAX_NICK || CPlayerPoolManager::FindExact(szNick)) {
		CNetSends::ConnectionRejected(sender, REJECT_NICK);
		return false;
	}
	return true;
}

// The accept sequence; false when a script or plug-in removed the joiner meanwhile.
bool Accept(CPlayerPool* pPlayer, const char* szNick)
{
	CPlayerRef ref(pPlayer);
	uint8_t ucID = ref.ID();
	pPlayer->SetNick(szNick);
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC("CONNECTION", COLOUR_GREEN, "Accepted [%s] | Index [%i] | Name [%s]", pPlayer->GetIP(), ucID,
		                 szNick);
	CNetSends::InitGame(ucID);
	CNetSends::GameSettings(ucID);
	if (CConfigLoader::GetStuntBike())
		CNetSends::SetStuntBike(ucID, true);
	if (CConfigLoader::GetShootInAir())
		CNetSends::SetShootInAir(ucID, true);
	CNetSends::PlayerJoin(pPlayer);

	RaisePlayerEvent("onPlayerJoin", pPlayer);
	if (ref.Gone())
		return false;
	CCallbacks::PlayerJoin(pPlayer);
	if (ref.Gone())
		return false;
	CPlayerSendPackets::Join(pPlayer, pPlayer->GetNick(), pPlayer->GetIP());
	return true;
}

// Everything that already exists, for a joiner (pJoiner null: a caller without a
// record, who only gets the player list).
void CatchUp(CPlayerPool* pJoiner, const RPCParameters* rpcParams)
{
	uint8_t ucJoiner = pJoiner ? pJoiner->GetID() : 255;
	CPlayerPoolManager::ForEach([&](CPlayerPool* pOther) {
		if (pOther == pJoiner)
			return;
		CNetSends::PlayerJoinForAddress(pOther, rpcParams->sender);
		if (pOther->GetSpawned())
			CNetSends::SpawnForPlayer(ucJoiner, pOther->GetID());
	});
	CVehiclePoolManager::ForEach([&](CVehiclePool* pVehicle) {
		if (!pVehicle->GetSpawned())
			return;
		CNetSends::SpawnVehicleForPlayer(ucJoiner, pVehicle->GetID());
		if (pVehicle->GetLocked())
			CNetSends::SetVehicleDoorStatus(ucJoiner, pVehicle->GetID());
		if (pVehicle->GetLights())
			CNetSends::SetVehicleLightsForAll(pVehicle->GetID());
		if (pVehicle->GetAlarm())
			CNetSends::SetVehicleAlarmForAll(pVehicle->GetID());
	});
	CPickupPoolManager::ForEach([&](CPickupPool* pPickup) {
		if (pPickup->GetSpawned())
			CNetSends::SpawnPickup(pPickup, pJoiner);
	});
	CNetSends::SetWeather(CConfigLoader::GetWeather());
	CNetSends::SetHour(CConfigLoader::GetHour());
	CNetSends::SetMinute(CConfigLoader::GetMinute());
}

} // namespace

void ClientJoin(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	char szNick[MAX_NICK] = {};
	if (!CheckJoin(in, rpcParams->sender, szNick))
		return;
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (pPlayer && !Accept(pPlayer, szNick))
		return;
	CatchUp(pPlayer, rpcParams);
}

void Quit(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	in.Read<uint8_t>();
	if (CPlayerPool* pPlayer = FindSender(rpcParams))
		CNet::PlayerClosed(pPlayer);
}

void ClientJoinPatch(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucVersion = in.Read<uint8_t>();
	if (CPlayerPool* pPlayer = FindSender(rpcParams))
		pPlayer->SetPatchVersion(ucVersion);
}

void QuitA(RPCParameters*) {}
