// The five command parsers of the remote console, one per family. Each looks the
// sub-id up in its table of handlers; every handler gets the command's sender and a
// reader positioned after the sub-id.
#pragma once

#include <cstdint>

#include <netkit/netkit.h>

#include "RconPacket.h"

class CRconPool;

struct CRconCommand {
	CRconPool* pUser;  // the sender, the console user at its connection index
	uint8_t ucUser;    // its slot
	CRconReader& in;
};

using RconHandler = void (*)(CRconCommand& c);

struct RconHandlerRow {
	uint8_t ucSubID;
	RconHandler pfnHandler;
};

// Reads the sub-id and runs its handler when the sender is a console user; a
// sub-id without a row is ignored.
void ParseRconCommand(const netkit::Packet* pPacket, const RconHandlerRow* pRows, size_t count);

class CMiscRecvPackets {
public:
	static void Parse(const netkit::Packet* pPacket);
};
class CGameRecvPackets {
public:
	static void Parse(const netkit::Packet* pPacket);
};
class CPlayerRecvPackets {
public:
	static void Parse(const netkit::Packet* pPacket);
};
class CVehicleRecvPackets {
public:
	static void Parse(const netkit::Packet* pPacket);
};
class CPickupRecvPackets {
public:
	static void Parse(const netkit::Packet* pPacket);
};
