// The game server endpoint: start, poll and stop.
#pragma once

class RakServerInterface;

class CNet {
public:
	// Creates and starts the game endpoint; false when it cannot be opened.
	static bool Start();
	// Handles every pending game message.
	static void Listen();
	// Disconnects every peer and destroys the endpoint.
	static void Stop();
	// The endpoint, null while it is not running.
	static RakServerInterface* GetInterface();
};
