// The server's spine: start-up in order, the network thread's 5 ms turn, the console
// loop on the main thread, and the shutdown routine that runs at exit.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AmmuPool.h"
#include "CarCols.h"
#include "ConfigLoader.h"
#include "Console.h"
#include "ConsoleInput.h"
#include "ConsoleReader.h"
#include "GameEndpoint.h"
#include "GameProc.h"
#include "Net.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "PluginManager.h"
#include "Rcon.h"
#include "RconPool.h"
#include "Scripting.h"
#include "Server.h"
#include "SpawnPool.h"
#include "SquirrelMain.h"
#include "SquirrelSockets.h"
#include "SquirrelTimers.h"
#include "Utils.h"
#include "VehiclePool.h"

namespace {

using std::chrono::milliseconds;

constexpr uint32_t kBannerDelay = 25;

// Start-up handshake with the network thread: the main thread learns whether the
// game endpoint opened, and the remote console starts only after the banner.
std::thread netThread;
std::mutex startMutex;
std::condition_variable startChanged;
enum class NetStart { Pending, Opened, Failed } netStart = NetStart::Pending;
bool bBannerShown = false;
// The console's start types a banner too: the main thread goes on once it is done.
bool bRconTried = false;

void SetNetStart(NetStart result)
{
	std::lock_guard<std::mutex> lock(startMutex);
	netStart = result;
	startChanged.notify_all();
}

void SetBannerShown()
{
	std::lock_guard<std::mutex> lock(startMutex);
	bBannerShown = true;
	startChanged.notify_all();
}

void WaitForBanner()
{
	std::unique_lock<std::mutex> lock(startMutex);
	startChanged.wait(lock, [] { return bBannerShown; });
}

void SetRconTried()
{
	std::lock_guard<std::mutex> lock(startMutex);
	bRconTried = true;
	startChanged.notify_all();
}

void WaitForRcon()
{
	std::unique_lock<std::mutex> lock(startMutex);
	startChanged.wait(lock, [] { return bRconTried; });
}

// Until start-up is over (the configured plug-ins initialised, onServerStart raised) neither
// port admits anybody, so no one gets past the guards they set up: a client that connects
// meanwhile waits for its challenge, while server-browser queries are answered.
void HoldAdmissions(netkit::Server* pServer, bool bHold)
{
	if (pServer)
		pServer->HoldAdmissions(bHold);
}

void OpenAdmissions()
{
	ScopedLock lock(CScripting::GetMutex()); // the network thread stops the endpoints under it
	HoldAdmissions(CNet::GetServer(), false);
	HoldAdmissions(CRcon::GetServer(), false);
}

void NetTurn()
{
	if (CGameEndpoint::Get())
		CNet::Listen();
	if (CRcon::GetInterface())
		CRcon::Listen();
	CGameProc::TimeAndWeatherSync();
	CGameProc::PickupRespawn();
	CGameProc::VehicleRespawn();
	CSquirrelTimerManager::ProcessTimers();
	CSquirrelSocketManager::ProcessSockets();
	CScripting::DoModulePulse();
}

} // namespace

void* NetThread(void*)
{
	Mutex& world = CScripting::GetMutex();
	world.Lock();
	bool bOpened = CNet::Start();
	if (bOpened)
		HoldAdmissions(CNet::GetServer(), true); // before the first turn reads the socket
	else
		CNet::Stop();
	world.Unlock();
	SetNetStart(bOpened ? NetStart::Opened : NetStart::Failed);
	if (!bOpened)
		return nullptr;

	WaitForBanner();
	world.Lock();
	if (CConfigLoader::GetRconEnabled() && CRcon::Start())
		HoldAdmissions(CRcon::GetServer(), true);
	world.Unlock();
	SetRconTried();

	while (bRunning) {
		world.Lock();
		NetTurn();
		world.Unlock();
		std::this_thread::sleep_for(milliseconds(5));
	}

	ScopedLock lock(world);
	CNet::Stop();
	if (CRcon::GetInterface())
		CRcon::Stop();
	return nullptr;
}

void DoCleanup()
{
	bRunning = false;
	CConsole::PrintTime("*** Server shutting down... ***", COLOUR_WHITE, kBannerDelay);
	std::this_thread::sleep_for(milliseconds(50));
	// The releases below free every table the network thread walks.
	if (netThread.joinable())
		netThread.join();

	{
		// A plug-in's own thread may still be inside a table function: it holds the world lock
		// there, so the releases wait for it and it never sees a table half freed.
		ScopedLock lock(CScripting::GetMutex());
		CConfigLoader::Destroy();
		CSquirrelManager::RemoveAll();
		CPlayerPoolManager::RemoveAll();
		CVehiclePoolManager::RemoveAll();
		CPickupPoolManager::RemoveAll();
		CClientPickupPoolManager::RemoveAll();
		CAmmuPoolManager::RemoveAll();
		CRconPoolManager::RemoveAll();
		CSpawnPoolManager::RemoveAll();
		CCarColManager::RemoveAll();
		// What a table call would reach is gone: from here on the calls do nothing.
		CPluginManager::CloseTable();
	}
	// Without the lock: a plug-in's Shutdown joins its own threads, which may be waiting for it
	// inside a table call.
	CPluginManager::UnloadAll();
	std::this_thread::sleep_for(milliseconds(50));
}

