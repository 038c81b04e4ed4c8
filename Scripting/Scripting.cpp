// Event calls into scripts. Until scripts load, a call only takes and releases the lock.
#include "Scripting.h"

Mutex CScripting::m_hScriptMutex;

Mutex& CScripting::GetMutex()
{
	return m_hScriptMutex;
}

void CScripting::PushFunction(const char*)
{
	m_hScriptMutex.Lock();
}

void CScripting::PushInteger(int) {}
void CScripting::PushFloat(float) {}
void CScripting::PushString(const char*) {}
void CScripting::PushBool(bool) {}
void CScripting::PushPointer(void*) {}
void CScripting::PushPlayerPointer(CPlayerPool*) {}
void CScripting::PushVehiclePointer(CVehiclePool*) {}
void CScripting::PushPickupPointer(CPickupPool*) {}
void CScripting::PushNull() {}

int CScripting::CallFunction()
{
	m_hScriptMutex.Unlock();
	return 1;
}

void CScripting::DoModulePulse()
{
	ScopedLock lock(m_hScriptMutex);
}
