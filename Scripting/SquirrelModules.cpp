// Native script modules: loading them from Modules/, the tables they are handed, their
// pulses and their unloading. Module code runs under the script lock.
#include "SquirrelModules.h"

#include <dlfcn.h>

#include <cstdio>
#include <new>

#include "SQTypeBinds.h"
#include "Utils.h"

namespace {

// Filled once by BuildTables; every module's SQLoad receives a pointer to this same table, so its
// members must be set before any module is loaded.
sq_api g_API;
const SquirrelClassDecl* g_Classes[4];

// Called from the constructor and from both static getters, so the tables are filled on whichever
// of these runs first; the static flag makes every later call return at once.
void BuildTables()
{
	static bool bBuilt = false;
	if (bBuilt)
		return;
// For each entry of the API list, the macro expands to one assignment of the matching sq_ function
// into the member of the same name.
#define SQ_MODULE_FILL(slot, ret, name, params) g_API.name = sq_##name;
	SQ_MODULE_API(SQ_MODULE_FILL)
#undef SQ_MODULE_FILL
	g_Classes[0] = &g_PlayerDecl;
	g_Classes[1] = &g_VehicleDecl;
	g_Classes[2] = &g_PickupDecl;
	g_Classes[3] = &g_VectorDecl;
	bBuilt = true;
}

// dlsym gives null for a symbol the library does not export, which the callers treat as a missing
// export.
template <class T>
T Export(void* pLibrary, const char* szName)
{
	return reinterpret_cast<T>(dlsym(pLibrary, szName));
}

} // namespace

CSquirrelModules::CSquirrelModules()
{
	BuildTables();
}

CSquirrelModules::~CSquirrelModules()
{
	UnloadAll();
}

HSQAPI CSquirrelModules::GetAPI()
{
	BuildTables();
	return &g_API;
}

const SquirrelClassDecl* const* CSquirrelModules::GetClasses()
{
	BuildTables();
	return g_Classes;
}

bool CSquirrelModules::Load(HSQUIRRELVM v, const char* szName)
{
	if (!szName || !CUtils::CheckFolderName("Module", szName))
		return false;
	// Value-initialised, so the path is empty and the library, function and next pointers all
	// start null.
	SQModule* pModule = new (std::nothrow) SQModule{};
	if (!pModule)
		return false;
	if (!CUtils::LibraryPath("Module", "Modules", szName, pModule->szPath, sizeof(pModule->szPath)) ||
	    !CUtils::CheckFileFound("Module", szName, pModule->szPath)) {
		delete pModule;
		return false;
	}
	pModule->pLibrary = dlopen(pModule->szPath, RTLD_LAZY);
	if (!pModule->pLibrary) {
		delete pModule;
		return false;
	}
	auto pfnLoad = Export<SQModuleLoad>(pModule->pLibrary, "SQLoad");
	pModule->pfnCallback = Export<SQModuleCallback>(pModule->pLibrary, "SQCallback");
	pModule->pfnPulse = Export<SQModulePulse>(pModule->pLibrary, "SQPulse");
	if (!pfnLoad || !pModule->pfnCallback || !pModule->pfnPulse) {
		dlclose(pModule->pLibrary);
		delete pModule;
		return false;
	}
	// From here the module belongs to the script, whatever its SQLoad says.
	if (m_pTail)
		m_pTail->pNext = pModule;
	else
		m_pHead = pModule;
	m_pTail = pModule;
	// SQLoad runs after the module is linked, so a module whose SQLoad fails is still pulsed,
	// called back and unloaded with the rest.
	SQInteger iLoaded = pfnLoad(v, &g_API);
	// Code 0 hands over the class table, even when SQLoad returned non-zero.
	pModule->pfnCallback(0, static_cast<void*>(g_Classes));
	return iLoaded == 0;
}

bool CSquirrelModules::Unload(SQModule* pModule)
{
	if (!pModule || !pModule->pLibrary)
		return false;
	auto pfnUnload = Export<SQModuleUnload>(pModule->pLibrary, "SQUnload");
	if (!pfnUnload || pfnUnload() != 0)
		return false; // the library stays mapped: its code may still be in use
	dlclose(pModule->pLibrary);
	// Nulled so that a second Unload of the same module returns false instead of closing the
	// library twice.
	pModule->pLibrary = nullptr;
	return true;
}

void CSquirrelModules::UnloadAll()
{
	SQModule* pModule = m_pHead;
	// The list is emptied before any node is freed, so head and tail never point at a deleted
	// module.
	m_pHead = m_pTail = nullptr;
	while (pModule) {
		SQModule* pNext = pModule->pNext;
		Unload(pModule);
		// The node is freed even when Unload failed and left the library mapped.
		delete pModule;
		pModule = pNext;
	}
}

void CSquirrelModules::DoPulse()
{
	for (SQModule* pModule = m_pHead; pModule; pModule = pModule->pNext)
		pModule->pfnPulse();
}

SQInteger CSquirrelModules::DoCallback(unsigned int uiCode, void* pData)
{
	SQInteger iResult = 0;
	// Every module is called, even after a non-zero result; results 0, 5, 3 give 3.
	for (SQModule* pModule = m_pHead; pModule; pModule = pModule->pNext)
		if (SQInteger i = pModule->pfnCallback(uiCode, pData))
			iResult = i;
	return iResult;
}
