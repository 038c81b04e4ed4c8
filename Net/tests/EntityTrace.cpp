// The entity script tests' wraps, beside Trace.cpp's and AdminTrace.cpp's: the score and
// pickup-destroy callbacks that script assignments and removals raise.
#include <cstdint>
#include <string>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "Trace.h"

WRAP_CB(_ZN10CCallbacks17PlayerScoreChangeEP11CPlayerPoolii, (CPlayerPool * p, int a, int b), (p, a, b),
        "plugin PlayerScoreChange " + std::to_string(a) + " " + std::to_string(b))
WRAP_CB(_ZN10CCallbacks13PickupDestroyEP11CPickupPool, (CPickupPool * k), (k),
        "plugin PickupDestroy " + std::to_string(k->GetOwner()) + ":" + std::to_string(k->GetID()))
