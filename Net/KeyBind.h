// CKeyBind: one script's bind of one key: the function it calls in its script, when
// it fires (press or release), and the extra parameters the call passes after the
// player.
#pragma once

#include <cstdint>

#include "ScriptArgs.h"

class CPlayerPool;

class CKeyBind {
public:
	static constexpr uint8_t kMaxParams = CScriptArgs::kMaxArgs;

	explicit CKeyBind(uint32_t uiKey) : m_uiKey(uiKey) {}

	uint32_t GetKey() const { return m_uiKey; }
	const char* GetFunc() const { return m_szFunc; }
	bool GetDown() const { return m_bDown; }
	uint8_t GetParamCount() const { return static_cast<uint8_t>(m_Params.Count()); }
	uint8_t GetScript() const { return m_ucScript; }

	// At most 127 characters are kept.
	void SetFunc(const char* szName);
	void SetDown(bool bDown) { m_bDown = bDown; }
	void SetScript(uint8_t ucScript) { m_ucScript = ucScript; }

	// Each appends one parameter; beyond the 25th they are ignored. A text is copied whole.
	void SetParamInt(int64_t llValue) { m_Params.PushInteger(llValue); }
	void SetParamFloat(float fValue) { m_Params.PushFloat(fValue); }
	void SetParamPointer(void* pValue) { m_Params.PushPointer(pValue); }
	void SetParamString(const char* szValue) { m_Params.PushString(szValue); }
	// The same store for a script's values: an entity (player, vehicle, pickup, socket)
	// is not kept and takes no position.
	CScriptArgs& GetParams() { return m_Params; }

	// Calls the function in the owning script alone: the player, then the parameters
	// in the order they were added (integers as their low 32 bits). Nothing when the
	// script's slot is empty.
	void Call(CPlayerPool* pPlayer) const;

private:
	uint32_t m_uiKey;
	bool m_bDown = true;
	char m_szFunc[128] = "";
	uint8_t m_ucScript = 0;
	CScriptArgs m_Params{CScriptArgs::kWholeText, false};
};
