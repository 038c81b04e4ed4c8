// CAnnounce: the master-list announcer. While the Announce setting is on it reports the
// server every 300 s to the master list and to the listing-report site, one HTTP/1.0
// request each, from a thread of its own that the game never waits for.
#pragma once

#include <cstdint>

class CAnnounce {
public:
	// Builds both requests from the current port and listing hosts (later changes do not
	// alter them) and starts the announcer thread; the game endpoint's start calls it
	// whatever Announce says. A second Init replaces the first.
	static void Init();
	// One report round on the calling thread: each listing host is resolved, connected to
	// and sent its request. Nothing before Init or after Close.
	static void Announce();
	// Wakes the thread out of its wait or connection and joins it. A thread inside a
	// host-name lookup, which cannot be interrupted, is left to end on its own after it.
	static void Close();

	// For tests: the clock reading of the last round, however it went (a round with
	// Announce off counts too); how many times the thread has looked at the clock; how
	// many rounds have begun sending.
	static uint32_t GetLastUpdate();
	static uint32_t GetChecks();
	static uint32_t GetRounds();
};
