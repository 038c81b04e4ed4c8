// CSquirrel: one loaded script file in a virtual machine of its own, the direct calls made
// into it, and the player and pickup references held while one of them runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <squirrel.h>

class CPlayerPool;
class CVehiclePool;
class CPickupPool;
class CSquirrelSockets;
class CSquirrelObjects;
class CSquirrelModules;

// Argument and result kinds of script calls.
enum ScriptKind : int32_t {
	SCRIPT_STRING = 0,
	SCRIPT_INTEGER = 1,
	SCRIPT_FLOAT = 2,
	SCRIPT_BOOL = 3,
	SCRIPT_POINTER = 4,
	SCRIPT_PLAYER = 5,
	SCRIPT_VEHICLE = 6,
	SCRIPT_PICKUP = 7,
	SCRIPT_SOCKET = 8,
	SCRIPT_TIMER = 9,
	SCRIPT_NULL = 10,
};

constexpr size_t SCRIPT_TEXT_SIZE = 256; // 255 characters and a terminator

// Where a script is in its life. Its code runs in all three: what that code makes is the
// script's, and goes when the script unloads.
enum class ScriptStage : uint8_t {
	Loading,   // its top-level code: it is not yet one of the loaded scripts
	Loaded,
	Unloading, // "onScriptUnload": it has left the table already
};

// The result of CallFunctionAndRetn. Entities and objects come back as the record or
// object the instance names (a record that is gone comes back as null).
struct ScriptReturn {
	int32_t iKind = SCRIPT_NULL;
	union {
		char szText[SCRIPT_TEXT_SIZE];
		int64_t llInteger;
		float fFloat;
		bool bBool;
		void* pPointer;
	} value{};
};

class CSquirrel {
public:
	// Loads the file: the API first, then the file runs, then the standard libraries.
	CSquirrel(uint8_t ucID, const char* szFile);
	// "onScriptUnload", then the VM closes, then the script's objects and modules go.
	~CSquirrel();
	CSquirrel(const CSquirrel&) = delete;
	CSquirrel& operator=(const CSquirrel&) = delete;

	// A direct call. The caller holds the script lock from PushFunction to the call.
	// PushFunction is false (and the rest are no-ops) when the VM is missing or busy, or the
	// root table has no such name.
	bool PushFunction(const char* szName);
	// The same, for a name that came from outside: it must be an identifier and name a
	// function the script itself defined, looked up without delegates.
	bool PushScriptFunction(const char* szName);
	void PushInteger(int iValue);
	void PushFloat(float fValue);
	void PushString(const char* szValue); // an empty text arrives as null
	void PushBool(bool bValue);
	void PushPointer(void* pValue);
	void PushPlayerPointer(CPlayerPool* pPlayer);   // holds a reference until the call ends
	void PushVehiclePointer(CVehiclePool* pVehicle);
	void PushPickupPointer(CPickupPool* pPickup);   // holds a reference until the call ends
	void PushSocketPointer(CSquirrelSockets* pSocket);
	void PushNull();
	// Runs the pending call; false only when the script halted the event ("Halt").
	bool CallFunction();
	// Runs the pending call and reads its result; a halt is cleared and ignored.
	ScriptReturn CallFunctionAndRetn();

	// Drops the references held for the last call.
	void CleanupPools();

	void SetContinueProcessing(bool b) { m_bContinueProcessing = b; }
	uint8_t GetID() const { return m_ucID; }
	const char* GetScriptName() const { return m_strScriptName.c_str(); }
	HSQUIRRELVM GetVM() const { return m_pVM; }
	CSquirrelObjects* GetObjects() const { return m_pObjects; }
	CSquirrelModules* GetModules() const { return m_pModules; }
	// A call is pending or running: the VM takes no other call until it ends.
	bool IsBusy() const { return m_bCallPending || m_bCallRunning; }
	ScriptStage GetStage() const { return m_eStage; }

	// The script whose code runs in v, its own VM or a thread made in it, at any stage: the
	// one answer to whose a made object is. Null for a VM that is no script's.
	static CSquirrel* Owner(HSQUIRRELVM v);
	// The same once its top-level code has run (its handlers, "onScriptUnload" and the threads
	// run there): null in top-level code, where what needs a loaded script is refused.
	static CSquirrel* Caller(HSQUIRRELVM v);

private:
	bool BeginCall(const char* szName, bool bScriptOnly);
	bool CanPush() const { return m_bCallPending && !m_bCallRunning; }
	template <class Fn>
	void PushValue(Fn push);
	template <class T, class Fn>
	bool PushInstance(T* p, Fn push);
	// Runs the pushed call; the result, when asked for, is left on the stack.
	[[gnu::always_inline]] inline bool Run(bool bRetval);
	void EndCall();

	uint8_t m_ucID;
	ScriptStage m_eStage = ScriptStage::Loading;
	std::string m_strScriptName; // kept whole, so it can always be found and unloaded
	bool m_bCallPending = false;
	bool m_bCallRunning = false;
	bool m_bContinueProcessing = true;
	SQInteger m_iArgCount = 0; // values pushed after the function, "this" included
	SQInteger m_iSavedTop = 0;
	HSQUIRRELVM m_pVM = nullptr;
	CSquirrelObjects* m_pObjects = nullptr;
	CSquirrelModules* m_pModules = nullptr;
	std::vector<CPlayerPool*> m_vecHeldPlayers;
	std::vector<CPickupPool*> m_vecHeldPickups;
};
