// The shared random source and its test hook.
#include "WorldRandom.h"

#include <atomic>
#include <cstdlib>

namespace {

int SystemRandom() { return rand(); }

std::atomic<WorldRandom::Source> g_source{&SystemRandom};

} // namespace

int WorldRandom::Next()
{
	int value = g_source.load(std::memory_order_relaxed)();
	return value < 0 ? -(value + 1) : value;
}

void WorldRandom::SetSource(Source pfnSource)
{
	g_source.store(pfnSource ? pfnSource : &SystemRandom, std::memory_order_relaxed);
}
