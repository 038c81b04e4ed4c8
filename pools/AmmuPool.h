// The table of weapon shops.
// Minimal stand-in until the table exists.
#pragma once

class CAmmuPool;

class CAmmuPoolManager {
public:
	static void RemoveAll();
};

