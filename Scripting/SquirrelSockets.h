// Script TCP sockets.
#pragma once

class CSquirrelSockets;

class CSquirrelSocketManager {
public:
	// Hands pending socket events to their scripts; once per network turn.
	static void ProcessSockets();
	// Closes and frees a socket; false when it is not one of ours.
	static bool Remove(CSquirrelSockets* pSocket);
};
