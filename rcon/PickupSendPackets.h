// CPickupSendPackets: the remote console notices of pickup events. Not written yet:
// every notice does nothing.
#pragma once

#include <cstdint>

class CPickupSendPackets {
public:
	static void DelPickup(uint32_t uiPickup);
	static void PickedUpPickup(uint8_t ucPlayer, uint32_t uiPickup, uint32_t uiModel);
};
