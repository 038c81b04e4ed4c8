// The game server endpoint: start and stop, the per-turn drain, connection events
// and the part sequences of a closed or lost connection, and the ping refresh.
#include "Net.h"

#include <cstring>

#include "Announce.h"
#include "Budget.h"
#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "Events.h"
#include "GameEndpoint.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PasswordGuard.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Protocol.h"
#include "Query.h"
#include "Seats.h"
#include "Sync.h"
#include "Utils.h"
#include "WorldChanges.h"

// m_pServer owns the real server. The endpoint held in CGameEndpoint is either this server or an
// endpoint installed through SetInterface. iNextPingUpdate is the network time of the next ping
// refresh, and 0 means the refresh is due now.
std::unique_ptr<netkit::Server> CNet::m_pServer;
uint32_t CNet::iNextPingUpdate = 0;

// If creating or starting the server fails, it returns false and leaves no server. After that
// point the steps run in order: limits, query hooks, the password guard, then publishing the
// endpoint, the password, the calls, the bans, and the announcer, which uses the bound port.
bool CNet::Start()
{
	m_pServer = netkit::Server::Create();
	if (!m_pServer)
		return false;
	const char* szBindIP = CConfigLoader::GetListenIP();
	// Room for every player slot, so that the limit can be raised at run time.
	if (!m_pServer->Start(PLAYER_SLOTS, CConfigLoader::GetListenPort(), szBindIP[0] ? szBindIP : nullptr)) {
		m_pServer.reset();
		return false;
	}
	// Port 0 lets the system pick one: from here on the setting is the port bound, which
	// the banner, the announcer and the plug-ins report.
	CConfigLoader::SetListenPort(m_pServer->GetPort());
	// The real cap on players comes from MaxPlayers, which stays within the PLAYER_SLOTS reserved
	// at start.
	m_pServer->SetAllowedPlayers(CConfigLoader::GetMaxPlayers());
	InstallQueryHooks(*m_pServer);
	m_pServer->SetHalfOpenPerAddress(CConfigLoader::GetHalfOpenPerAddress());
	CPasswordGuard::Configure();
	CPasswordGuard::Install(*m_pServer, PasswordKind::Join);
	// The endpoint is published before SetPassword so that the password reaches the endpoint.
	CGameEndpoint::Set(m_pServer.get());
	SetPassword(CConfigLoader::GetPassword());
	iNextPingUpdate = 0;
	RegisterRPCs(m_pServer.get());
	CConfigLoader::LoadBans();
	CAnnounce::Init();
	return true;
}

// Nothing is torn down unless an endpoint is set. An endpoint installed without m_pServer is only
// cleared, not destroyed. The announcer is closed in every case.
void CNet::Stop()
{
	if (CGameEndpoint::Get()) {
		if (m_pServer) {
			m_pServer->Disconnect(100);
			UnRegisterRPCs(m_pServer.get());
			m_pServer.reset();
		}
		CGameEndpoint::Set(nullptr);
	}
	CAnnounce::Close();
}

void CNet::SetInterface(netkit::ServerEndpoint* pEndpoint)
{
	CGameEndpoint::Set(pEndpoint);
	iNextPingUpdate = 0;
}

uint16_t CNet::GetPort()
{
	return m_pServer ? m_pServer->GetPort() : 0;
}

// Returns false for null or a password longer than 31 characters. An empty text or "none" both
// mean no password: the stored value is "none", the info byte is 0 and the endpoint gets null.
bool CNet::SetPassword(const char* szPassword)
{
	const size_t kMaxPassword = 31;
	if (!szPassword || strlen(szPassword) > kMaxPassword)
		return false;
	bool bNone = !szPassword[0] || strcmp(szPassword, "none") == 0;
	char szCopy[kMaxPassword + 1];
	CUtils::Strcpy(szCopy, bNone ? "none" : szPassword, sizeof(szCopy));
	CConfigLoader::SetPassword(szCopy);
	pServerInfo[SERVER_INFO_PASSWORD] = bNone ? 0 : 1;
	if (CGameEndpoint::Get())
		CGameEndpoint::Get()->SetPassword(bNone ? nullptr : szCopy);
	return true;
}

void CNet::Listen()
{
	if (!CGameEndpoint::Get())
		return;
	// Every packet queued this turn is handled and then freed, including sync packets that the
	// budget dropped.
	if (m_pServer) {
		while (Packet* pPacket = m_pServer->Receive()) {
			HandlePacket(pPacket);
			m_pServer->DeallocatePacket(pPacket);
		}
	}
	ProcessPings();
}

// A timestamped packet has its message ID after the ID_TIMESTAMP byte and a 4-byte time, at offset
// 5. An empty or too short packet gives 255, which goes to the default case of the switch.
uint8_t CNet::GetPacketID(const Packet* pPacket)
{
	if (!pPacket || !pPacket->data || pPacket->length == 0)
		return 255;
	if (pPacket->data[0] == netkit::ID_TIMESTAMP)
		return pPacket->length > 5 ? pPacket->data[5] : 255;
	return pPacket->data[0];
}

