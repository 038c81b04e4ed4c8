// CNet: the game server endpoint. It starts and stops it, drains it every network
// turn, turns connection events into player records and part sequences, hands the
// sync messages to their handlers and refreshes the pings.
#pragma once

#include <cstdint>
#include <memory>

#include <netkit/netkit.h>

class CPlayerPool;

using netkit::Packet;
using netkit::PlayerID;
using netkit::RPCParameters;
using netkit::UNASSIGNED_PLAYER_ID;

// Part reasons as scripts, plug-ins and remote consoles see them.
enum : uint8_t {
	PARTREASON_TIMEOUT = 0,
	PARTREASON_DISCONNECTED = 1,
	PARTREASON_KICKED = 2,
	PARTREASON_BANNED = 3,
};

// The kit's connection events and the raw sync messages.
enum : uint8_t {
	ID_PLAYER_SYNC = 82,
	ID_VEHICLE_SYNC = 84,
	ID_PASSENGER_SYNC = 86,
	ID_AIM_SYNC = 87,
};

class CNet {
public:
	// Opens the game port, registers the client calls, loads the ban list and starts
	// the announcer; false when the port cannot be opened.
	static bool Start();
	// Disconnects every peer (100 ms), unregisters and destroys the endpoint.
	static void Stop();
	// Handles every pending message, then refreshes the pings.
	static void Listen();

	// Installs an endpoint that is not a real port (handler tests), or none, as the one
	// CGameEndpoint names.
	static void SetInterface(netkit::ServerEndpoint* pEndpoint);

	// One received message or connection event, as Listen dispatches it.
	static void HandlePacket(Packet* pPacket);
	// The message id, past a time-stamp prefix; 255 for none.
	static uint8_t GetPacketID(const Packet* pPacket);
	// Dotted IPv4 text of connection iIndex into 16 bytes; nothing while down.
	static void GetIP(char* szIP, int iIndex);
	static void ProcessPings();

	// The part sequences of a closed connection (and "Quit") and of a lost one.
	static void PlayerClosed(CPlayerPool* pPlayer);
	static void PlayerLost(CPlayerPool* pPlayer);

	// The real endpoint's UDP port, 0 when none is open.
	static uint16_t GetPort();
	// The real endpoint, null while the game port is down or runs on an installed endpoint.
	static netkit::Server* GetServer() { return m_pServer.get(); }

	// The one password rule of every path (configuration, scripts, plug-ins, remote consoles):
	// "none" and the empty text mean no password, and the setting then holds "none"; any other
	// text is the password. Stores the setting, sets the advertised flag to match and tells the
	// endpoint while it runs; one that starts later reads the setting. A null text, or one longer
	// than the setting's 31 characters, changes nothing and gives false.
	static bool SetPassword(const char* szPassword);

	static uint32_t iNextPingUpdate;

private:
	static void NewConnection(const Packet* pPacket);

	static std::unique_ptr<netkit::Server> m_pServer;
};
