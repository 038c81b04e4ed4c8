// A test plug-in with nothing but Initialize: no Shutdown, no callbacks.
#include "PluginTestHooks.h"
#include "plugin.h"

int Initialize(ServerFuncTable*)
{
	PluginTestRecord("minimal Initialize");
	return 0;
}
