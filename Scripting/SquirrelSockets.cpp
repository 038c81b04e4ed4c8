// Script TCP sockets. Each network turn hands a socket's reports and one received chunk to
// its script; what a peer sends is only ever passed on as text, never read by the server.
#include "SquirrelSockets.h"

#include <cstring>
#include <new>

#include "ConfigLoader.h"
#include "Scripting.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "Utils.h"

CPoolTable<CSquirrelSockets, MAX_SOCKETS, 0> CSquirrelSocketManager::m_Sockets;

namespace {

using netkit::PlayerID;
using netkit::UNASSIGNED_PLAYER_ID;

// Ids fit in the low 6 bits; the rest counts sockets ever made, so a handle is never reused.
constexpr unsigned kHandleIDBits = 6;
static_assert(MAX_SOCKETS <= (1u << kHandleIDBits));
uintptr_t g_uiSocketsMade = 0;

bool IsPort(int iPort)
{
	return iPort >= 0 && iPort <= 0xFFFF;
}

} // namespace

// ---------------------------------------------------------------- client table

uint8_t CSquirrelSocketConnectionsMgr::New(PlayerID address)
{
	for (uint8_t i = 0; i < MAX_SOCKET_CLIENTS; ++i) {
		if (m_Clients[i] == UNASSIGNED_PLAYER_ID) {
			m_Clients[i] = address;
			++m_ucCount;
			return i;
		}
	}
	return SOCKET_NO_CLIENT;
}

uint8_t CSquirrelSocketConnectionsMgr::Find(PlayerID address) const
{
	if (address == UNASSIGNED_PLAYER_ID)
		return SOCKET_NO_CLIENT;
	for (uint8_t i = 0; i < MAX_SOCKET_CLIENTS; ++i)
		if (m_Clients[i] == address)
			return i;
	return SOCKET_NO_CLIENT;
}

PlayerID CSquirrelSocketConnectionsMgr::Find(uint8_t ucIndex) const
{
	return ucIndex < MAX_SOCKET_CLIENTS ? m_Clients[ucIndex] : UNASSIGNED_PLAYER_ID;
}

bool CSquirrelSocketConnectionsMgr::Remove(PlayerID address)
{
	uint8_t ucIndex = Find(address);
	if (ucIndex == SOCKET_NO_CLIENT)
		return false;
	Remove(ucIndex);
	return true;
}

void CSquirrelSocketConnectionsMgr::Remove(uint8_t ucIndex)
{
	if (ucIndex >= MAX_SOCKET_CLIENTS || m_Clients[ucIndex] == UNASSIGNED_PLAYER_ID)
		return;
	m_Clients[ucIndex] = UNASSIGNED_PLAYER_ID;
	--m_ucCount;
}

void CSquirrelSocketConnectionsMgr::RemoveAll()
{
	for (PlayerID& address : m_Clients)
		address = UNASSIGNED_PLAYER_ID;
	m_ucCount = 0;
}

// ---------------------------------------------------------------- one socket

CSquirrelSockets::CSquirrelSockets(uint8_t ucID)
	: m_ucID(ucID), m_pTCP(new (std::nothrow) netkit::TCPInterface),
	  m_uiHandle((++g_uiSocketsMade << kHandleIDBits) | ucID)
{
}

CSquirrelSockets::~CSquirrelSockets()
{
	if (m_pTCP)
		m_pTCP->Stop();
}

void CSquirrelSockets::ClearMarks()
{
	m_bConnected = false;
	m_bServerMode = false;
	m_bConnecting = false;
	m_Clients.RemoveAll();
}

void CSquirrelSockets::Connect(const char* szHost, int iPort)
{
	if (!m_pTCP || m_bConnected || m_bConnecting || !szHost || !IsPort(iPort))
		return;
	// Already running after an earlier attempt or a lost connection: that is fine.
	if (!m_pTCP->IsStarted() && !m_pTCP->Start(0, 0))
		return;
	m_bConnecting = true;
	m_pTCP->Connect(szHost, static_cast<uint16_t>(iPort));
}

