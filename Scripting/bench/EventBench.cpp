// Benchmark (not a test): one event with three arguments (a player and two integers) raised
// into 8 loaded scripts, as the sync handlers raise "onPlayerHealthChange".
// Usage: script_event_bench [events]   prints events and script calls per second, ns per call.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "PlayerPool.h"
#include "Scripting.h"
#include "SquirrelMain.h"

int main(int argc, char* argv[])
{
	const long lEvents = argc > 1 ? atol(argv[1]) : 200000;
	const int kScripts = 8;
	char szDir[] = "/tmp/script-bench-XXXXXX";
	if (!mkdtemp(szDir))
		return 1;
	std::string strPath = std::string(szDir) + "/bench.nut";
	std::ofstream(strPath) << "total <- 0;\n"
	                          "function onPlayerHealthChange(player, oldHealth, newHealth) { total += newHealth - oldHealth; }\n";
	for (int i = 0; i < kScripts; ++i)
		if (!CSquirrelManager::New(strPath.c_str()))
			return 1;
	CPlayerPool* pPlayer = CPlayerPoolManager::New(0);
	if (!pPlayer)
		return 1;

	auto start = std::chrono::steady_clock::now();
	for (long i = 0; i < lEvents; ++i) {
		CScripting::PushFunction("onPlayerHealthChange");
		CScripting::PushPlayerPointer(pPlayer);
		CScripting::PushInteger(100);
		CScripting::PushInteger(static_cast<int>(i & 63));
		CScripting::CallFunction();
	}
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

	double calls = static_cast<double>(lEvents) * kScripts;
	printf("%ld events into %d scripts, 3 arguments: %.0f events/s, %.0f script calls/s, %.0f ns per event, "
	       "%.0f ns per script call\n",
	       lEvents, kScripts, lEvents / seconds, calls / seconds, seconds * 1e9 / lEvents, seconds * 1e9 / calls);

	CSquirrelManager::RemoveAll();
	CPlayerPoolManager::RemoveAll();
	std::string strRemove = std::string("rm -rf '") + szDir + "'";
	return system(strRemove.c_str()) == 0 ? 0 : 1;
}
