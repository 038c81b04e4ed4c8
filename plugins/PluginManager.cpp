// Native plug-ins. None load yet.
#include "PluginManager.h"

void CPluginManager::InitPlugins() {}

bool CPluginManager::RequestLoad(const char*)
{
	return false;
}

void CPluginManager::UnloadAll() {}
