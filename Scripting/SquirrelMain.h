// The table of loaded scripts, one virtual machine each.
#pragma once

class CSquirrelManager {
public:
	// Unloads every script (each gets "onScriptUnload" first).
	static void RemoveAll();
};
