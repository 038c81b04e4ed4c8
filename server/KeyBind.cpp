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

CKeyBind::Param* CKeyBind::Append(ParamKind kind)
{
	// Once 25 parameters are stored, Append returns null and each SetParam call silently drops its
	// value.
	if (m_ucParamCount >= kMaxParams)
		return nullptr;
	Param* pParam = &m_Params[m_ucParamCount++];
	pParam->kind = kind;
	return pParam;
}

void CKeyBind::SetParamInt(int64_t llValue)
{
	if (Param* pParam = Append(PARAM_INTEGER))
		pParam->llInteger = llValue;
}

void CKeyBind::SetParamFloat(float fValue)
{
	if (Param* pParam = Append(PARAM_FLOAT))
		pParam->fFloat = fValue;
}

void CKeyBind::SetParamPointer(void* pValue)
{
	if (Param* pParam = Append(PARAM_POINTER))
		pParam->pPointer = pValue;
}

void CKeyBind::SetParamString(const char* szValue)
{
	if (Param* pParam = Append(PARAM_STRING))
		pParam->strText = szValue ? szValue : "";
}

void CKeyBind::Call(CPlayerPool* pPlayer) const
{
	// The scripting mutex is held from the script lookup through CallFunction, so the whole
	// push-and-call sequence runs under one lock.
	ScopedLock lock(CScripting::GetMutex());
	CSquirrel* pScript = CSquirrelManager::Find(m_ucScript);
	if (!pScript)
		return;
	pScript->PushFunction(m_szFunc);
	pScript->PushPlayerPointer(pPlayer);
	for (uint8_t i = 0; i < m_ucParamCount; ++i) {
		const Param& param = m_Params[i];
		switch (param.kind) {
		case PARAM_INTEGER:
			// Only the low 32 bits are passed, read as signed: 4294967295 becomes -1, and
			// 4294967301 (2^32 + 5) becomes 5.
			pScript->PushInteger(static_cast<int32_t>(static_cast<uint32_t>(param.llInteger)));
			break;
		case PARAM_FLOAT:
			pScript->PushFloat(param.fFloat);
			break;
		case PARAM_POINTER:
			pScript->PushPointer(param.pPointer);
			break;
		case PARAM_STRING:
			pScript->PushString(param.strText.c_str());
			break;
		}
	}
	// The pushed values, in order, are the function, the player, then each stored parameter.
	pScript->CallFunction();
}
