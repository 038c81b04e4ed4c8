// Native plug-ins: the server function table and the list of loaded plug-ins.
#pragma once

class CPluginManager {
public:
	// Builds the server function table; once, before the configured plug-ins load.
	static void InitPlugins();
	// Loads Plugins/<name>.so; true when it joined the list.
	static bool RequestLoad(const char* szName);
	// Unloads every plug-in in load order.
	static void UnloadAll();
};
