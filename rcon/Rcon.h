// The remote administration console endpoint: start, poll and stop.
#pragma once

class RakServerInterface;

class CRcon {
public:
	static bool Start();
	static void Listen();
	static void Stop();
	// The endpoint, null while the console is not running.
	static RakServerInterface* GetInterface();
};
