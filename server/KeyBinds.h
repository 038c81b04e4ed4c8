// CKeyBinds: key-state change detection for the bindable keys, called by the sync
// handlers with the stored and the new key word. Not written yet: the steps do nothing.
#pragma once

#include <cstdint>

class CPlayerPool;

class CKeyBinds {
public:
	static void PlayerKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys);
	static void AimKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys);
	static void VehicleKeySync(CPlayerPool* pPlayer, uint16_t usOldKeys, uint16_t usNewKeys);
};
