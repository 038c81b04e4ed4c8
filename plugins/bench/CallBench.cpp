// Benchmark (not a test): the plug-in paths on a full server (50 players, 100 vehicles, 200
// pickups, 2 of each player's own pickups): a PlayerMove callback into a loaded plug-in that reads the
// player back, and table calls through handles of each kind.
// Usage: plugin_call_bench [calls]   prints ns per call for each path.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Callbacks.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PluginManager.h"
#include "VehiclePool.h"

namespace {

// Runs fn lCalls times under steady_clock and prints the mean. The std::function call sits inside
// the timed loop, so every figure includes it. Example: 2000000 calls in 0.1 s print 50.0 ns per
// call.
void Measure(const char* szName, long lCalls, const std::function<void(long)>& fn)
{
	auto start = std::chrono::steady_clock::now();
	for (long i = 0; i < lCalls; ++i)
		fn(i);
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	printf("%-28s %8.1f ns per call\n", szName, seconds * 1e9 / static_cast<double>(lCalls));
}

} // namespace

int main(int argc, char* argv[])
{
	const long lCalls = argc > 1 ? atol(argv[1]) : 2000000;
	namespace fs = std::filesystem;
	// mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array.
	char szDir[] = "/tmp/plugin-bench-XXXXXX";
	if (!mkdtemp(szDir))
		return 1;
	std::error_code error;
	// The plug-in is laid out as Plugins/bench.so under the working directory, and the loader is
	// given only the name "bench".
	fs::create_directory(fs::path(szDir) / "Plugins", error);
	fs::copy_file(BENCH_PLUGIN_PATH, fs::path(szDir) / "Plugins" / "bench.so", error);
	if (error || chdir(szDir) != 0)
		return 1;

	CPluginManager::InitPlugins();
	if (!CPluginManager::RequestLoad("bench"))
		return 1;
	CClientPickupPoolManager::Initialize();
	CPlayerPool* pPlayers[PLAYER_SLOTS] = {};
	// Every player slot is filled, with two client pickups per player, then 100 vehicles and 200
	// pickups, so each lookup runs against full pools.
	for (uint8_t id = 0; id < PLAYER_SLOTS; ++id) {
		pPlayers[id] = CPlayerPoolManager::New(id);
		for (int k = 0; k < 2; ++k)
			CClientPickupPoolManager::New(id);
	}
	for (int i = 0; i < 100; ++i)
		CVehiclePoolManager::New();
	for (int i = 0; i < 200; ++i)
		CPickupPoolManager::New();

	ServerFuncTable& s = *pServer;
	// Ids 37, 80 and 150 and own pickup 2 all lie inside the filled ranges. Any handle that fails
	// to resolve ends the run with 1.
	void* pPlayer = s.FindPlayer(37);
	void* pVehicle = s.FindVehicle(80);
	void* pPickup = s.FindPickup(150);
	void* pOwned = s.FindClientPickup(2, pPlayer);
	if (!pPlayer || !pVehicle || !pPickup || !pOwned)
		return 1;
	uint8_t uc = 0;
	float f = 0;
	uint32_t ui = 0;
	Measure("PlayerMove callback", lCalls, [&](long i) {
		// Each iteration raises PlayerMove for the next player in turn. The bench plug-in then
		// reads that player's position back through the table.
		CCallbacks::PlayerMove(pPlayers[i % PLAYER_SLOTS], 0, 0, 0, 1, 1, 1);
	});
	// The results are added into uc so the lookups stay observable.
	Measure("FindPlayer", lCalls, [&](long i) { uc += s.FindPlayer(static_cast<uint8_t>(i % PLAYER_SLOTS)) != nullptr; });
	Measure("GetPlayerHealth", lCalls, [&](long) { s.GetPlayerHealth(pPlayer, &uc); });
	Measure("GetVehicleHealth", lCalls, [&](long) { s.GetVehicleHealth(pVehicle, &f); });
	Measure("GetPickupModel (global)", lCalls, [&](long) { s.GetPickupModel(pPickup, &ui); });
	Measure("GetPickupModel (own)", lCalls, [&](long) { s.GetPickupModel(pOwned, &ui); });
	// A handle kept after its player left.
	void* pGone = s.FindPlayer(49);
	// Player 49 is removed after its handle was taken, so this path times calls through a handle
	// whose record is gone.
	CPlayerPoolManager::Remove(uint8_t{49});
	Measure("GetPlayerHealth (gone)", lCalls, [&](long) { s.GetPlayerHealth(pGone, &uc); });

	// Plug-ins are unloaded before the pools are emptied. The process leaves the temp directory
	// before remove_all deletes it.
	CPluginManager::UnloadAll();
	CClientPickupPoolManager::RemoveAll();
	CPickupPoolManager::RemoveAll();
	CVehiclePoolManager::RemoveAll();
	CPlayerPoolManager::RemoveAll();
	if (chdir("/") != 0)
		return 1;
	fs::remove_all(szDir, error);
	// Summing uc, f and ui into the exit code keeps every measured read in use.
	return (uc + f + ui) >= 0 ? 0 : 1;
}
