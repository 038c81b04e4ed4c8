// The table of connected players.
// Minimal stand-in until the table exists.
#pragma once

class CPlayerPool;

class CPlayerPoolManager {
public:
	static void RemoveAll();
};

