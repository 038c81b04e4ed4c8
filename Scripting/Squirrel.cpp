// One loaded script. The virtual machine is not built yet: direct calls do nothing.
#include "Squirrel.h"

#include "Utils.h"

CSquirrel::CSquirrel(uint8_t ucID, const char* szFile) : m_ucID(ucID)
{
	CUtils::Strcpy(m_szScriptName, szFile, sizeof(m_szScriptName));
}

bool CSquirrel::PushFunction(const char*)
{
	return false;
}

void CSquirrel::PushInteger(int) {}
void CSquirrel::PushFloat(float) {}
void CSquirrel::PushString(const char*) {}
void CSquirrel::PushBool(bool) {}
void CSquirrel::PushPointer(void*) {}
void CSquirrel::PushPlayerPointer(CPlayerPool*) {}

bool CSquirrel::CallFunction()
{
	return false;
}
