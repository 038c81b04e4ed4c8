// CRcon: the remote administration console endpoint. It starts and stops it, drains
// it every network turn, keeps the user table in step with its connections and hands
// each command to its family's parser; every notification leaves through Broadcast.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <netkit/netkit.h>

#include "RconPacket.h"

class CRcon {
public:
	// Opens the console port (RconPort on ListenIP) with the administrator password as
	// the connection password; false, and the console stays off, without a password
	// or when the port cannot be opened.
	static bool Start();
	static void Listen();
	// Waits for any send in progress on another thread, then closes the endpoint.
	static void Stop();
	// What the senders test first; null while the console is off.
	static netkit::ServerEndpoint* GetInterface() { return m_pRak.load(); }
	// The real endpoint, for its datagram hooks (SetQueryHook, SetBannedHook) and the hold
	// of admissions at start-up; null while the console is off or runs on an installed
	// endpoint.
	static netkit::Server* GetServer() { return m_pServer.get(); }
	// Installs an endpoint that is not a real port (tests), or none.
	static void SetInterface(netkit::ServerEndpoint* pEndpoint);
	// The UDP port of the real endpoint, 0 when none is open.
	static uint16_t GetPort();

	// One received message or connection event, as Listen dispatches it.
	static void HandlePacket(const netkit::Packet* pPacket);
	// Dotted IPv4 text of connection ucIndex into 16 bytes; nothing while off.
	static void GetIP(char* szIP, uint8_t ucIndex);

	// To every connected console, ordering channel 0.
	static void Broadcast(const netkit::BitStream& bs, const RconSendClass& sendClass);

private:
	static void Closed(const netkit::Packet* pPacket, int iColour, const char* szFormat);

	static std::atomic<netkit::ServerEndpoint*> m_pRak;
	static std::unique_ptr<netkit::Server> m_pServer;
};