void CNet::HandlePacket(Packet* pPacket)
{
	uint8_t ucID = GetPacketID(pPacket);
	// Only the four sync kinds are budgeted here, and they are checked before dispatch.
	bool bSync = ucID == ID_PLAYER_SYNC || ucID == ID_VEHICLE_SYNC || ucID == ID_PASSENGER_SYNC || ucID == ID_AIM_SYNC;
	if (bSync && !CBudget::Take(pPacket->playerIndex, pPacket->playerId, BudgetKind::Sync))
		return;
	switch (ucID) {
	case netkit::ID_NEW_INCOMING_CONNECTION:
		NewConnection(pPacket);
		break;
	case netkit::ID_DISCONNECTION_NOTIFICATION:
		if (CPlayerPool* pPlayer = FindSender(pPacket->playerIndex, pPacket->playerId))
			PlayerClosed(pPlayer);
		break;
	case netkit::ID_CONNECTION_LOST:
		if (CPlayerPool* pPlayer = FindSender(pPacket->playerIndex, pPacket->playerId))
			PlayerLost(pPlayer);
		break;
	case ID_PLAYER_SYNC:
		PlayerSync(pPacket);
		break;
	case ID_VEHICLE_SYNC:
		VehicleSync(pPacket);
		break;
	case ID_PASSENGER_SYNC:
		PassengerSync(pPacket);
		break;
	case ID_AIM_SYNC:
		AimSync(pPacket);
		break;
	default:
		break;
	}
}

void CNet::NewConnection(const Packet* pPacket)
{
	char szIP[16] = {};
	GetIP(szIP, pPacket->playerIndex);
	// The budget is reset before the record is made, so the new connection does not inherit the
	// previous occupant's counts or kick flag.
	CBudget::Reset(pPacket->playerIndex);
	// An index at or beyond PLAYER_SLOTS gets no record and no connect callback, but it is still
	// printed.
	CPlayerPool* pPlayer = pPacket->playerIndex < PLAYER_SLOTS
	                           ? CPlayerPoolManager::New(static_cast<uint8_t>(pPacket->playerIndex))
	                           : nullptr;
	if (pPlayer) {
		pPlayer->SetIP(szIP);
		pPlayer->SetPlayerID(pPacket->playerId);
		CCallbacks::PlayerConnect(pPlayer);
	}
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC("CONNECTION", COLOUR_RED, "Incoming [%s] | Index [%i]", szIP, pPacket->playerIndex);
}

void CNet::GetIP(char* szIP, int iIndex)
{
	if (!CGameEndpoint::Get())
		return;
	// Without an endpoint, szIP is left as the caller filled it; both callers zero it first.
	netkit::ServerEndpoint::GetPlayerIPFromID(CGameEndpoint::Get()->GetPlayerIDFromIndex(iIndex), szIP, nullptr);
}

void CNet::ProcessPings()
{
	if (!CGameEndpoint::Get() || !CGameEndpoint::Get()->IsActive())
		return;
	uint32_t uiNow = netkit::GetTime();
	// Due when now has reached the mark (the first turn always is).
	if (iNextPingUpdate != 0 && uiNow - iNextPingUpdate >= 0x80000000u)
		return;
	// Example: with the mark at 5000, a time of 4990 gives a difference of 0xFFFFFFF6, so the
	// refresh is skipped. A time of 5000 gives 0, so the pings refresh and the next mark is 6000.
	iNextPingUpdate = uiNow + 1000;
	CPlayerPoolManager::ForEach([](CPlayerPool* pPlayer) {
		// The endpoint's last ping is narrowed to int16_t when it is stored.
		pPlayer->SetPing(static_cast<int16_t>(CGameEndpoint::Get()->GetLastPing(pPlayer->GetPlayerID())));
	});
}

void CNet::PlayerClosed(CPlayerPool* pPlayer)
{
	// BeginRemoval stops a second part sequence, such as a kick already under way, from running
	// for the same record.
	if (!pPlayer->BeginRemoval())
		return;
	// Order: out of the vehicle, the part message to clients, the part packets, the script event,
	// then the plug-in callback. The record is removed only if no handler removed it first.
	CPlayerRef ref(pPlayer);
	uint8_t ucID = ref.ID();
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC("CONNECTION", COLOUR_RED, "Closed [%s] | Index [%i]", pPlayer->GetIP(), ucID);
	RemoveFromVehicle(pPlayer);
	if (ref.Gone())
		return;
	CNetSends::PlayerPart(ucID, PARTREASON_DISCONNECTED);
	CPlayerSendPackets::Part(pPlayer, PARTREASON_DISCONNECTED);
	RaisePlayerEvent("onPlayerPart", pPlayer, PARTREASON_DISCONNECTED);
	if (ref.Gone())
		return;
	CCallbacks::PlayerPart(pPlayer, PARTREASON_DISCONNECTED);
	if (ref.Gone())
		return;
	RemovePlayerRecord(pPlayer);
}

// Unlike PlayerClosed, clients and the part packets hear of the timeout only after the event and
// the callback have run. If a handler removed the player, neither is sent.
void CNet::PlayerLost(CPlayerPool* pPlayer)
{
	if (!pPlayer->BeginRemoval())
		return;
	CPlayerRef ref(pPlayer);
	uint8_t ucID = ref.ID();
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC("CONNECTION", COLOUR_RED, "Lost [%s] | Index [%i]", pPlayer->GetIP(), ucID);
	RemoveFromVehicle(pPlayer);
	if (ref.Gone())
		return;
	RaisePlayerEvent("onPlayerPart", pPlayer, PARTREASON_TIMEOUT);
	if (ref.Gone())
		return;
	CCallbacks::PlayerPart(pPlayer, PARTREASON_TIMEOUT);
	if (ref.Gone())
		return;
	CNetSends::PlayerPart(ucID, PARTREASON_TIMEOUT);
	CPlayerSendPackets::Part(pPlayer, PARTREASON_TIMEOUT);
	RemovePlayerRecord(pPlayer);
}


