// CSquirrel: one loaded script, with the direct calls made into it alone (its
// "onScriptLoad", key binds). Until the script host lands it holds only its slot and
// name, and its calls do nothing.
#pragma once

#include <cstdint>

class CPlayerPool;

class CSquirrel {
public:
	CSquirrel(uint8_t ucID, const char* szFile);

	uint8_t GetID() const { return m_ucID; }
	const char* GetScriptName() const { return m_szScriptName; }

	// A direct call: the caller holds the script lock from PushFunction to CallFunction.
	bool PushFunction(const char* szName);
	void PushInteger(int iValue);
	void PushFloat(float fValue);
	void PushString(const char* szValue);
	void PushBool(bool bValue);
	void PushPointer(void* pValue);
	void PushPlayerPointer(CPlayerPool* pPlayer);
	bool CallFunction();

private:
	uint8_t m_ucID;
	char m_szScriptName[32];
};
