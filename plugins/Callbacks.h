// CCallbacks: one dispatcher per plug-in event callback, generated from the callback list of
// plugin.h. Each calls that callback in every loaded plug-in, in load order, and returns false
// when at least one objected; every plug-in is called even after an objection. Only the four
// chat verdicts act on the result: PlayerChat, PlayerAction, PlayerTeamChat and PlayerPM.
#pragma once

#include "plugin.h"

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

class CCallbacks {
public:
	// E.g. PlayerChat(CPlayerPool* player, const char* text), KeyStateChange(uint8_t key, bool down).
#define CALLBACK_DISPATCHER(slot, name, params, args) static bool name params;
	PLUGIN_CALLBACKS(CALLBACK_DISPATCHER, CPlayerPool*, CVehiclePool*, CPickupPool*)
#undef CALLBACK_DISPATCHER
};
