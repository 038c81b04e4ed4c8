// Key binds. Not written yet.
#include "KeyBinds.h"

void CKeyBinds::PlayerKeySync(CPlayerPool*, uint16_t, uint16_t) {}
void CKeyBinds::AimKeySync(CPlayerPool*, uint16_t, uint16_t) {}
void CKeyBinds::VehicleKeySync(CPlayerPool*, uint16_t, uint16_t) {}
