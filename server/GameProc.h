// CGameProc: the world tick run once per network turn, in this order: the game clock
// and the weather, pickup respawns, vehicle respawns.
#pragma once

#include <cstdint>

// A vehicle left without a driver this long goes back to its spawn point.
constexpr uint32_t VEHICLE_RESPAWN_DELAY = 210000;
// Health of a vehicle brought back by the tick.
constexpr float VEHICLE_FULL_HEALTH = 1000.0f;

class CGameProc {
public:
	static void TimeAndWeatherSync();
	static void PickupRespawn();
	static void VehicleRespawn();

	// Network-clock times (ms) of the last clock step and the last weather change;
	// both start at the clock's reading when the program starts.
	static uint32_t m_uiLastTimeSync;
	static uint32_t m_uiLastWeatherSync;

	// The one weather change of the tick and of remote consoles: events, store, the
	// players, the consoles (ucUser the console user, 255 the server).
	static void ChangeWeatherTo(uint8_t ucNew, uint8_t ucUser);

private:
	static void StepClock();
	static void ChangeWeather();
};
