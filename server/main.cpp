// The server's spine: start-up in order, the network thread's 5 ms turn, the console
// loop on the main thread, the watchdog on script calls, and the shutdown routine that runs
// at exit.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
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
#include "ScriptWatch.h"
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
// How long a stop waits for the network thread's turn and for the world lock, not counting the
// time a script call runs (the watch ends it, or gives up on it); and for a script call asked
// to stop (while the server stops) to end. Past either the process exits at once.
constexpr int kStopWaitMs = 5000;
constexpr uint64_t kStopAskedWaitMs = 3000;
// The exit status when the server could not stop in order.
constexpr int kStopFailedStatus = 2;
// How long the lines still waiting for standard output may hold the exit.
constexpr int kOutputDrainMs = 1000;

// Threads started while one lives have the stop signals blocked, so those reach the main thread.
class StopSignalsBlocked {
public:
	StopSignalsBlocked()
	{
		sigset_t stop;
		sigemptyset(&stop);
		sigaddset(&stop, SIGINT);
		sigaddset(&stop, SIGTERM);
		pthread_sigmask(SIG_BLOCK, &stop, &m_previous);
	}
	~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
	StopSignalsBlocked(const StopSignalsBlocked&) = delete;
	StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
	sigset_t m_previous;
};

// A stop that cannot go on in order: one line says what stands in the way, one what is lost,
// and the process ends without its exit routine (which would wait for the same thing).
[[noreturn]] __attribute__((format(printf, 1, 2))) void ExitUnsaved(const char* szWhatFormat, ...)
{
	static std::atomic<bool> bExiting{false};
	if (bExiting.exchange(true)) {
		for (;;)
			std::this_thread::sleep_for(std::chrono::seconds(1)); // the other caller is exiting
	}
	char szWhat[256];
	va_list args;
	va_start(args, szWhatFormat);
	vsnprintf(szWhat, sizeof(szWhat), szWhatFormat, args);
	va_end(args);
	CConsole::KeepEveryLine();
	CConsole::PrintC("ERROR", COLOUR_RED, "The server cannot stop in order: %s", szWhat);
	CConsole::PrintC("ERROR", COLOUR_RED,
	                 "Exiting now: the scripts still loaded get no onScriptUnload (what they save there, such as "
	                 "key-value stores and XML documents, is not saved), nor do modules and plug-ins unload. "
	                 "Bans are saved as they change.");
	CConsole::Drain(kOutputDrainMs);
	_exit(kStopFailedStatus);
}

// The watchdog, on a thread of its own: each tick it checks the running script call, and once
// the server stops it ends the process when what stands in the way does not return.
std::thread watchThread;
std::atomic<bool> bWatchEnd{false};
std::atomic<bool> bCleanupBegun{false};
// The configured plug-in whose Initialize start-up is waiting for, if any.
std::atomic<const char*> szInitializing{nullptr};

void WatchScripts()
{
	const auto start = std::chrono::steady_clock::now();
	uint64_t ullStopAt = 0, ullRunEndAt = 0;
	while (!bWatchEnd) {
		std::this_thread::sleep_for(milliseconds(kScriptWatchTickMs));
		uint64_t ullNow = static_cast<uint64_t>(
			std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count());
		if (!bRunning) {
			CScriptWatch::BeginStop();
			if (!ullRunEndAt || CScriptWatch::Busy())
				ullRunEndAt = ullNow;
		}
		if (CScriptWatch::Stopping() && !ullStopAt)
			ullStopAt = ullNow;
		uint64_t ullAskedMs = CScriptWatch::Check(ullNow);
		if (ullStopAt && ullAskedMs >= kStopAskedWaitMs)
			ExitUnsaved("a call into the script %s has not ended %llu ms after it was stopped (it is inside a "
			            "native function that does not return)",
			            CScriptWatch::RunningScript(), static_cast<unsigned long long>(ullAskedMs));
		if (ullRunEndAt && !bCleanupBegun && ullNow - ullRunEndAt >= static_cast<uint64_t>(kStopWaitMs)) {
			if (const char* szPlugin = szInitializing)
				ExitUnsaved("the main thread has not begun the shutdown %d s after the stop (the Initialize of the "
				            "plug-in %s has not returned)",
				            kStopWaitMs / 1000, szPlugin);
			ExitUnsaved("the main thread has not begun the shutdown %d s after the stop", kStopWaitMs / 1000);
		}
	}
}

void StartWatchdog()
{
	StopSignalsBlocked blocked;
	watchThread = std::thread(WatchScripts);
}

void StopWatchdog()
{
	bWatchEnd = true;
	if (watchThread.joinable())
		watchThread.join();
}

// Start-up handshake with the network thread: the main thread learns whether the
// game endpoint opened, and the remote console starts only after the banner.
std::thread netThread;
std::mutex startMutex;
std::condition_variable startChanged;
enum class NetStart { Pending, Opened, Failed } netStart = NetStart::Pending;
bool bNetEnded = false;
bool bBannerShown = false;
// The console's start types a banner too: the main thread goes on once it is done.
bool bRconTried = false;

