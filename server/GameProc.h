// CGameProc: the world tick run once per network turn, in this order: the game clock
// and the weather, pickup respawns, vehicle respawns.
#pragma once

#include <cstdint>

// A vehicle left without a driver this long goes back to its spawn point.
constexpr uint32_t VEHICLE_RESPAWN_DELAY = 210000;

class CGameProc {
public:
	static void TimeAndWeatherSync();
	static void PickupRespawn();
	static void VehicleRespawn();

	// Network-clock times (ms) of the last clock step and the last weather change;
	// both start at the clock's reading when the program starts.
	static uint32_t m_uiLastTimeSync;
	static uint32_t m_uiLastWeatherSync;

private:
	static void StepClock();
	static void ChangeWeather();
};
