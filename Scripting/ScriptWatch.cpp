// The watch on script calls. Entering and leaving a call cost a few stores (and a lock only
// for the outermost call): the watchdog measures the time itself, from the first tick that saw
// the call, so the calls never read a clock.
#include "ScriptWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "ConfigLoader.h"
#include "Squirrel.h"

uint32_t CScriptWatch::m_uiLimitMs = kScriptTimeLimitDefaultMs;

namespace {

// Deeper than a nest of calls goes: each script runs at most one call at a time (its top-level
// code or a handler). Calls beyond it are still timed, but not asked to stop.
constexpr uint32_t kMaxNest = 128;

// Written under the world lock by the thread running scripts, read by the watchdog. An entry
// is stored before the depth that covers it.
std::atomic<uint32_t> g_uiDepth{0};
std::atomic<uint32_t> g_uiSerial{0}; // one more at each outermost call
std::atomic<HSQUIRRELVM> g_apVMs[kMaxNest];
std::atomic<bool> g_bStopping{false};

// Held by the watchdog while it checks and asks, and by each outermost call as it starts: so no
// request meant for a call that just ended reaches the next one. BeforeClose takes it as a barrier.
std::mutex g_mutex;

// What only the watchdog reads and writes.
bool g_bSeen = false;
uint32_t g_uiSeenSerial = 0;
uint64_t g_ullSeenAt = 0;    // the first tick that saw the running call
uint64_t g_ullAskedAt = 0;   // the first tick that asked it to stop; 0 before

// The errors of a stopped call; the VMs keep the pointers, so they live as long as the process.
static_assert(kScriptTimeLimitDefaultMs == 2000, "the first reason names the default");
char g_szLimitReason[128] = "the call ran longer than ScriptTimeLimitMs (2000 ms) and was stopped";
const char kStopReason[] = "the server is stopping: the call was stopped";

} // namespace

void CScriptWatch::SetLimit(uint32_t uiMs)
{
	m_uiLimitMs = uiMs;
	snprintf(g_szLimitReason, sizeof(g_szLimitReason),
	         "the call ran longer than ScriptTimeLimitMs (%u ms) and was stopped", static_cast<unsigned>(uiMs));
}

void CScriptWatch::BeginStop()
{
	g_bStopping = true;
}

bool CScriptWatch::Stopping()
{
	return g_bStopping;
}

void CScriptWatch::Enter(HSQUIRRELVM v)
{
	uint32_t uiDepth = g_uiDepth.load(std::memory_order_relaxed);
	if (uiDepth == 0) {
		std::lock_guard<std::mutex> lock(g_mutex);
		g_uiSerial.store(g_uiSerial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
		g_apVMs[0].store(v, std::memory_order_relaxed);
		g_uiDepth.store(1, std::memory_order_release);
		return;
	}
	if (uiDepth < kMaxNest)
		g_apVMs[uiDepth].store(v, std::memory_order_relaxed);
	g_uiDepth.store(uiDepth + 1, std::memory_order_release);
}

void CScriptWatch::Leave()
{
	g_uiDepth.store(g_uiDepth.load(std::memory_order_relaxed) - 1, std::memory_order_release);
}

uint64_t CScriptWatch::Check(uint64_t ullNowMs)
{
	std::lock_guard<std::mutex> lock(g_mutex);
	uint32_t uiDepth = g_uiDepth.load(std::memory_order_acquire);
	uint32_t uiSerial = g_uiSerial.load(std::memory_order_relaxed);
	if (uiDepth == 0 || !g_bSeen || uiSerial != g_uiSeenSerial) {
		g_bSeen = uiDepth != 0;
		g_uiSeenSerial = uiSerial;
		g_ullSeenAt = ullNowMs;
		g_ullAskedAt = 0;
		return 0;
	}
	bool bStopping = g_bStopping;
	uint32_t uiLimit = m_uiLimitMs;
	if (bStopping)
		uiLimit = uiLimit ? std::min(uiLimit, kScriptStopLimitMs) : kScriptStopLimitMs;
	if (uiLimit == 0 || ullNowMs - g_ullSeenAt < uiLimit)
		return 0;
	const char* szReason = bStopping ? kStopReason : g_szLimitReason;
	for (uint32_t i = 0; i < std::min(uiDepth, kMaxNest); ++i)
		sq_interrupt(g_apVMs[i].load(std::memory_order_relaxed), szReason);
	if (!g_ullAskedAt)
		g_ullAskedAt = ullNowMs;
	return ullNowMs - g_ullAskedAt;
}

const char* CScriptWatch::RunningScript()
{
	std::lock_guard<std::mutex> lock(g_mutex);
	uint32_t uiDepth = std::min(g_uiDepth.load(std::memory_order_acquire), kMaxNest);
	CSquirrel* pScript = uiDepth ? CSquirrel::Owner(g_apVMs[uiDepth - 1].load(std::memory_order_relaxed)) : nullptr;
	return pScript ? pScript->GetScriptName() : "";
}

void CScriptWatch::BeforeClose()
{
	std::lock_guard<std::mutex> lock(g_mutex);
}
