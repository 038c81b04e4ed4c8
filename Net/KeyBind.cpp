// One key bind and its call into the owning script.
#include "KeyBind.h"

#include "Events.h"
#include "Utils.h"

void CKeyBind::SetFunc(const char* szName)
{
	CUtils::Strcpy(m_szFunc, szName, sizeof(m_szFunc));
}

void CKeyBind::Call(CPlayerPool* pPlayer) const
{
	CallScriptFunction(m_ucScript, m_szFunc, pPlayer, m_Params);
}
