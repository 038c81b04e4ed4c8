// A game client for tests and load: it connects through netkit's client endpoint,
// joins, sends calls and sync reports, and queues everything the server sends so a
// caller can wait for a message by name or check that none came.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <netkit/netkit.h>

#include "Messages.h"

namespace bot {

uint64_t NowUs();

class Bot {
public:
	// Null when the network library cannot start.
	static std::unique_ptr<Bot> Create();
	~Bot();

	// Connects and waits for the outcome; the name of the event that came:
	// "ConnectionAccepted", "InvalidPassword", "ServerFull", "ConnectionBanned",
	// "ConnectionAttemptFailed", or "" on timeout. from: the local address to leave from
	// ("" for any); fromPort: the local port (0 for a free one).
	std::string Connect(const std::string& host, uint16_t port, const char* password, uint32_t timeoutMs,
	                    const std::string& from = "", uint16_t fromPort = 0);
	void Disconnect();
	bool IsConnected() const { return m_pClient->IsConnected(); }
	// Own player id from "InitGame" (255 before).
	uint8_t ID() const { return m_ucID; }

	// "ClientJoin", then waits for "InitGame" (true) or "ConnectionRejected" (false).
	bool Join(const std::string& nick, uint32_t timeoutMs);

	// Client calls and sync reports.
	bool Call(const char* name, const netkit::BitStream& payload);
	bool SendRaw(const netkit::BitStream& message,
	             netkit::PacketPriority priority = netkit::MEDIUM_PRIORITY,
	             netkit::PacketReliability reliability = netkit::UNRELIABLE);
	bool SendOnFoot(const _ONFOOT_SYNC_DATA& onFoot) { return SendRaw(EncodePlayerSync(onFoot)); }
	bool SendAim(const _ONFOOT_SYNC_DATA& onFoot, const _AIM_SYNC_DATA& aim)
	{
		return SendRaw(EncodeAimSync(onFoot, aim));
	}
	bool SendInCar(uint8_t vehicle, const _INCAR_SYNC_DATA& inCar) { return SendRaw(EncodeVehicleSync(vehicle, inCar)); }
	bool SendPassenger(uint8_t vehicle, uint32_t seat, float x, float y, float z)
	{
		return SendRaw(EncodePassengerSync(vehicle, seat, x, y, z));
	}

	// Takes in whatever has arrived (no waiting).
	void Poll();
	// The first queued message of that name ("" = any), taken off the queue;
	// polls until timeoutMs has passed.
	std::optional<Message> WaitFor(const std::string& name, uint32_t timeoutMs);
	// True when no message of that name ("" = any) arrives within windowMs;
	// what arrives meanwhile stays queued.
	bool Silent(const std::string& name, uint32_t windowMs);
	// Drops the queue (the counts stay).
	void Clear() { m_Queue.clear(); }
	// Without queueing: only counted (load mode).
	void SetQueueing(bool b) { m_bQueue = b; }
	// Told of every message as it arrives.
	void SetListener(std::function<void(const Message&)> fn) { m_Listener = std::move(fn); }

	const std::map<std::string, uint64_t>& Counts() const { return m_Counts; }
	netkit::Client& Client() { return *m_pClient; }

private:
	explicit Bot(std::unique_ptr<netkit::Client> client);
	void Take(Message m);
	std::optional<Message> Find(const std::string& name);

	std::unique_ptr<netkit::Client> m_pClient;
	std::deque<Message> m_Queue;
	std::map<std::string, uint64_t> m_Counts;
	std::function<void(const Message&)> m_Listener;
	bool m_bQueue = true;
	uint8_t m_ucID = 255;
};

} // namespace bot
