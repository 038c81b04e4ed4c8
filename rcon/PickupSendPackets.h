// CPickupSendPackets: the remote console notices of pickups (family 94).
#pragma once

#include <cstdint>

class CPickupSendPackets {
public:
	// A global pickup made by a console: its id, model and place.
	static void NewPickup(uint32_t uiPickup);
	static void DelPickup(uint32_t uiPickup);
	static void PickedUpPickup(uint8_t ucPlayer, uint32_t uiPickup, uint32_t uiModel);
};
