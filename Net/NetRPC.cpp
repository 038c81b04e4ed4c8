// The table of client calls, their registration, and the handler frame.
#include "NetRPC.h"

#include "Budget.h"
#include "PlayerPool.h"

#define NET_RPC_ENTRY(name) {#name, &name},
const ClientRPC g_ClientRPCs[] = {NET_CLIENT_RPCS(NET_RPC_ENTRY)};
#undef NET_RPC_ENTRY
const size_t g_uiClientRPCCount = sizeof(g_ClientRPCs) / sizeof(g_ClientRPCs[0]);
static_assert(sizeof(g_ClientRPCs) / sizeof(g_ClientRPCs[0]) == 34);

void RegisterRPCs(netkit::Server* pServer)
{
	// Every call is counted against its sender's budget before its handler runs.
	for (const ClientRPC& rpc : g_ClientRPCs)
		pServer->RegisterAsRemoteProcedureCall(rpc.szName, [pfnHandler = rpc.pfnHandler](RPCParameters* rpcParams) {
			if (CBudget::Take(rpcParams->senderIndex, rpcParams->sender, BudgetKind::Call))
				pfnHandler(rpcParams);
		});
}

void UnRegisterRPCs(netkit::Server* pServer)
{
	for (const ClientRPC& rpc : g_ClientRPCs)
		pServer->UnregisterAsRemoteProcedureCall(rpc.szName);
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

// The connection index names the record and the address must match it, so a call
// never acts on another connection's record. A client back on its address and port
// before its old connection timed out is a new connection: the kit ends the old one
// first, so the old record leaves before the newcomer's is made.
CPlayerPool* FindSender(netkit::PlayerIndex index, const PlayerID& playerID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(static_cast<uint32_t>(index));
	return pPlayer && pPlayer->GetPlayerID() == playerID ? pPlayer : nullptr;
}

CPlayerPool* FindSender(const RPCParameters* rpcParams)
{
	return FindSender(rpcParams->senderIndex, rpcParams->sender);
}
