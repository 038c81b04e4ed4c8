// Script TCP sockets: one socket (a server with up to 128 clients, or a client of one
// address) on netkit's TCP interface, its client table, and the table of 50 sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <netkit/tcp.h>

#include "PoolTable.h"

class CSquirrel;

constexpr uint8_t MAX_SOCKETS = 50;
constexpr uint8_t MAX_SOCKET_CLIENTS = 128;
// A client index that names no client: the table was full, or the address is not in it.
// As the index of Send it means every client (or the server, in client mode).
constexpr uint8_t SOCKET_NO_CLIENT = 255;
constexpr size_t SOCKET_FUNCTION_SIZE = 128; // 127 characters and a terminator

// The clients of one server-mode socket; a client's index is its slot.
class CSquirrelSocketConnectionsMgr {
public:
	// The lowest free slot, or 255 when all 128 are taken.
	uint8_t New(netkit::PlayerID address);
	// The slot holding the address, or 255.
	uint8_t Find(netkit::PlayerID address) const;
	// The address in a slot; unassigned for a free slot or an index of 128 or more.
	netkit::PlayerID Find(uint8_t ucIndex) const;
	bool Remove(netkit::PlayerID address);
	void Remove(uint8_t ucIndex);
	void RemoveAll();
	uint8_t Count() const { return m_ucCount; }

private:
	uint8_t m_ucCount = 0;
	netkit::PlayerID m_Clients[MAX_SOCKET_CLIENTS];
};

class CSquirrelSockets {
public:
	explicit CSquirrelSockets(uint8_t ucID);
	// Stops the interface and frees it with the client table.
	~CSquirrelSockets();
	CSquirrelSockets(const CSquirrelSockets&) = delete;
	CSquirrelSockets& operator=(const CSquirrelSockets&) = delete;

	// Begins a background attempt to a dotted IPv4 host; refused while connected, while an
	// attempt is pending and for a port outside 0-65535.
	void Connect(const char* szHost, int iPort);
	// Stops the interface, clears both marks and the client table; true when that closed a
	// connection: the client's to its server, or a server's to at least one client.
	bool Disconnect();
	// Listens on the port for up to iMaxClients clients (at most 128): true, and nothing
	// changes, when already connected; false while a client attempt is pending or when the
	// port cannot be opened.
	bool Start(int iPort, int iMaxClients);
	// Closes every connection, clears both marks and the client table.
	void Stop();
	// The text's bytes: in server mode to one client, or to every client with index 255; in
	// client mode to the server once connected. A connection whose send queue the text would
	// overflow is ended instead, never cut in its middle; a client's loss is then reported.
	void Send(const char* szText, uint8_t ucIndex);
	// Server mode: closes one client's connection; it leaves the table when the loss arrives.
	void CloseConnection(uint8_t ucIndex);

	void SetFunction(const char* szName);
	void SetNewConnFunction(const char* szName);
	void SetLostConnFunction(const char* szName);
	void SetParentScript(int32_t iScript) { m_iParentScript = iScript; }
	uint8_t GetID() const { return m_ucID; }
	// What a script instance keeps: the id and a number never given to another socket.
	uintptr_t GetHandle() const { return m_uiHandle; }
	bool IsConnected() const { return m_bConnected; }
	bool IsServerMode() const { return m_bServerMode; }
	const CSquirrelSocketConnectionsMgr& GetClients() const { return m_Clients; }
	netkit::TCPInterface* GetInterface() const { return m_pTCP.get(); }

	// One network turn: at most one report of each kind and one chunk.
	void Process();

	// Deleted from inside its own callback: freed once the callback has returned.
	bool InCallback() const { return m_bInCallback; }
	void RequestDelete() { m_bDeleteRequested = m_bTurnEnded = true; }
	bool IsDeleteRequested() const { return m_bDeleteRequested; }

private:
	// Calls a function of the parent script, unless this turn of the socket has ended.
	template <class Pushes>
	void Call(CSquirrel* pScript, const char* szFunction, Pushes pushes);
	void ClearMarks();

	uint8_t m_ucID;
	bool m_bConnected = false;
	bool m_bServerMode = false;
	bool m_bConnecting = false; // client mode: an attempt is pending
	std::unique_ptr<netkit::TCPInterface> m_pTCP;
	CSquirrelSocketConnectionsMgr m_Clients;
	netkit::PlayerID m_PeerAddress;
	int32_t m_iParentScript = -1;
	char m_szFunction[SOCKET_FUNCTION_SIZE] = "";
	char m_szNewConnFunction[SOCKET_FUNCTION_SIZE] = "";
	char m_szLostConnFunction[SOCKET_FUNCTION_SIZE] = "";
	uintptr_t m_uiHandle;
	bool m_bInCallback = false;
	bool m_bTurnEnded = false;
	bool m_bDeleteRequested = false;
};

class CSquirrelSocketManager {
public:
	// The lowest free id; null when 50 sockets exist or memory runs out.
	static CSquirrelSockets* New();
	static CSquirrelSockets* New(uint8_t ucID);
	static CSquirrelSockets* Find(uint8_t ucID);
	// The socket a script instance keeps, or null once it has been deleted.
	static CSquirrelSockets* FindByHandle(uintptr_t uiHandle);
	// Frees the slot and the socket (after its callback, when one is running); false when it
	// is not one of ours.
	static bool Remove(CSquirrelSockets* pSocket);
	static bool Remove(uint8_t ucID);
	static void RemoveAll();
	// The lowest free id, or 50 when every slot is taken.
	static uint8_t FindFreeID() { return static_cast<uint8_t>(m_Sockets.LastFreeID()); }
	static uint8_t Count() { return static_cast<uint8_t>(m_Sockets.Count()); }
	// Every socket's turn, ids upward; once per network turn.
	static void ProcessSockets();

private:
	// Every id is automatic: a new socket takes the lowest free one.
	static CPoolTable<CSquirrelSockets, MAX_SOCKETS, 0> m_Sockets;
};
