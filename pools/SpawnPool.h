// The table of spawn classes.
// Minimal stand-in until the table exists.
#pragma once

class CSpawnPool;

class CSpawnPoolManager {
public:
	static void RemoveAll();
};

