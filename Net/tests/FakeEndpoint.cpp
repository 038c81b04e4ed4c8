// The in-memory game endpoint.
#include "FakeEndpoint.h"

// Appends first and only then tells pfnOnSend about the stored copy, so a hook that reads sent
// already finds this message at its end.
void FakeEndpoint::Record(SentMessage message)
{
	sent.push_back(std::move(message));
	if (pfnOnSend)
		pfnOnSend(sent.back());
}

// bytes copies GetNumberOfBytesUsed bytes while bits keeps the exact bit count, so a stream whose
// last byte is only part filled is told apart by bits. The empty name marks it as raw. Every send
// reports success.
bool FakeEndpoint::Send(const netkit::BitStream& message, netkit::PacketPriority priority,
                        netkit::PacketReliability reliability, int channel, netkit::PlayerID target, bool broadcast)
{
	const unsigned char* data = message.GetData();
	SentMessage m{"", {data, data + message.GetNumberOfBytesUsed()}, message.GetNumberOfBitsUsed(), priority,
	              reliability, channel, target, broadcast};
	Record(std::move(m));
	return true;
}

// A raw buffer has no bit count of its own, so bits is length * 8: 3 bytes record 24.
bool FakeEndpoint::Send(const unsigned char* data, size_t length, netkit::PacketPriority priority,
                        netkit::PacketReliability reliability, int channel, netkit::PlayerID target, bool broadcast)
{
	Record(SentMessage{"", {data, data + length}, length * 8, priority, reliability, channel, target, broadcast});
	return true;
}

bool FakeEndpoint::RPC(const char* name, const netkit::BitStream& parameters, netkit::PacketPriority priority,
                       netkit::PacketReliability reliability, int channel, netkit::PlayerID target, bool broadcast)
{
	const unsigned char* data = parameters.GetData();
	Record(SentMessage{name, {data, data + parameters.GetNumberOfBytesUsed()}, parameters.GetNumberOfBitsUsed(),
	                   priority, reliability, channel, target, broadcast});
	return true;
}

// Unassigned ids give -1 before the search, so they never match an empty slot of peers. Otherwise
// the first slot holding id wins.
int FakeEndpoint::GetIndexFromPlayerID(netkit::PlayerID id) const
{
	if (id == netkit::UNASSIGNED_PLAYER_ID)
		return -1;
	for (size_t i = 0; i < peers.size(); ++i)
		if (peers[i] == id)
			return static_cast<int>(i);
	return -1;
}

// An index out of range, such as -1 or 64 with the default 64 slots, gives UNASSIGNED_PLAYER_ID.
netkit::PlayerID FakeEndpoint::GetPlayerIDFromIndex(int index) const
{
	if (index < 0 || static_cast<size_t>(index) >= peers.size())
		return netkit::UNASSIGNED_PLAYER_ID;
	return peers[static_cast<size_t>(index)];
}

// An empty name selects raw messages. The results are copies, in send order.
std::vector<SentMessage> FakeEndpoint::To(const netkit::PlayerID& id, const std::string& name) const
{
	std::vector<SentMessage> out;
	for (const SentMessage& m : sent)
		if (m.name == name && m.Reaches(id))
			out.push_back(m);
	return out;
}

std::vector<std::string> FakeEndpoint::Names() const
{
	std::vector<std::string> out;
	for (const SentMessage& m : sent)
		out.push_back(m.name.empty() ? "raw" : m.name);
	return out;
}
