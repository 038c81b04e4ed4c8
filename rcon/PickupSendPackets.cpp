// Remote console notices of pickup events. Not written yet.
#include "PickupSendPackets.h"

void CPickupSendPackets::DelPickup(uint32_t) {}
void CPickupSendPackets::PickedUpPickup(uint8_t, uint32_t, uint32_t) {}
