// The world tick. The clock, weather and respawns do not run yet.
#include "GameProc.h"

void CGameProc::TimeAndWeatherSync() {}
void CGameProc::PickupRespawn() {}
void CGameProc::VehicleRespawn() {}
