// Loading and unloading native plug-ins, and building the server function table.
#include "PluginManager.h"

#include <new>

#include "Scripting.h"
#include "ServerFuncs.h"
#include "Utils.h"

ServerFuncTable* pServer = nullptr;
ServerPlugin* CPluginManager::m_pFirst = nullptr;
ServerPlugin* CPluginManager::m_pLast = nullptr;

namespace {

constexpr size_t kPathSize = 128;

template <class T>
T Symbol(const CLibrary& library, const char* szName)
{
	return reinterpret_cast<T>(library.GetProcAddress(szName));
}

void FreeRecord(ServerPlugin* pPlugin)
{
	CPluginManager::Unload(pPlugin);
	delete pPlugin;
}

} // namespace

void CPluginManager::InitPlugins()
{
	ScopedLock lock(CScripting::GetMutex());
	// Built once and never changed after: plug-ins may keep the pointer for ever.
	static ServerFuncTable table;
	if (!pServer) {
		CServerFuncs::FillTable(table);
		pServer = &table;
	}
	CServerFuncs::SetOpen(true);
	m_pFirst = nullptr;
	m_pLast = nullptr;
}

// The library's own code (its constructors, Initialize, Shutdown) runs without the world lock, so
// that it may wait for a thread of its own that is inside a table call. Until the record is
// listed no other thread can reach it.
bool CPluginManager::RequestLoad(const char* szName)
{
	if (!szName)
		return false;
	char szPath[kPathSize];
	if (!CUtils::CheckFolderName("Plug-in", szName) ||
	    !CUtils::LibraryPath("Plug-in", "Plugins", szName, szPath, sizeof(szPath)) ||
	    !CUtils::CheckFileFound("Plug-in", szName, szPath))
		return false;

	ServerPlugin* pPlugin = new (std::nothrow) ServerPlugin;
	if (!pPlugin)
		return false;
	pPlugin->m_pLibrary = new (std::nothrow) CLibrary;
	if (!pPlugin->m_pLibrary || !pPlugin->m_pLibrary->Open(szPath)) {
		FreeRecord(pPlugin);
		return false;
	}
	auto pfnInitialize = Symbol<PluginInitialize>(*pPlugin->m_pLibrary, "Initialize");
	if (!pfnInitialize || pfnInitialize(pServer) != 0) {
		FreeRecord(pPlugin);
		return false;
	}
#define FIND_CALLBACK(slot, name, params, args) \
	pPlugin->m_pfn##name = Symbol<PluginCallback_##name>(*pPlugin->m_pLibrary, #name);
	PLUGIN_CALLBACKS(FIND_CALLBACK, void*, void*, void*)
#undef FIND_CALLBACK

	ScopedLock lock(CScripting::GetMutex());
	if (m_pLast)
		m_pLast->m_pNext = pPlugin;
	else
		m_pFirst = pPlugin;
	m_pLast = pPlugin;
	return true;
}

void CPluginManager::Unload(ServerPlugin* pPlugin)
{
	if (!pPlugin || !pPlugin->m_pLibrary)
		return;
	CLibrary* pLibrary = pPlugin->m_pLibrary;
	if (pLibrary->IsLoaded()) {
		if (auto pfnShutdown = Symbol<PluginShutdown>(*pLibrary, "Shutdown"))
			pfnShutdown();
		pLibrary->Close();
	}
	delete pLibrary;
	pPlugin->m_pLibrary = nullptr;
}

ServerPlugin* CPluginManager::TakeFirst()
{
	ScopedLock lock(CScripting::GetMutex());
	ServerPlugin* pPlugin = m_pFirst;
	if (pPlugin) {
		m_pFirst = pPlugin->m_pNext;
		if (!m_pFirst)
			m_pLast = nullptr;
	}
	return pPlugin;
}

void CPluginManager::UnloadAll()
{
	// Each record leaves the list before its Shutdown runs, so that no event, from a Shutdown
	// or from another thread, reaches a plug-in that is shutting down or closed.
	while (ServerPlugin* pPlugin = TakeFirst())
		FreeRecord(pPlugin);
}

void CPluginManager::CloseTable()
{
	CServerFuncs::SetOpen(false);
}
