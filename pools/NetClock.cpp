// The process clock behind NetClock::Now, and the hook that replaces it in tests.
#include "NetClock.h"

#include <atomic>
#include <chrono>

namespace {

const auto g_start = std::chrono::steady_clock::now();

uint32_t ProcessClock()
{
	auto elapsed = std::chrono::steady_clock::now() - g_start;
	return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::atomic<NetClock::Source> g_source{&ProcessClock};

} // namespace

uint32_t NetClock::Now() { return g_source.load(std::memory_order_relaxed)(); }

void NetClock::SetSource(Source pfnSource)
{
	g_source.store(pfnSource ? pfnSource : &ProcessClock, std::memory_order_relaxed);
}