namespace {

void OnStopSignal(int)
{
	bRunning = false;
}

void InstallStopSignals()
{
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = OnStopSignal;
	sigemptyset(&action.sa_mask);
	// No SA_RESTART: the console wait returns at once.
	sigaction(SIGINT, &action, nullptr);
	sigaction(SIGTERM, &action, nullptr);
	// A closed log pipe must not kill the server before its unload events: the failed
	// console write is simply lost.
	signal(SIGPIPE, SIG_IGN);
}

// Starts the network thread with the stop signals blocked, so they reach the main
// thread, and waits until it has tried to open the game endpoint.
bool StartNetThread()
{
	sigset_t stop, previous;
	sigemptyset(&stop);
	sigaddset(&stop, SIGINT);
	sigaddset(&stop, SIGTERM);
	pthread_sigmask(SIG_BLOCK, &stop, &previous);
	netThread = std::thread(NetThread, nullptr);
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);

	std::unique_lock<std::mutex> lock(startMutex);
	startChanged.wait(lock, [] { return netStart != NetStart::Pending; });
	return netStart == NetStart::Opened;
}

void LoadWorld()
{
	CConfigLoader::Initialize(szConfigFile);
	CConfigLoader::LoadSettings();
	// Before anything reads the settings: a script's onScriptLoad (a listening socket it
	// starts, the port or player limit it reads) sees the values the server runs with.
	ApplyForcedOptions();
	CConfigLoader::LoadClasses();
	CConfigLoader::LoadVehicleColours(); // before the vehicles, which draw their colours from it
	CConfigLoader::LoadVehicles();
	CConfigLoader::LoadPickups();
	CConfigLoader::LoadAmmunations();
	CConfigLoader::LoadSquirrelScripts();
	CSquirrelManager::LoadScripts(CConfigLoader::GetScripts());
	CConfigLoader::LoadWeaponSyncData();
	CClientPickupPoolManager::Initialize();
}

void ConsoleLoop()
{
	CConsoleReader reader(STDIN_FILENO);
	while (bRunning) {
		if (bReloadScripts)
			ReloadScripts();
		if (bNoInput) {
			std::this_thread::sleep_for(milliseconds(100));
			continue;
		}
		switch (reader.ReadLine(szInput, sizeof(szInput), 100)) {
		case CConsoleReader::Result::Line:
			ProcessConsoleInput(szInput); // takes the world lock itself
			break;
		case CConsoleReader::Result::End:
			bNoInput = true; // no input ever again: behave as with -noinput
			break;
		case CConsoleReader::Result::Timeout:
			break;
		}
	}
}

} // namespace

int main(int argc, char* argv[])
{
	bool bInputClosed = false;
	if (!FillClosedStandardStreams(bInputClosed)) {
		CConsole::PrintC("ERROR", COLOUR_RED, "Could not open /dev/null in place of a closed standard stream");
		return 1;
	}
	InstallStopSignals();
	// Whole lines reach a log file or a pipe as they are printed.
	setvbuf(stdout, nullptr, _IOLBF, 0);

	ParseCommandLine(argc, argv);
	// No input at all, as at its end: the console never reads.
	if (bInputClosed)
		bNoInput = true;
	if (!CUtils::FileExists(szConfigFile)) {
		CConsole::PrintC("WARNING", COLOUR_RED, "Config file not found (%s), Starting with default options...",
		                 szConfigFile);
		std::this_thread::sleep_for(std::chrono::seconds(1));
	}
	memset(pServerInfo, 0, sizeof(pServerInfo));
	memset(&pGameSettings, 0, sizeof(pGameSettings));
	srand(static_cast<unsigned>(time(nullptr)));
	atexit(DoCleanup);

	LoadWorld();
	CConfigLoader::BuildAdvertisedRecords(forcedOptions.szAppendName);

	if (!StartNetThread()) {
		const char* szIP = CConfigLoader::GetListenIP();
		CConsole::PrintC("ERROR", COLOUR_RED, "Could not open the game port %s%s%i", szIP, szIP[0] ? ":" : "",
		                 CConfigLoader::GetListenPort());
		return 1;
	}
	CConsole::PrintTime("*** Server started on port %i ***", COLOUR_WHITE, kBannerDelay,
	                    CConfigLoader::GetListenPort());
	SetBannerShown();
	WaitForRcon();

	std::vector<std::string> plugins;
	{
		ScopedLock lock(CScripting::GetMutex());
		CPluginManager::InitPlugins();
		CConfigLoader::LoadPlugins();
		plugins = CConfigLoader::GetPlugins();
	}
	// Each plug-in's Initialize runs without the world lock.
	for (const std::string& name : plugins)
		CPluginManager::RequestLoad(name.c_str());
	CScripting::PushFunction("onServerStart");
	CScripting::CallFunction();
	OpenAdmissions();

	ConsoleLoop();
	return 0;
}
