// The event-call path into every loaded script, and the script lock that is also
// the world lock: nothing touches the pools, the configuration or the scripts without it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Mutex.h"

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

constexpr size_t SCRIPT_EVENT_NAME_SIZE = 64; // 63 characters and a terminator
constexpr size_t SCRIPT_CALL_ARGS = 32;
constexpr size_t SCRIPT_ARG_SIZE = 256;      // a text of 255 characters and a terminator

// One event being raised: its name and typed arguments. Not a CScriptArgs: the values are the
// server's own and are delivered before the raiser returns, so records go as they are and
// nothing is allocated per event.
struct ScriptCall {
	char szName[SCRIPT_EVENT_NAME_SIZE];
	int32_t iArgTypes[SCRIPT_CALL_ARGS];
	union Arg {
		int64_t llInteger;
		float fFloat;
		bool bBool;
		void* pPointer;
		char szText[SCRIPT_ARG_SIZE];
	} args[SCRIPT_CALL_ARGS];
	uint32_t uiArgCount;
	// The name came from a remote console: only a function the script defined is called.
	bool bScriptOnly;
};

class CScripting {
public:
	// Takes the script lock and begins an event call. An event raised while another is
	// being delivered is delivered in full first; the outer delivery then goes on.
	static void PushFunction(const char* szName);
	// The same for a function name sent by a remote console: it must be an identifier of at
	// most 63 characters and name a function a script defined, never a native one.
	static void PushScriptFunction(const char* szName);
	// Each appends one argument; nothing happens without a pending call or past the 32nd.
	static void PushInteger(int iValue);
	static void PushFloat(float fValue);
	static void PushString(const char* szValue);
	static void PushBool(bool bValue);
	static void PushPointer(void* pValue);
	static void PushPlayerPointer(CPlayerPool* pPlayer);
	static void PushVehiclePointer(CVehiclePool* pVehicle);
	static void PushPickupPointer(CPickupPool* pPickup);
	static void PushNull();
	// Delivers the call to every loaded script in slot order and releases the lock;
	// 0 when a script halted it.
	static int CallFunction();

	// Native-module pulse, the last step of each network turn.
	static void DoModulePulse();

	// The world lock. Held by the network thread for each whole turn and by the main
	// thread around each console command, each script reload and the plug-in loading.
	static Mutex& GetMutex();

	// How many event calls are pending (nested events count one each).
	static size_t GetPendingCalls() { return m_uiDepth; }

private:
	static void Begin(const char* szName, bool bScriptOnly);
	static ScriptCall::Arg* NextArg(int32_t iKind);

	static Mutex m_hScriptMutex;
	// Records by nesting depth, kept for reuse; m_pScriptCall is the innermost pending one.
	static std::vector<std::unique_ptr<ScriptCall>> m_vecCalls;
	static size_t m_uiDepth;
	static ScriptCall* m_pScriptCall;
};
