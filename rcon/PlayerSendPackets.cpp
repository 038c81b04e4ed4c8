// Remote console notices of player events. Not written yet.
#include "PlayerSendPackets.h"

void CPlayerSendPackets::Join(CPlayerPool*, const char*, const char*) {}
void CPlayerSendPackets::Part(CPlayerPool*, uint8_t) {}
void CPlayerSendPackets::EnterVehicle(uint8_t, uint8_t, uint8_t, float, uint8_t) {}
void CPlayerSendPackets::ExitVehicle(uint8_t, uint8_t, uint8_t, float) {}
void CPlayerSendPackets::FootSync(CPlayerPool*, const _ONFOOT_SYNC_DATA&) {}
