// Native plug-ins. None load yet.
#include "PluginManager.h"

void CPluginManager::InitPlugins() {}
void CPluginManager::UnloadAll() {}
