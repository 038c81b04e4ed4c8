// The table of client calls, their registration, and the handler frame.
#include "NetRPC.h"

#include "PlayerPool.h"

netkit::ServerEndpoint* pRak = nullptr;

#define NET_RPC_ENTRY(name) {#name, &name},
const ClientRPC g_ClientRPCs[] = {NET_CLIENT_RPCS(NET_RPC_ENTRY)};
#undef NET_RPC_ENTRY
const size_t g_uiClientRPCCount = sizeof(g_ClientRPCs) / sizeof(g_ClientRPCs[0]);
static_assert(sizeof(g_ClientRPCs) / sizeof(g_ClientRPCs[0]) == 34);

void RegisterRPCs(netkit::Server* pServer)
{
	pRak = pServer;
	for (const ClientRPC& rpc : g_ClientRPCs)
		pServer->RegisterAsRemoteProcedureCall(rpc.szName, rpc.pfnHandler);
}

void UnRegisterRPCs(netkit::Server* pServer)
{
	for (const ClientRPC& rpc : g_ClientRPCs)
		pServer->UnregisterAsRemoteProcedureCall(rpc.szName);
	pRak = nullptr;
}

namespace {

size_t PayloadBytes(const RPCParameters* rpcParams)
{
	if (!rpcParams->input || rpcParams->numberOfBitsOfData <= 0)
		return 0;
	return static_cast<size_t>(rpcParams->numberOfBitsOfData) / 8;
}

} // namespace

CPayload::CPayload(const RPCParameters* rpcParams) : m_Stream(rpcParams->input, PayloadBytes(rpcParams)) {}

CPlayerPool* FindSender(const PlayerID& playerID)
{
	if (!pRak)
		return nullptr;
	// An unknown sender's index becomes 255 as a byte, which names no player.
	return CPlayerPoolManager::Find(static_cast<uint8_t>(pRak->GetIndexFromPlayerID(playerID)));
}

CPlayerPool* FindSender(const RPCParameters* rpcParams)
{
	return FindSender(rpcParams->sender);
}
