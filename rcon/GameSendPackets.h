// CGameSendPackets: the remote console notices of the game clock, the weather and
// the time rate. Not written yet: every notice does nothing.
#pragma once

#include <cstdint>

class CGameSendPackets {
public:
	// ucUser is the console user who made the change, 255 for the server itself.
	static void SetTime(uint8_t ucUser, uint8_t ucHour, uint8_t ucMinute);
	static void SetWeather(uint8_t ucUser, uint8_t ucWeather);
	static void UpdateTimeRate(uint8_t ucRate);
};
