// Script key-value stores. No store exists yet.
#include "HashPool.h"

bool CHashPoolManager::Remove(CHashPool*)
{
	return false;
}
