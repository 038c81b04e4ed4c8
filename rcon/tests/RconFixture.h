// The remote console against two in-memory endpoints: the game one of the handler
// tests and a console one, whose users connect by slot and whose every notice is
// recorded; commands are built with the console's own encodings.
#pragma once

#include <string>
#include <vector>

#include "AdminFixture.h"
#include "RconPacket.h"
#include "RconPool.h"
#include "Rcon.h"
#include "Server.h"

// 127.0.0.<slot + 1>, port 40000 + slot.
inline netkit::PlayerID ConsoleAddress(uint8_t slot)
{
	return netkit::PlayerID{0x0000007Fu | (uint32_t{static_cast<uint8_t>(slot + 1)} << 24),
	                        static_cast<uint16_t>(40000 + slot)};
}

inline void FeedConsole(uint8_t slot, const unsigned char* data, size_t length,
                        netkit::PlayerID from = netkit::UNASSIGNED_PLAYER_ID)
{
	netkit::Packet packet;
	// The packet points at the caller's bytes without copying them, so they must stay alive until
	// HandlePacket returns.
	packet.data = const_cast<unsigned char*>(data);
	packet.length = static_cast<unsigned>(length);
	packet.bitSize = static_cast<unsigned>(length * 8);
	// Unless another sender is given, the packet comes from the address ConsoleAddress gives the
	// slot.
	packet.playerId = from == netkit::UNASSIGNED_PLAYER_ID ? ConsoleAddress(slot) : from;
	packet.playerIndex = slot;
	CRcon::HandlePacket(&packet);
}

// One recorded notice, read past its family and sub-id.
struct Notice {
	uint8_t family = 0;
	uint8_t sub = 0;
	std::vector<unsigned char> bytes;
	bool broadcast = false;
	netkit::PacketPriority priority{};
	netkit::PacketReliability reliability{};

	// Returns a reader already past the family byte and the sub-id, so the caller starts at the
	// payload.
	CRconReader Reader() const
	{
		CRconReader in(bytes.data(), bytes.size());
		in.Skip(8);
		in.U8();
		return in;
	}
	// Uses the same "family/sub" form as the cases' keys, e.g. "92/14", so the two can be compared
	// as strings.
	std::string Key() const { return std::to_string(family) + "/" + std::to_string(sub); }
};

class RconTest : public AdminTest {
protected:
	void SetUp() override
	{
		AdminTest::SetUp();
		// Pools are cleared before and after each test, so no console from an earlier test is
		// found by slot.
		CRconPoolManager::RemoveAll();
		forcedOptions = ForcedOptions{50, 0, "", ""};
		// Sends of the remote console from here on land in console.sent; TearDown detaches it
		// before clearing the pools.
		CRcon::SetInterface(&console);
	}
	void TearDown() override
	{
		CRcon::SetInterface(nullptr);
		CRconPoolManager::RemoveAll();
		AdminTest::TearDown();
	}

	void ConsoleEvent(uint8_t slot, uint8_t id)
	{
		unsigned char data[1] = {id};
		FeedConsole(slot, data, 1);
	}
	CRconPool* ConnectConsole(uint8_t slot)
	{
		// The slot's address is entered in the endpoint before the connection event is fed. The
		// pool returned is whatever Find gives for the slot.
		console.peers[slot] = ConsoleAddress(slot);
		ConsoleEvent(slot, netkit::ID_NEW_INCOMING_CONNECTION);
		return CRconPoolManager::Find(slot);
	}
	static netkit::BitStream Command(uint8_t family, uint8_t sub) { return RconPacket(family, sub); }
	void Send(uint8_t slot, const netkit::BitStream& bs)
	{
		// Copies only the bytes in use into a vector, so the packet points at memory that outlives
		// the call.
		std::vector<unsigned char> data(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
		FeedConsole(slot, data.data(), data.size());
	}
	void SendJoin(uint8_t slot, uint16_t version, const std::string& nick)
	{
		// A join is family ID_RCON_MISC, sub-id 3: the version, then the nick written by WriteText
		// within RCON_NICK_SIZE.
		netkit::BitStream bs = Command(ID_RCON_MISC, 3);
		bs.Write(version);
		WriteText(bs, nick.c_str(), RCON_NICK_SIZE);
		Send(slot, bs);
	}
	// A connected and joined console user; its answers are forgotten.
	CRconPool* Console(uint8_t slot, const std::string& nick = "admin")
	{
		CRconPool* pUser = ConnectConsole(slot);
		SendJoin(slot, RCON_VERSION, nick);
		// Drops the join's answers, so a test sees only what its own steps send.
		console.sent.clear();
		return pUser;
	}

	std::vector<Notice> Notices() const
	{
		std::vector<Notice> out;
		for (const SentMessage& m : console.sent) {
			// Every message that reaches the console is expected to carry an empty name.
			EXPECT_TRUE(m.name.empty());
			Notice n;
			n.bytes = m.bytes;
			// Only a message flagged as broadcast and with no single target counts as one.
			n.broadcast = m.broadcast && m.target == netkit::UNASSIGNED_PLAYER_ID;
			n.priority = m.priority;
			n.reliability = m.reliability;
			// The first byte is the family, or 0 for an empty message; the sub-id is read after
			// skipping those 8 bits.
			n.family = m.bytes.empty() ? 0 : m.bytes[0];
			CRconReader in(m.bytes.data(), m.bytes.size());
			in.Skip(8);
			n.sub = in.U8();
			out.push_back(n);
		}
		return out;
	}
	std::vector<std::string> Keys() const
	{
		std::vector<std::string> out;
		for (const Notice& n : Notices())
			out.push_back(n.Key());
		return out;
	}

	FakeEndpoint console;
};
