// Stand-in for the vehicle colour lists.
#include "CarCols.h"

void CCarColManager::RemoveAll() {}
