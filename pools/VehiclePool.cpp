// Stand-in for the table of vehicles.
#include "VehiclePool.h"

void CVehiclePoolManager::RemoveAll() {}
