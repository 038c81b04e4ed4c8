// The table of loaded scripts, one virtual machine each; the slot is the script id.
#pragma once

#include <cstdint>

class CSquirrel;

class CSquirrelManager {
public:
	// Loads the file into the lowest free slot; null when none is free or it fails.
	static CSquirrel* New(const char* szFile);
	// The loaded script with exactly this file name, or null.
	static CSquirrel* Find(const char* szFile);
	// The script in slot ucID, or null.
	static CSquirrel* Find(uint8_t ucID);
	// Clears the slot, then unloads the script ("onScriptUnload") and frees it;
	// false for null.
	static bool Remove(CSquirrel* pScript);
	// Unloads every script (each gets "onScriptUnload" first).
	static void RemoveAll();
};
