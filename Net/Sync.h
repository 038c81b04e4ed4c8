// The handlers of the four raw sync messages: on foot, aiming, driving and riding
// as a passenger.
#pragma once

#include "Net.h"

void PlayerSync(Packet* pPacket);
void AimSync(Packet* pPacket);
void VehicleSync(Packet* pPacket);
void PassengerSync(Packet* pPacket);

struct _C_VECTOR1;
// The vehicle's facing (degrees, 0 to 360) from its roll vector.
float RotationFromRoll(const _C_VECTOR1& roll);
