// The table of remote console users. Empty until the console opens.
#include "RconPool.h"

void CRconPoolManager::RemoveAll() {}
