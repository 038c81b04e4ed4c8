// The one pseudo-random source of the world's draws (random vehicle models, colour
// pairs, weather): the C library's rand() unless a test puts its own in.
#pragma once

namespace WorldRandom {

using Source = int (*)();

// A value from 0 to RAND_MAX (or whatever the test source returns, never negative).
int Next();
// nullptr restores rand().
void SetSource(Source pfnSource);

} // namespace WorldRandom
