// One key bind and its call into the owning script.
#include "KeyBind.h"

#include "Scripting.h"
#include "Squirrel.h"
#include "SquirrelMain.h"
#include "Utils.h"

void CKeyBind::SetFunc(const char* szName)
{
	CUtils::Strcpy(m_szFunc, szName, sizeof(m_szFunc));
}

void CKeyBind::Call(CPlayerPool* pPlayer) const
{
	ScopedLock lock(CScripting::GetMutex());
	CSquirrel* pScript = CSquirrelManager::Find(m_ucScript);
	if (!pScript)
		return;
	pScript->PushFunction(m_szFunc);
	pScript->PushPlayerPointer(pPlayer);
	m_Params.PushTo(pScript);
	pScript->CallFunction();
}
