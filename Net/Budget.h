// Message budgets per connection and second: sync reports at the clients' rate with
// headroom, far fewer other calls. Excess messages are dropped and counted; a connection
// far over its budget is kicked.
#pragma once

#include <cstdint>

#include "PlayerID.h"

enum class BudgetKind : uint8_t { Sync, Call };

// A connection that sends this many times its budget within one second is kicked.
constexpr uint32_t kFloodFactor = 4;

class CBudget {
public:
	// True when the message fits the budget of its kind this second (a budget of 0 has no
	// limit); false drops it. Reaching kFloodFactor times the budget kicks the connection
	// once, with one console line.
	static bool Take(uint32_t uiIndex, const PlayerID& playerID, BudgetKind kind);
	// A new connection on the index starts with a clean slate.
	static void Reset(uint32_t uiIndex);
	// Messages of the connection dropped since it connected.
	static uint32_t Dropped(uint32_t uiIndex);
};
