// A test plug-in without Initialize: its load must fail, its Shutdown still run once.
#include "PluginTestHooks.h"
#include "plugin.h"

void Shutdown(void)
{
	PluginTestRecord("noinit Shutdown");
}

int PlayerChat(void*, const char*)
{
	PluginTestRecord("noinit PlayerChat");
	return 1;
}
