// An in-memory game endpoint for handler tests: it records every send and answers
// the lookups from a table of connected peers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <netkit/netkit.h>

struct SentMessage {
	std::string name;                 // the RPC name; empty for a raw message
	std::vector<unsigned char> bytes;
	size_t bits = 0;
	netkit::PacketPriority priority{};
	netkit::PacketReliability reliability{};
	int channel = 0;
	netkit::PlayerID target;
	bool broadcast = false;

	// Whether a peer at address id receives it.
	bool Reaches(const netkit::PlayerID& id) const
	{
		if (!broadcast)
			return target == id;
		return !(target == id);
	}
	std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

class FakeEndpoint : public netkit::ServerEndpoint {
public:
	std::vector<SentMessage> sent;
	// Index n holds the peer of connection n (UNASSIGNED for none).
	std::vector<netkit::PlayerID> peers = std::vector<netkit::PlayerID>(64);
	int iPing = 0;
	// Told of every send, after it is recorded (ordering tests).
	void (*pfnOnSend)(const SentMessage&) = nullptr;
	// Every connection closed by the server, in order, and a hook told of each.
	std::vector<netkit::PlayerID> closed;
	void (*pfnOnClose)(const netkit::PlayerID&) = nullptr;
	// The connection password; none until the server sets one.
	std::optional<std::string> password;

	bool IsActive() const override { return true; }
	bool Send(const netkit::BitStream& message, netkit::PacketPriority priority, netkit::PacketReliability reliability,
	          int channel, netkit::PlayerID target, bool broadcast) override;
	bool Send(const unsigned char* data, size_t length, netkit::PacketPriority priority,
	          netkit::PacketReliability reliability, int channel, netkit::PlayerID target, bool broadcast) override;
	bool RPC(const char* name, const netkit::BitStream& parameters, netkit::PacketPriority priority,
	         netkit::PacketReliability reliability, int channel, netkit::PlayerID target, bool broadcast) override;
	void CloseConnection(netkit::PlayerID id) override
	{
		closed.push_back(id);
		if (pfnOnClose)
			pfnOnClose(id);
	}
	int GetIndexFromPlayerID(netkit::PlayerID id) const override;
	netkit::PlayerID GetPlayerIDFromIndex(int index) const override;
	int GetLastPing(netkit::PlayerID) const override { return iPing; }
	// The player limit the server last set.
	unsigned short usAllowedPlayers = 50;
	void SetAllowedPlayers(unsigned short usCount) override { usAllowedPlayers = usCount; }
	unsigned short GetAllowedPlayers() const override { return usAllowedPlayers; }
	void SetPassword(const char* password) override
	{
		if (password)
			this->password = password;
		else
			this->password.reset();
	}
	bool HasPassword() const override { return password.has_value(); }
	void AddToBanList(const char*) override {}
	void RemoveFromBanList(const char*) override {}
	void ClearBanList() override {}
	bool IsBanned(const char*) const override { return false; }

	// Messages of one name (empty: raw messages) that reach a peer, in send order.
	std::vector<SentMessage> To(const netkit::PlayerID& id, const std::string& name) const;
	std::vector<std::string> Names() const;

private:
	void Record(SentMessage message);
};
