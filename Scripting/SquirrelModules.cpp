// Native script modules. No module loads yet ("LoadModule" is not available).
#include "SquirrelModules.h"

void CSquirrelModules::DoPulse() {}
