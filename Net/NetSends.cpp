// The three recipient helpers that every sender goes through: one player, every player,
// every player but one. Nothing is sent while the game endpoint is down.
#include "NetSends.h"

#include "GameEndpoint.h"
#include "Net.h"

using netkit::BitStream;

void CNetSends::ToPlayer(const char* szRPC, const BitStream& bs, const PlayerID& target, const SendClass& sendClass)
{
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->RPC(szRPC, bs, sendClass.priority, sendClass.reliability, sendClass.channel, target, false);
}

void CNetSends::ToAll(const char* szRPC, const BitStream& bs, const SendClass& sendClass)
{
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->RPC(szRPC, bs, sendClass.priority, sendClass.reliability, sendClass.channel, UNASSIGNED_PLAYER_ID,
		               true);
}

void CNetSends::ToAllBut(const char* szRPC, const BitStream& bs, const PlayerID& subject, const SendClass& sendClass)
{
	if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->RPC(szRPC, bs, sendClass.priority, sendClass.reliability, sendClass.channel, subject, true);
}
