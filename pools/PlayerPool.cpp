// Stand-in for the table of connected players.
#include "PlayerPool.h"

void CPlayerPoolManager::RemoveAll() {}
