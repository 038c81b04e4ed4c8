// The watch on script calls. Entering and leaving a call cost a few stores, no lock and no
// clock: the watchdog measures the time itself, from the first tick that saw the call.
#include "ScriptWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "ConfigLoader.h"
#include "Squirrel.h"

uint32_t CScriptWatch::m_uiLimitMs = kScriptTimeLimitDefaultMs;

namespace {

// Held by the watchdog's check: a VM is closed only after a check that may still see it.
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

// The outermost call whose stop has been reported (under the world lock).
bool g_bStopReported = false;
uint32_t g_uiStopReportedSerial = 0;

} // namespace

void CScriptWatch::SetLimit(uint32_t uiMs)
{
	m_uiLimitMs = uiMs;
	snprintf(g_szLimitReason, sizeof(g_szLimitReason),
	         "the call ran longer than ScriptTimeLimitMs (%u ms) and was stopped", static_cast<unsigned>(uiMs));
}

bool CScriptWatch::EnterFlagged(uint64_t ullIdle, bool bUnload)
{
	uint8_t ucFlags;
	while ((ucFlags = m_ucFlags.load(std::memory_order_seq_cst)) & kAsking)
		std::this_thread::yield();
	if (!(ucFlags & kStopBegun) || bUnload)
		return true;
	m_ullState.store(ullIdle, std::memory_order_release);
	return false;
}

uint64_t CScriptWatch::Check(uint64_t ullNowMs)
{
	std::lock_guard<std::mutex> lock(g_mutex);
	m_ucFlags.fetch_or(kAsking, std::memory_order_seq_cst);
	struct Asked {
		~Asked() { m_ucFlags.fetch_and(static_cast<uint8_t>(~kAsking), std::memory_order_release); }
	} asked;
	uint64_t ullState = m_ullState.load(std::memory_order_seq_cst);
	uint32_t uiDepth = static_cast<uint32_t>(ullState);
	uint32_t uiSerial = static_cast<uint32_t>(ullState >> 32);
	if (uiDepth == 0 || !g_bSeen || uiSerial != g_uiSeenSerial) {
		g_bSeen = uiDepth != 0;
		g_uiSeenSerial = uiSerial;
		g_ullSeenAt = ullNowMs;
		g_ullAskedAt = 0;
		return 0;
	}
	bool bStopping = Stopping();
	uint32_t uiLimit = m_uiLimitMs;
	if (bStopping)
		uiLimit = uiLimit ? std::min(uiLimit, kScriptStopLimitMs) : kScriptStopLimitMs;
	if (uiLimit == 0 || ullNowMs - g_ullSeenAt < uiLimit)
		return 0;
	const char* szReason = bStopping ? kStopReason : g_szLimitReason;
	for (uint32_t i = 0; i < std::min(uiDepth, kMaxNest); ++i)
		sq_interrupt(m_apVMs[i].load(std::memory_order_relaxed), szReason);
	if (!g_ullAskedAt)
		g_ullAskedAt = ullNowMs;
	return ullNowMs - g_ullAskedAt;
}

const char* CScriptWatch::RunningScript()
{
	std::lock_guard<std::mutex> lock(g_mutex);
	uint32_t uiDepth = std::min(static_cast<uint32_t>(m_ullState.load(std::memory_order_acquire)), kMaxNest);
	CSquirrel* pScript = uiDepth ? CSquirrel::Owner(m_apVMs[uiDepth - 1].load(std::memory_order_relaxed)) : nullptr;
	return pScript ? pScript->GetScriptName() : "";
}

bool CScriptWatch::ShouldReport(const char* szError)
{
	if (strcmp(szError, g_szLimitReason) != 0 && strcmp(szError, kStopReason) != 0)
		return true;
	uint64_t ullState = m_ullState.load(std::memory_order_relaxed);
	uint32_t uiSerial = static_cast<uint32_t>(ullState >> 32);
	if (static_cast<uint32_t>(ullState) == 0)
		return true;
	if (g_bStopReported && g_uiStopReportedSerial == uiSerial)
		return false;
	g_bStopReported = true;
	g_uiStopReportedSerial = uiSerial;
	return true;
}

void CScriptWatch::BeforeClose()
{
	std::lock_guard<std::mutex> lock(g_mutex);
}
