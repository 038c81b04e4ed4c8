// Stand-in for the tables of global and per-player pickups.
#include "PickupPool.h"

void CPickupPoolManager::RemoveAll() {}
void CClientPickupPoolManager::Initialize() {}
void CClientPickupPoolManager::RemoveAll() {}
