// The remote console endpoint: start and stop, the per-turn drain, the connection
// events and the dispatch of commands by family.
#include "Rcon.h"

#include <mutex>

#include "ConfigLoader.h"
#include "Console.h"
#include "PasswordGuard.h"
#include "Query.h"
#include "RconPacket.h"
#include "RconPool.h"
#include "RecvPackets.h"

std::atomic<netkit::ServerEndpoint*> CRcon::m_pRak{nullptr};
std::unique_ptr<netkit::Server> CRcon::m_pServer;

namespace {

// Held by every send and by Stop, so the endpoint never goes while a send from the
// main thread or a plug-in thread is inside it.
std::mutex sendMutex;

} // namespace

bool CRcon::Start()
{
	const char* szPassword = CConfigLoader::GetRconPassword();
	if (!szPassword[0]) {
		CConsole::PrintC("RCON", COLOUR_RED, "Remote Console not started: no AdminPassword");
		return false;
	}
	std::unique_ptr<netkit::Server> pServer = netkit::Server::Create();
	if (!pServer)
		return false;
	const char* szBindIP = CConfigLoader::GetListenIP();
	if (!pServer->Start(CConfigLoader::GetRconMaxUsers(), CConfigLoader::GetRconPort(),
	                    szBindIP[0] ? szBindIP : nullptr)) {
		CConsole::PrintC("RCON", COLOUR_RED, "Could not open the Remote Console port %i",
		                 CConfigLoader::GetRconPort());
		return false;
	}
	// As for the game port: the setting is the port bound, also when the system picked it.
	CConfigLoader::SetRconPort(pServer->GetPort());
	pServer->SetPassword(szPassword);
	CPasswordGuard::Install(*pServer, PasswordKind::Admin);
	// Server browsers may ask the console port too.
	InstallQueryHooks(*pServer);
	m_pServer = std::move(pServer);
	m_pRak = m_pServer.get();
	CConsole::PrintTime("*** Remote Console started on port %i ***", COLOUR_WHITE, 25, CConfigLoader::GetRconPort());
	return true;
}

void CRcon::Stop()
{
	std::unique_ptr<netkit::Server> pServer;
	{
		std::lock_guard<std::mutex> lock(sendMutex);
		m_pRak = nullptr;
		pServer = std::move(m_pServer);
	}
	// No send can reach it any more.
	pServer.reset();
}

void CRcon::SetInterface(netkit::ServerEndpoint* pEndpoint)
{
	std::lock_guard<std::mutex> lock(sendMutex);
	m_pRak = pEndpoint;
}

uint16_t CRcon::GetPort()
{
	return m_pServer ? m_pServer->GetPort() : 0;
}

void CRcon::Listen()
{
	if (!m_pServer)
		return;
	while (netkit::Packet* pPacket = m_pServer->Receive()) {
		HandlePacket(pPacket);
		m_pServer->DeallocatePacket(pPacket);
	}
}

void CRcon::Broadcast(const netkit::BitStream& bs, const RconSendClass& sendClass)
{
	std::lock_guard<std::mutex> lock(sendMutex);
	if (netkit::ServerEndpoint* pRak = m_pRak.load())
		pRak->Send(bs, sendClass.priority, sendClass.reliability, 0, netkit::UNASSIGNED_PLAYER_ID, true);
}

void CRcon::GetIP(char* szIP, uint8_t ucIndex)
{
	if (netkit::ServerEndpoint* pRak = m_pRak.load())
		netkit::ServerEndpoint::GetPlayerIPFromID(pRak->GetPlayerIDFromIndex(ucIndex), szIP, nullptr);
}

void CRcon::Closed(const netkit::Packet* pPacket, int iColour, const char* szFormat)
{
	// By index and address, as for commands: the end of one connection never
	// removes the user of another from the same address and port.
	CRconPool* pUser = CRconPoolManager::FindConnection(pPacket->playerIndex, pPacket->playerId);
	if (!pUser)
		return;
	if (CConfigLoader::GetOutputConsole())
		CConsole::PrintC("RCON", iColour, szFormat, pUser->GetIP());
	CRconPoolManager::Remove(pUser);
}

void CRcon::HandlePacket(const netkit::Packet* pPacket)
{
	if (!pPacket || !pPacket->data || pPacket->length == 0)
		return;
	switch (pPacket->data[0]) {
	case netkit::ID_NEW_INCOMING_CONNECTION: {
		char szIP[16] = {};
		uint8_t ucIndex = static_cast<uint8_t>(pPacket->playerIndex);
		GetIP(szIP, ucIndex);
		CRconPool* pUser = pPacket->playerIndex < RCON_SLOTS ? CRconPoolManager::New(ucIndex) : nullptr;
		if (pUser) {
			pUser->SetIP(szIP);
			pUser->SetConnectionID(pPacket->playerId);
		}
		if (CConfigLoader::GetOutputConsole())
			CConsole::PrintC("RCON", COLOUR_GREEN, "%s Connected", szIP);
		break;
	}
	case netkit::ID_DISCONNECTION_NOTIFICATION:
		Closed(pPacket, COLOUR_YELLOW, "%s Disconnected");
		break;
	case netkit::ID_CONNECTION_LOST:
		Closed(pPacket, COLOUR_RED, "%s Connection lost.");
		break;
	case ID_RCON_MISC:
	case ID_RCON_GAME:
	case ID_RCON_PLAYER:
	case ID_RCON_VEHICLE:
	case ID_RCON_PICKUP: {
		static void (*const kParsers[])(const netkit::Packet*) = {
			&CMiscRecvPackets::Parse,    &CGameRecvPackets::Parse,   &CPlayerRecvPackets::Parse,
			&CVehicleRecvPackets::Parse, &CPickupRecvPackets::Parse,
		};
		kParsers[pPacket->data[0] - ID_RCON_MISC](pPacket);
		break;
	}
	default:
		break;
	}
}
