// A test plug-in that exports Initialize, Shutdown and all 41 callbacks: each logs its name and
// arguments and returns what the test program decides. Built once per PLUGIN_TAG.
#include "PluginTestHooks.h"
#include "plugin.h"

namespace {

int Report(const std::string& line, const char* szEvent)
{
	PluginTestRecord(line.c_str());
	return PluginTestVerdict(PLUGIN_TAG, szEvent);
}

} // namespace

int Initialize(ServerFuncTable* pTable)
{
	return Report(EventLine(PLUGIN_TAG, "Initialize", static_cast<const void*>(pTable)), "Initialize");
}

void Shutdown(void)
{
	Report(EventLine(PLUGIN_TAG, "Shutdown"), "Shutdown");
}

#define RECORD_CALLBACK(slot, name, params, args) \
	int name params { return Report(EventLine(PLUGIN_TAG, #name, RECORD_ARGS args), #name); }
#define RECORD_ARGS(...) __VA_ARGS__
PLUGIN_CALLBACKS(RECORD_CALLBACK, void*, void*, void*)
