// The event-call path into every loaded script, and the script lock that is also
// the world lock: nothing touches the pools, the configuration or the scripts without it.
#pragma once

#include "Mutex.h"

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

class CScripting {
public:
	// Takes the script lock and begins the one pending event call.
	static void PushFunction(const char* szName);
	static void PushInteger(int iValue);
	static void PushFloat(float fValue);
	static void PushString(const char* szValue);
	static void PushBool(bool bValue);
	static void PushPointer(void* pValue);
	static void PushPlayerPointer(CPlayerPool* pPlayer);
	static void PushVehiclePointer(CVehiclePool* pVehicle);
	static void PushPickupPointer(CPickupPool* pPickup);
	static void PushNull();
	// Delivers the pending call to every script and releases the lock; 0 when a script halted it.
	static int CallFunction();

	// Native-module pulse, the last step of each network turn.
	static void DoModulePulse();

	// The world lock. Held by the network thread for each whole turn and by the main
	// thread around each console command, each script reload and the plug-in loading.
	static Mutex& GetMutex();

private:
	static Mutex m_hScriptMutex;
};