bool CSquirrelSockets::Disconnect()
{
	if (!m_bConnected)
		return false;
	// A server closes its clients' connections; one listening for none closes no connection.
	bool bClosed = !m_bServerMode || m_Clients.Count() > 0;
	if (m_pTCP)
		m_pTCP->Stop();
	ClearMarks();
	m_bTurnEnded = true;
	return bClosed;
}

bool CSquirrelSockets::Start(int iPort, int iMaxClients)
{
	if (!m_pTCP || !IsPort(iPort))
		return false;
	if (m_bConnected)
		return true;
	if (m_bConnecting)
		return false;
	// Left running by a failed attempt or a lost connection: an unconnected socket may serve.
	m_pTCP->Stop();
	// The kit closes clients above the table's size at once.
	uint16_t usMax = static_cast<uint16_t>(iMaxClients < 0 ? 0 : iMaxClients > MAX_SOCKET_CLIENTS ? MAX_SOCKET_CLIENTS : iMaxClients);
	// A server bound to one address keeps its script sockets on it too.
	if (!m_pTCP->Start(static_cast<uint16_t>(iPort), usMax, CConfigLoader::GetListenIP()))
		return false;
	m_bConnected = true;
	m_bServerMode = true;
	return true;
}

void CSquirrelSockets::Stop()
{
	if (m_pTCP)
		m_pTCP->Stop();
	ClearMarks();
	m_bTurnEnded = true;
}

// The kit's refusal needs no handling here: a connection it cannot take the whole text for
// is ended there, and its loss reaches the lost-connection function like any other.
void CSquirrelSockets::Send(const char* szText, uint8_t ucIndex)
{
	if (!m_pTCP || !szText)
		return;
	size_t length = strlen(szText);
	if (!m_bServerMode) {
		if (m_bConnected)
			m_pTCP->Send(szText, length, m_PeerAddress);
		return;
	}
	if (ucIndex != SOCKET_NO_CLIENT) {
		PlayerID address = m_Clients.Find(ucIndex);
		if (address != UNASSIGNED_PLAYER_ID)
			m_pTCP->Send(szText, length, address);
		return;
	}
	for (uint8_t i = 0; i < MAX_SOCKET_CLIENTS; ++i) {
		PlayerID address = m_Clients.Find(i);
		if (address != UNASSIGNED_PLAYER_ID)
			m_pTCP->Send(szText, length, address);
	}
}

void CSquirrelSockets::CloseConnection(uint8_t ucIndex)
{
	PlayerID address = m_Clients.Find(ucIndex);
	if (m_pTCP && m_bServerMode && address != UNASSIGNED_PLAYER_ID)
		m_pTCP->CloseConnection(address);
}

void CSquirrelSockets::SetFunction(const char* szName)
{
	CUtils::Strcpy(m_szFunction, szName, sizeof(m_szFunction));
}

void CSquirrelSockets::SetNewConnFunction(const char* szName)
{
	CUtils::Strcpy(m_szNewConnFunction, szName, sizeof(m_szNewConnFunction));
}

void CSquirrelSockets::SetLostConnFunction(const char* szName)
{
	CUtils::Strcpy(m_szLostConnFunction, szName, sizeof(m_szLostConnFunction));
}

template <class Pushes>
void CSquirrelSockets::Call(CSquirrel* pScript, const char* szFunction, Pushes pushes)
{
	if (m_bTurnEnded || !pScript || !szFunction[0] || !pScript->PushFunction(szFunction))
		return;
	pushes(pScript);
	m_bInCallback = true;
	pScript->CallFunction();
	m_bInCallback = false;
}

