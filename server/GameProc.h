// The world tick run once per network turn: clock and weather, pickup and vehicle respawns.
#pragma once

class CGameProc {
public:
	static void TimeAndWeatherSync();
	static void PickupRespawn();
	static void VehicleRespawn();
};
