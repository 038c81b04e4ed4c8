// The client calls: one table of their names and handlers (registered in this
// order), and the frame through which every handler reads its payload and finds
// its sender.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Net.h"

// Every client call, in registration order; each is handled by the free function
// of the same name.
#define NET_CLIENT_RPCS(X) \
	X(ClientJoin)          \
	X(Quit)                \
	X(Chat)                \
	X(ME)                  \
	X(MsgChat)             \
	X(TeamChat)            \
	X(RequestClass)        \
	X(Spawn)               \
	X(Death)               \
	X(EnterVehicle)        \
	X(ExitVehicle)         \
	X(UpdateScoreAndPing)  \
	X(Admin)               \
	X(KickPlayer)          \
	X(Ban)                 \
	X(BanIPAddress)        \
	X(PickedUp)            \
	X(DoAnim)              \
	X(Spec)                \
	X(Commanda)            \
	X(SetHr)               \
	X(SetMin)              \
	X(SetWeather)          \
	X(SetTimeRate)         \
	X(Set)                 \
	X(SetA)                \
	X(RequestAmmu)         \
	X(RequestWep)          \
	X(ClientJoinPatch)     \
	X(QuitA)               \
	X(PlayerDied)          \
	X(PlayerFell)          \
	X(SendSpikeStrip)      \
	X(CrashDump)

#define NET_DECLARE_RPC(name) void name(RPCParameters* rpcParams);
NET_CLIENT_RPCS(NET_DECLARE_RPC)
#undef NET_DECLARE_RPC

struct ClientRPC {
	const char* szName;
	void (*pfnHandler)(RPCParameters*);
};
extern const ClientRPC g_ClientRPCs[];
extern const size_t g_uiClientRPCCount;

// Every name of the table, each call counted against its sender's budget first.
void RegisterRPCs(netkit::Server* pServer);
// Every name of the table.
void UnRegisterRPCs(netkit::Server* pServer);

// The handler frame. A payload is read-only and whole bytes only (a trailing
// partial byte is not read); every field a handler reads starts at zero, so a
// field missing from a short payload reads as zero.
class CPayload {
public:
	explicit CPayload(const RPCParameters* rpcParams);

	template <class T>
	T Read()
	{
		T value{};
		m_Stream.Read(value);
		return value;
	}
	// Reads uiCount bytes into szBuffer; more than remain reads nothing and leaves
	// the buffer as it was.
	void ReadBytes(char* szBuffer, size_t uiCount) { m_Stream.Read(szBuffer, uiCount); }

private:
	netkit::BitStream m_Stream;
};

// The caller's record, null when the caller has none.
CPlayerPool* FindSender(const RPCParameters* rpcParams);
CPlayerPool* FindSender(netkit::PlayerIndex index, const PlayerID& playerID);
