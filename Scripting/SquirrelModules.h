// CSquirrelModules: the native modules one script loaded, pulsed every network turn and
// unloaded after the script's VM is closed; and the module API and class tables they get.
#pragma once

#include <cstddef>

#include <squirrel.h>
#include <sqclassdecl.h>
#include <sqmodule.h>

// A module's exports; SQUnload is the only optional one.
using SQModuleLoad = SQInteger (*)(HSQUIRRELVM v, HSQAPI api);
using SQModuleCallback = SQInteger (*)(unsigned int uiCode, void* pData);
using SQModulePulse = SQInteger (*)();
using SQModuleUnload = SQInteger (*)();

constexpr size_t SQ_MODULE_PATH_SIZE = 256; // 255 characters and a terminator

// One loaded module of one script.
struct SQModule {
	char szPath[SQ_MODULE_PATH_SIZE];
	void* pLibrary;
	SQModuleCallback pfnCallback;
	SQModulePulse pfnPulse;
	SQModule* pNext;
};

class CSquirrelModules {
public:
	// The first one ever made builds the API table and the class table.
	CSquirrelModules();
	~CSquirrelModules();
	CSquirrelModules(const CSquirrelModules&) = delete;
	CSquirrelModules& operator=(const CSquirrelModules&) = delete;

	// Loads Modules/<name>.so (relative to the working folder) for the script whose VM is v:
	// true when its SQLoad returned 0. Once its three required exports are found the module
	// stays listed, whatever SQLoad says. A name that would leave the folder is refused with
	// one console line; the other failures print nothing.
	bool Load(HSQUIRRELVM v, const char* szName);
	// Calls SQUnload; the library is closed only when that exists and returns 0.
	bool Unload(SQModule* pModule);
	// Unloads and frees every module in load order.
	void UnloadAll();
	// SQPulse of each module, in load order.
	void DoPulse();
	// SQCallback(code, data) of each module in load order: the last non-zero result, or 0.
	SQInteger DoCallback(unsigned int uiCode, void* pData);
	bool HasModules() const { return m_pHead != nullptr; }

	// The tables every module is given: 116 API functions, and the declarations of Player,
	// Vehicle, Pickup and Vector.
	static HSQAPI GetAPI();
	static const SquirrelClassDecl* const* GetClasses();

private:
	SQModule* m_pHead = nullptr;
	SQModule* m_pTail = nullptr;
};
