// Stand-in for the table of weapon shops.
#include "AmmuPool.h"

void CAmmuPoolManager::RemoveAll() {}
