// The network address of a peer (IPv4 address and port), as the player table keys it.
// Stands in for the networking kit's address type until the server is wired to it.
#pragma once

#include <cstdint>

struct PlayerID {
	uint32_t binaryAddress;
	uint16_t port;

	bool operator==(const PlayerID& other) const
	{
		return binaryAddress == other.binaryAddress && port == other.port;
	}
	bool operator!=(const PlayerID& other) const { return !(*this == other); }
};

// The address of no peer: every bit set.
constexpr PlayerID UNASSIGNED_PLAYER_ID = {0xFFFFFFFFu, 0xFFFFu};
