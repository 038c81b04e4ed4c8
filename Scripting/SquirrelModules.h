// CSquirrelModules: the native modules one script loaded, pulsed every network turn and
// unloaded after the script's VM is closed.
#pragma once

class CSquirrelModules {
public:
	CSquirrelModules() = default;
	~CSquirrelModules() = default;
	CSquirrelModules(const CSquirrelModules&) = delete;
	CSquirrelModules& operator=(const CSquirrelModules&) = delete;

	// Calls each module's pulse, in load order.
	void DoPulse();
	bool HasModules() const { return false; }
};
