// Remote console notices of the clock, the weather and the time rate. Not written yet.
#include "GameSendPackets.h"

void CGameSendPackets::SetTime(uint8_t, uint8_t, uint8_t) {}
void CGameSendPackets::SetWeather(uint8_t, uint8_t) {}
void CGameSendPackets::UpdateTimeRate(uint8_t) {}