void SetNetStart(NetStart result)
{
	std::lock_guard<std::mutex> lock(startMutex);
	netStart = result;
	startChanged.notify_all();
}

void SetNetEnded()
{
	std::lock_guard<std::mutex> lock(startMutex);
	bNetEnded = true;
	startChanged.notify_all();
}

bool WaitForNetEnd(int iMs)
{
	std::unique_lock<std::mutex> lock(startMutex);
	return startChanged.wait_for(lock, milliseconds(iMs), [] { return bNetEnded; });
}

// Tries bDone(ms) until it succeeds; false once kStopWaitMs have passed with no script call
// running.
template <class Fn>
bool WaitWhileCallsEnd(Fn bDone)
{
	auto since = std::chrono::steady_clock::now();
	while (!bDone(static_cast<int>(kScriptWatchTickMs))) {
		auto now = std::chrono::steady_clock::now();
		if (CScriptWatch::Busy())
			since = now;
		else if (now - since >= milliseconds(kStopWaitMs))
			return false;
	}
	return true;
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
	struct Ended {
		~Ended() { SetNetEnded(); }
	} ended;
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
	bCleanupBegun = true;
	bRunning = false;
	// The script call running now, if any, is stopped within the stop limit.
	CScriptWatch::BeginStop();
	CConsole::PrintTime("*** Server shutting down... ***", COLOUR_WHITE, kBannerDelay);
	std::this_thread::sleep_for(milliseconds(50));
	// The releases below free every table the network thread walks.
	if (netThread.joinable()) {
		if (!WaitWhileCallsEnd(WaitForNetEnd))
			ExitUnsaved("the network thread has not finished its turn in %d s (a module or plug-in call does not "
			            "return)",
			            kStopWaitMs / 1000);
		netThread.join();
	}

	{
		// A plug-in's own thread may still be inside a table function: it holds the world lock
		// there, so the releases wait for it and it never sees a table half freed.
		Mutex& world = CScripting::GetMutex();
		if (!WaitWhileCallsEnd([&](int iMs) { return world.TryLockFor(iMs); }))
			ExitUnsaved("a plug-in's thread has held the world lock for %d s", kStopWaitMs / 1000);
		ScopedLock lock(world, std::adopt_lock);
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
	StopWatchdog();
}

namespace {

void OnStopSignal(int)
{
	bRunning = false;
	CScriptWatch::BeginStop();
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
	{
		StopSignalsBlocked blocked;
		netThread = std::thread(NetThread, nullptr);
	}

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
	// Before the first script code runs: top-level code is a script call too.
	CScriptWatch::SetLimit(CConfigLoader::GetScriptTimeLimitMs());
	StartWatchdog();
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

std::atomic<bool> bStartupOver{false};

// Heard as it is typed. A quit waits its turn behind the lines typed before it, while the main
// thread may be inside a command or start-up: from then on no script call runs past the stop
// limit, so the main thread gets back to it. During start-up, which takes no line and may run
// something that never returns, a quit with no line before it stops at once, as SIGTERM does.
void HearConsoleLine(const char* szLine, size_t uiWaiting)
{
	if (!IsQuitLine(szLine))
		return;
	if (bStartupOver || uiWaiting != 0) {
		CScriptWatch::LimitForStop();
		return;
	}
	bRunning = false;
	CScriptWatch::BeginStop();
}

std::unique_ptr<CConsoleThread> StartConsoleReader()
{
	if (bNoInput)
		return nullptr;
	StopSignalsBlocked blocked;
	return std::make_unique<CConsoleThread>(STDIN_FILENO, HearConsoleLine);
}

void ConsoleLoop(CConsoleThread* reader)
{
	bStartupOver = true;
	while (bRunning) {
		if (bReloadScripts)
			ReloadScripts();
		if (bNoInput) {
			std::this_thread::sleep_for(milliseconds(100));
			continue;
		}
		switch (reader->ReadLine(szInput, sizeof(szInput), 100)) {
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
	// No thread of the game waits for standard output from here on; the exit waits a while for
	// what is left (registered first, so it runs after the shutdown routine).
	CConsole::StartWriter();
	atexit([] { CConsole::Drain(kOutputDrainMs); });

	ParseCommandLine(argc, argv);
	// No input at all, as at its end: the console never reads.
	if (bInputClosed)
		bNoInput = true;
	// Read from the start, so a quit is heard during start-up; the other lines wait for its end.
	std::unique_ptr<CConsoleThread> reader = StartConsoleReader();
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
	// Each plug-in's Initialize runs without the world lock; none starts once the stop began.
	for (const std::string& name : plugins) {
		if (!bRunning)
			break;
		szInitializing = name.c_str();
		CPluginManager::RequestLoad(name.c_str());
		szInitializing = nullptr;
	}
	CScripting::PushFunction("onServerStart");
	CScripting::CallFunction();
	// A stop during start-up skipped what may set up the gates: nobody is admitted then.
	if (bRunning)
		OpenAdmissions();

	ConsoleLoop(reader.get());
	return 0;
}
