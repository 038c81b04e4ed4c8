// The bot client: connection, calls, and the receive queue.
#include "Bot.h"

#include <chrono>
#include <thread>

namespace bot {

// Reads the steady clock, so deadlines built from it do not move when the wall clock is changed;
// every timeout and receipt stamp in this file uses it.
uint64_t NowUs()
{
	using namespace std::chrono;
	return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

// Maps a packet's first byte to the name it is queued under; a null result makes Poll drop the
// packet.
const char* EventName(unsigned char id)
{
	switch (id) {
	case netkit::ID_CONNECTION_ACCEPTED: return "ConnectionAccepted";
	case netkit::ID_CONNECTION_ATTEMPT_FAILED: return "ConnectionAttemptFailed";
	case netkit::ID_SERVER_FULL: return "ServerFull";
	case netkit::ID_DISCONNECTION_NOTIFICATION: return "Disconnected";
	case netkit::ID_CONNECTION_LOST: return "ConnectionLost";
	case netkit::ID_INVALID_PASSWORD: return "InvalidPassword";
	case netkit::ID_CONNECTION_BANNED: return "ConnectionBanned";
	case 82: return "PlayerSync";
	case 84: return "VehicleSync";
	case 87: return "AimSync";
	default: return nullptr;
	}
}

// The 500 µs sleep between polling rounds in WaitFor, Silent, Connect and Join keeps those loops
// from spinning at full speed.
void PollPause()
{
	std::this_thread::sleep_for(std::chrono::microseconds(500));
}

} // namespace

std::unique_ptr<Bot> Bot::Create()
{
	std::unique_ptr<netkit::Client> client = netkit::Client::Create();
	// A client that cannot be made yields a null Bot, so no Bot exists without a client.
	if (!client)
		return nullptr;
	return std::unique_ptr<Bot>(new Bot(std::move(client)));
}

Bot::Bot(std::unique_ptr<netkit::Client> client) : m_pClient(std::move(client))
{
	// One handler per name in kServerRPCs; calls under any other name are not turned into messages
	// here.
	for (size_t i = 0; i < kServerRPCCount; ++i) {
		std::string name = kServerRPCs[i];
		m_pClient->RegisterAsRemoteProcedureCall(kServerRPCs[i], [this, name](netkit::RPCParameters* params) {
			Message m;
			m.name = name;
			// A negative bit count becomes 0; the byte count rounds up, so 12 bits copy 2 bytes
			// while bits keeps the exact 12.
			size_t bits = params->numberOfBitsOfData > 0 ? static_cast<size_t>(params->numberOfBitsOfData) : 0;
			m.bytes.assign(params->input, params->input + (bits + 7) / 8);
			m.bits = bits;
			Take(std::move(m));
		});
	}
}

Bot::~Bot()
{
	if (m_pClient->IsConnected())
		m_pClient->Disconnect(100);
}

void Bot::Take(Message m)
{
	// Stamped at intake with NowUs, so receivedUs compares directly with the deadlines below.
	m.receivedUs = NowUs();
	// Only an InitGame that decodes sets the own id; a malformed one leaves m_ucID as it was (255
	// at first).
	if (m.name == "InitGame") {
		if (std::optional<InitGame> g = DecodeInitGame(m))
			m_ucID = g->ownID;
	}
	++m_Counts[m.name];
	// The listener runs before the move into the queue, so it sees every message even with
	// queueing off; with the steps swapped it would get a moved-from message.
	if (m_Listener)
		m_Listener(m);
	if (m_bQueue)
		m_Queue.push_back(std::move(m));
}

void Bot::Poll()
{
	while (netkit::Packet* p = m_pClient->Receive()) {
		// A zero-length packet skips the lookup so data[0] is never read; packets with no name are
		// dropped.
		if (const char* name = p->length ? EventName(p->data[0]) : nullptr) {
			Message m;
			m.name = name;
			m.bytes.assign(p->data, p->data + p->length);
			m.bits = p->bitSize;
			Take(std::move(m));
		}
		// Every packet goes back to the kit, whether it was kept or not.
		m_pClient->DeallocatePacket(p);
	}
}

std::optional<Message> Bot::Find(const std::string& name)
{
	// Searches in arrival order and takes the oldest match; an empty name takes the front of the
	// queue.
	for (auto it = m_Queue.begin(); it != m_Queue.end(); ++it) {
		if (name.empty() || it->name == name) {
			Message m = std::move(*it);
			// Returns right after the erase, since the erase invalidates the iterator.
			m_Queue.erase(it);
			return m;
		}
	}
	return std::nullopt;
}

std::optional<Message> Bot::WaitFor(const std::string& name, uint32_t timeoutMs)
{
	// The deadline is in microseconds: timeoutMs 250 gives now + 250000. A poll and a search run
	// before the deadline check, so a timeout of 0 still returns a message that has already
	// arrived.
	uint64_t until = NowUs() + uint64_t{timeoutMs} * 1000;
	for (;;) {
		Poll();
		if (std::optional<Message> m = Find(name))
			return m;
		if (NowUs() >= until)
			return std::nullopt;
		PollPause();
	}
}

bool Bot::Silent(const std::string& name, uint32_t windowMs)
{
	uint64_t until = NowUs() + uint64_t{windowMs} * 1000;
	for (;;) {
		Poll();
		// Only looks, never removes, so a matching message queued before the call makes the result
		// false at once; Clear first to judge only new arrivals.
		for (const Message& m : m_Queue)
			if (name.empty() || m.name == name)
				return false;
		if (NowUs() >= until)
			return true;
		PollPause();
	}
}

std::string Bot::Connect(const std::string& host, uint16_t port, const char* password, uint32_t timeoutMs,
                         const std::string& from, uint16_t fromPort)
{
	// A refused connect returns "" at once, the same as a timeout.
	if (!m_pClient->Connect(host.c_str(), port, password, from.c_str(), fromPort))
		return "";
	uint64_t until = NowUs() + uint64_t{timeoutMs} * 1000;
	for (;;) {
		Poll();
		// Each round checks the outcomes in this order and removes only the first one found;
		// "Disconnected" or "ConnectionLost" ends nothing here, so the wait runs on to the
		// timeout.
		for (const char* outcome : {"ConnectionAccepted", "InvalidPassword", "ServerFull", "ConnectionBanned",
		                            "ConnectionAttemptFailed"})
			if (Find(outcome))
				return outcome;
		if (NowUs() >= until)
			return "";
		PollPause();
	}
}

void Bot::Disconnect()
{
	m_pClient->Disconnect(100);
}

bool Bot::Join(const std::string& nick, uint32_t timeoutMs)
{
	if (!Call("ClientJoin", EncodeClientJoin(nick)))
		return false;
	uint64_t until = NowUs() + uint64_t{timeoutMs} * 1000;
	for (;;) {
		Poll();
		// InitGame and ConnectionRejected stay queued for a later WaitFor to decode; whichever is
		// earlier in the queue decides, including one queued before Join.
		for (const Message& m : m_Queue) {
			if (m.name == "InitGame")
				return true;
			if (m.name == "ConnectionRejected")
				return false;
		}
		if (NowUs() >= until)
			return false;
		PollPause();
	}
}

bool Bot::Call(const char* name, const netkit::BitStream& payload)
{
	// Returns the kit's send result only; the server's reply arrives through later polls.
	bool bSent = m_pClient->RPC(name, payload, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
	Poll(); // the kit sends on the polling thread
	return bSent;
}

bool Bot::SendRaw(const netkit::BitStream& message, netkit::PacketPriority priority,
                  netkit::PacketReliability reliability)
{
	bool bSent = m_pClient->Send(message, priority, reliability, 0);
	// Polls after sending for the same reason as Call.
	Poll();
	return bSent;
}

} // namespace bot
