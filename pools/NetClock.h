// The network clock as the world tables read it: milliseconds since process start,
// 32 bits, compared by unsigned difference. Tests drive it through SetSource.
#pragma once

#include <cstdint>

namespace NetClock {

using Source = uint32_t (*)();

uint32_t Now();
// nullptr restores the process clock.
void SetSource(Source pfnSource);

} // namespace NetClock
