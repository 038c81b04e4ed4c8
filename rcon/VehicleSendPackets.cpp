// Remote console notices of vehicle events. Not written yet.
#include "VehicleSendPackets.h"

void CVehicleSendPackets::VehicleSync(uint8_t, uint8_t, const _INCAR_SYNC_DATA&) {}
