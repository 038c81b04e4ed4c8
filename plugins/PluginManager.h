// Native plug-ins: the record of one loaded plug-in, the list of them in load order, and the
// server function table that every plug-in's Initialize receives.
#pragma once

#include "Library.h"
#include "plugin.h"

// One loaded plug-in: its library and the callbacks it exports, null where it has none.
struct ServerPlugin {
	CLibrary* m_pLibrary = nullptr;
#define SERVER_PLUGIN_SLOT(slot, name, params, args) PluginCallback_##name m_pfn##name = nullptr;
	PLUGIN_CALLBACKS(SERVER_PLUGIN_SLOT, void*, void*, void*)
#undef SERVER_PLUGIN_SLOT
	ServerPlugin* m_pNext = nullptr;
};

// The one server function table; null until InitPlugins.
extern ServerFuncTable* pServer;

// The list is guarded by the world lock: loads, unloads and every dispatcher take it, so a
// plug-in joins the list only whole, once its Initialize accepted and its callbacks are stored.
// A plug-in's own code runs with the lock held only in its callbacks: its Initialize and Shutdown
// run without it, so the callers of RequestLoad, Unload and UnloadAll must not hold it.
class CPluginManager {
public:
	// Builds the server function table into pServer (once), opens it and empties the list;
	// before the configured plug-ins load.
	static void InitPlugins();
	// Loads Plugins/<name>.so relative to the working folder; true when it joined the list. A
	// name that would leave the folder, a path too long and a file that is not there are refused
	// with one console line each; other failures are silent.
	static bool RequestLoad(const char* szName);
	// Calls the plug-in's Shutdown when it exports one, closes and frees its library. The record,
	// which must not be listed, itself stays.
	static void Unload(ServerPlugin* pPlugin);
	// Unloads and frees every plug-in in load order.
	static void UnloadAll();
	// From now on every table function but the console printers does nothing; at exit, once the
	// world is released and before the plug-ins' Shutdown. InitPlugins opens the table again.
	static void CloseTable();
	static ServerPlugin* GetFirst() { return m_pFirst; }

private:
	// Unlinks the head of the list; null when it is empty.
	static ServerPlugin* TakeFirst();

	static ServerPlugin* m_pFirst;
	static ServerPlugin* m_pLast;
};
