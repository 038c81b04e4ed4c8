// CGameSendPackets: the remote console notices of the game clock, the weather and
// the time rate (family 91).
#pragma once

#include <cstdint>

class CGameSendPackets {
public:
	// ucUser is the console user who made the change, 255 for the server itself. An
	// hour or minute of 255 is sent as the current one.
	static void SetTime(uint8_t ucUser, uint8_t ucHour, uint8_t ucMinute);
	static void SetWeather(uint8_t ucUser, uint8_t ucWeather);
	static void UpdateTimeRate(uint8_t ucRate);
};
