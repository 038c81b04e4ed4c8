// Script TCP sockets.
#pragma once

class CSquirrelSocketManager {
public:
	// Hands pending socket events to their scripts; once per network turn.
	static void ProcessSockets();
};
