// Feeding the handlers as the endpoint does: a peer's address by id, connection
// events, client calls and raw messages (shared by the handler tests and the fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Net.h"

// 10.0.0.<id>, port 2000 + id.
inline netkit::PlayerID AddressOf(uint8_t id)
{
	return netkit::PlayerID{0x0000000Au | (uint32_t{id} << 24), static_cast<uint16_t>(2000 + id)};
}

inline void FeedRaw(uint8_t id, unsigned char* data, size_t length, size_t bits)
{
	Packet packet;
	packet.data = data;
	packet.length = static_cast<unsigned>(length);
	packet.bitSize = static_cast<unsigned>(bits);
	packet.playerId = AddressOf(id);
	packet.playerIndex = id;
	CNet::HandlePacket(&packet);
}

inline void FeedEvent(uint8_t id, uint8_t messageID)
{
	unsigned char data[1] = {messageID};
	FeedRaw(id, data, 1, 8);
}

inline void FeedCall(void (*handler)(RPCParameters*), uint8_t id, const unsigned char* data, size_t size, int32_t bits)
{
	RPCParameters params;
	params.input = size ? data : nullptr;
	params.numberOfBitsOfData = bits;
	params.sender = AddressOf(id);
	params.senderIndex = id;
	handler(&params);
}
