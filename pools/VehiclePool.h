// The table of vehicles.
// Minimal stand-in until the table exists.
#pragma once

class CVehiclePool;

class CVehiclePoolManager {
public:
	static void RemoveAll();
};

