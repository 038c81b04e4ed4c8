// Stand-in for the table of spawn classes.
#include "SpawnPool.h"

void CSpawnPoolManager::RemoveAll() {}
