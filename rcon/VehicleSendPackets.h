// CVehicleSendPackets: the remote console notices of vehicles (family 93).
#pragma once

#include <cstdint>

#include "SyncData.h"

class CVehicleSendPackets {
public:
	static void VehicleSync(uint8_t ucPlayer, uint8_t ucVehicle, const _INCAR_SYNC_DATA& sync);
};
