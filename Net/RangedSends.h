// CRangedSends: the unreliable relay of sync messages, gated by distance and time:
// a recipient within 250 units gets every report, a farther one at most one per
// 250 ms from each subject.
#pragma once

#include <netkit/netkit.h>

class CPlayerPool;

constexpr float RELAY_RANGE = 250.0f;
constexpr uint64_t RELAY_FAR_INTERVAL = 249; // ms; a far recipient waits longer than this

class CRangedSends {
public:
	static void LPUR(CPlayerPool* pSubject, const netkit::BitStream& bs);
	static void MPUR(CPlayerPool* pSubject, const netkit::BitStream& bs);
	static void HPUR(CPlayerPool* pSubject, const netkit::BitStream& bs);

private:
	static void Relay(CPlayerPool* pSubject, const netkit::BitStream& bs, netkit::PacketPriority priority);
};
