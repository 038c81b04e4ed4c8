// The per-connection message budgets, counted in windows of one second of network time.
#include "Budget.h"

#include "ConfigLoader.h"
#include "Console.h"
#include "GameEndpoint.h"
#include "Net.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PlayerPool.h"

namespace {

// One window per player slot. uiStart is the network time at which the current second began.
// auiCount holds one counter per BudgetKind, indexed by the enum's value (Sync 0, Call 1).
// uiDropped keeps counting across windows until Reset. bKicked lets the flood kick happen only
// once per connection.
struct Window {
	uint32_t uiStart = 0;
	uint32_t auiCount[2] = {};
	uint32_t uiDropped = 0;
	bool bKicked = false;
};

Window g_Windows[PLAYER_SLOTS];

// Each kind reads its own setting on every call, so a change in the configuration applies from the
// next message on.
uint32_t BudgetOf(BudgetKind kind)
{
	return kind == BudgetKind::Sync ? CConfigLoader::GetSyncBudget() : CConfigLoader::GetCallBudget();
}

// When the sender still has a record, it gets the full kick sequence that scripts and plug-ins
// see. Without a record, the endpoint connection is simply closed.
void KickFlood(uint32_t uiIndex, const PlayerID& playerID, const Window& w)
{
	char szIP[16] = {};
	netkit::ServerEndpoint::GetPlayerIPFromID(playerID, szIP, nullptr);
	CConsole::PrintC("CONNECTION", COLOUR_RED, "Flood from [%s] | Index [%u] | Dropped [%u]: kicked", szIP, uiIndex,
	                 w.uiDropped);
	if (CPlayerPool* pPlayer = FindSender(static_cast<netkit::PlayerIndex>(uiIndex), playerID))
		CNetSends::KickPlayer(pPlayer->GetID());
	else if (netkit::ServerEndpoint* pEndpoint = CGameEndpoint::Get())
		pEndpoint->CloseConnection(playerID);
}

} // namespace

bool CBudget::Take(uint32_t uiIndex, const PlayerID& playerID, BudgetKind kind)
{
	uint32_t uiBudget = BudgetOf(kind);
	if (uiIndex >= PLAYER_SLOTS || uiBudget == 0)
		return true;
	Window& w = g_Windows[uiIndex];
	uint32_t uiNow = netkit::GetTime();
	// Unsigned subtraction keeps this right when the clock wraps. Both counters restart together,
	// so a new second begins for both kinds at once.
	if (uiNow - w.uiStart >= 1000) {
		w.uiStart = uiNow;
		w.auiCount[0] = w.auiCount[1] = 0;
	}
	uint32_t& uiCount = w.auiCount[static_cast<int>(kind)];
	// The counter saturates at UINT32_MAX instead of wrapping back to 0, which would let messages
	// through again.
	if (uiCount < UINT32_MAX)
		++uiCount;
	if (uiCount <= uiBudget)
		return true;
	++w.uiDropped;
	// The product is computed in 64 bits so that budget times 4 cannot overflow. Example: with a
	// budget of 30, message 31 is the first dropped and message 120 in the same second kicks.
	if (!w.bKicked && uiCount >= static_cast<uint64_t>(uiBudget) * kFloodFactor) {
		w.bKicked = true;
		KickFlood(uiIndex, playerID, w);
	}
	return false;
}

void CBudget::Reset(uint32_t uiIndex)
{
	if (uiIndex < PLAYER_SLOTS)
		g_Windows[uiIndex] = Window{netkit::GetTime()};
}

uint32_t CBudget::Dropped(uint32_t uiIndex) { return uiIndex < PLAYER_SLOTS ? g_Windows[uiIndex].uiDropped : 0; }
