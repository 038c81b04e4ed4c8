// Player arguments of script functions.
#include "SQArguments.h"

#include "PlayerPool.h"
#include "SQTypeBinds.h"

