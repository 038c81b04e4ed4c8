// The table of loaded scripts, one virtual machine each; the slot is the script id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <squirrel.h>

class CSquirrel;
class CSquirrelTimers;

constexpr uint8_t MAX_SCRIPTS = 50;

class CSquirrelManager {
public:
	// Loads the file into the lowest free slot; null when none is free or memory runs out.
	// The caller then raises "onScriptLoad" in it.
	static CSquirrel* New(const char* szFile);
	// The same in slot ucID; null above 49 or for a taken slot.
	static CSquirrel* New(uint8_t ucID, const char* szFile);
	// Loads each file in order and raises "onScriptLoad" in each one that loaded.
	static void LoadScripts(const std::vector<std::string>& vecFiles);

	// The loaded script with exactly this file name, or null.
	static CSquirrel* Find(const char* szFile);
	// The script whose VM is v, or null (so also while a script loads or unloads).
	static CSquirrel* Find(HSQUIRRELVM const& v);
	// The script in slot ucID, or null.
	static CSquirrel* Find(uint8_t ucID);
	static uint8_t Count() { return m_ucScripts; }

	// Clears the slot, then unloads the script ("onScriptUnload") and frees it. False for
	// null, for a script not in the table and for one whose own call is still running.
	static bool Remove(CSquirrel* pScript);
	static bool Remove(uint8_t ucID);
	static bool Remove(const char* szFile);
	// Unloads every script in slot order.
	static void RemoveAll();
	// Frees a timer through the script that lists it; false when none does.
	static bool RemoveTimer(CSquirrelTimers* pTimer);

	// Visits the loaded scripts in slot order, stopping once it has seen Count() of them.
	template <class Fn>
	static void ForEach(Fn fn)
	{
		for (uint8_t i = 0, seen = 0; i < MAX_SCRIPTS && seen < m_ucScripts; ++i) {
			CSquirrel* pScript = m_Scripts[i];
			if (!pScript)
				continue;
			++seen;
			fn(pScript);
		}
	}

private:
	static uint8_t FindFreeID();

	static CSquirrel* m_Scripts[MAX_SCRIPTS];
	static uint8_t m_ucScripts;
};