void CSquirrelSockets::Process()
{
	netkit::TCPInterface* pTCP = m_pTCP.get();
	if (!pTCP || !pTCP->IsStarted())
		return;
	m_bTurnEnded = false;
	CSquirrel* pScript = m_iParentScript >= 0 ? CSquirrelManager::Find(static_cast<uint8_t>(m_iParentScript)) : nullptr;
	netkit::TCPPacket* pPacket = pTCP->Receive();

	auto pushClient = [](uint8_t ucIndex, PlayerID address) {
		return [ucIndex, address](CSquirrel* p) {
			char szIP[16];
			netkit::FormatIP(address, szIP);
			p->PushInteger(ucIndex);
			p->PushString(szIP);
			p->PushInteger(address.port);
		};
	};

	PlayerID address = pTCP->HasCompletedConnectionAttempt();
	if (address != UNASSIGNED_PLAYER_ID) {
		m_bConnected = true;
		m_bConnecting = false;
		m_PeerAddress = address;
		Call(pScript, m_szNewConnFunction, [](CSquirrel*) {});
	}
	if (!m_bTurnEnded && pTCP->HasFailedConnectionAttempt() != UNASSIGNED_PLAYER_ID)
		m_bConnecting = false;

	if (!m_bTurnEnded && (address = pTCP->HasNewConnection()) != UNASSIGNED_PLAYER_ID) {
		uint8_t ucIndex = m_Clients.New(address);
		if (ucIndex == SOCKET_NO_CLIENT)
			pTCP->CloseConnection(address);
		else
			Call(pScript, m_szNewConnFunction, pushClient(ucIndex, address));
	}

	if (!m_bTurnEnded && (address = pTCP->HasLostConnection()) != UNASSIGNED_PLAYER_ID) {
		uint8_t ucIndex = m_Clients.Find(address);
		if (ucIndex != SOCKET_NO_CLIENT) {
			Call(pScript, m_szLostConnFunction, pushClient(ucIndex, address));
			m_Clients.Remove(address);
		} else if (!m_bServerMode) {
			m_bConnected = false; // the script may connect again
		}
	}

	if (!m_bTurnEnded && pPacket) {
		const char* szText = reinterpret_cast<const char*>(pPacket->data);
		if (m_bServerMode) {
			uint8_t ucIndex = m_Clients.Find(pPacket->playerId);
			Call(pScript, m_szFunction, [&](CSquirrel* p) {
				p->PushInteger(ucIndex);
				p->PushString(szText);
			});
		} else {
			Call(pScript, m_szFunction, [&](CSquirrel* p) { p->PushString(szText); });
		}
	}
	if (pPacket)
		pTCP->DeallocatePacket(pPacket);
}

// ---------------------------------------------------------------- the table

CSquirrelSockets* CSquirrelSocketManager::New()
{
	return m_Sockets.NewAuto();
}

CSquirrelSockets* CSquirrelSocketManager::New(uint8_t ucID)
{
	return m_Sockets.New(ucID);
}

CSquirrelSockets* CSquirrelSocketManager::Find(uint8_t ucID)
{
	return m_Sockets.Find(ucID);
}

CSquirrelSockets* CSquirrelSocketManager::FindByHandle(uintptr_t uiHandle)
{
	CSquirrelSockets* pSocket = Find(static_cast<uint8_t>(uiHandle & ((1u << kHandleIDBits) - 1)));
	return pSocket && pSocket->GetHandle() == uiHandle ? pSocket : nullptr;
}

bool CSquirrelSocketManager::Remove(CSquirrelSockets* pSocket)
{
	if (!m_Sockets.Take(pSocket))
		return false;
	// Its own callback is still running: ProcessSockets frees it once that returns.
	if (pSocket->InCallback())
		pSocket->RequestDelete();
	else
		m_Sockets.Release(pSocket);
	return true;
}

bool CSquirrelSocketManager::Remove(uint8_t ucID)
{
	return Remove(Find(ucID));
}

// Through Remove, not the table's RemoveAll: a socket whose callback runs is freed later.
void CSquirrelSocketManager::RemoveAll()
{
	for (uint8_t i = 0; i < MAX_SOCKETS; ++i)
		Remove(Find(i));
}

// Not the table's scan: a socket deleted by its own callback is not counted as seen, so
// the pass still reaches every socket after it.
void CSquirrelSocketManager::ProcessSockets()
{
	ScopedLock lock(CScripting::GetMutex());
	for (uint8_t i = 0, seen = 0; i < MAX_SOCKETS && seen < Count(); ++i) {
		CSquirrelSockets* pSocket = Find(i);
		if (!pSocket)
			continue;
		pSocket->Process();
		if (pSocket->IsDeleteRequested())
			m_Sockets.Release(pSocket); // already out of the table
		else
			++seen;
	}
}
