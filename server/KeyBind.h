// CKeyBind: one script's bind of one key: the function it calls in its script, when
// it fires (press or release), and the extra parameters the call passes after the
// player.
#pragma once

#include <cstdint>
#include <string>

class CPlayerPool;

class CKeyBind {
public:
	static constexpr uint8_t kMaxParams = 25;
	enum ParamKind : int32_t { PARAM_INTEGER = 1, PARAM_FLOAT = 2, PARAM_POINTER = 3, PARAM_STRING = 4 };

	explicit CKeyBind(uint32_t uiKey) : m_uiKey(uiKey) {}

	uint32_t GetKey() const { return m_uiKey; }
	const char* GetFunc() const { return m_szFunc; }
	bool GetDown() const { return m_bDown; }
	uint8_t GetParamCount() const { return m_ucParamCount; }
	uint8_t GetScript() const { return m_ucScript; }

	// At most 127 characters are kept.
	void SetFunc(const char* szName);
	void SetDown(bool bDown) { m_bDown = bDown; }
	void SetScript(uint8_t ucScript) { m_ucScript = ucScript; }

	// Each appends one parameter; beyond the 25th they are ignored. A text is copied.
	void SetParamInt(int64_t llValue);
	void SetParamFloat(float fValue);
	void SetParamPointer(void* pValue);
	void SetParamString(const char* szValue);

	// Calls the function in the owning script alone: the player, then the parameters
	// in the order they were added (integers as their low 32 bits). Nothing when the
	// script's slot is empty.
	void Call(CPlayerPool* pPlayer) const;

private:
	struct Param {
		ParamKind kind = PARAM_INTEGER;
		int64_t llInteger = 0;
		float fFloat = 0.0f;
		void* pPointer = nullptr;
		std::string strText;
	};
	Param* Append(ParamKind kind);

	uint32_t m_uiKey;
	bool m_bDown = true;
	char m_szFunc[128] = "";
	uint8_t m_ucParamCount = 0;
	uint8_t m_ucScript = 0;
	Param m_Params[kMaxParams];
};
