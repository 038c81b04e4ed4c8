// The table of loaded scripts, one virtual machine each; the slot is the script id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <squirrel.h>

#include "PoolTable.h"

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
	// The loaded script whose code runs in v (its VM or a thread made in it), or null: also in
	// its top-level code and in "onScriptUnload", where it is not in the table.
	static CSquirrel* Find(HSQUIRRELVM const& v);
	// The script in slot ucID, or null.
	static CSquirrel* Find(uint8_t ucID);
	static uint8_t Count() { return static_cast<uint8_t>(m_Scripts.Count()); }

	// Clears the slot, drops the script's key binds, then unloads it ("onScriptUnload") and
	// frees it. False for null, for a script not in the table and for one whose own call
	// is still running.
	static bool Remove(CSquirrel* pScript);
	static bool Remove(uint8_t ucID);
	static bool Remove(const char* szFile);
	// Unloads every script in slot order.
	static void RemoveAll();
	// Frees a timer through the script that lists it; false when none does.
	static bool RemoveTimer(CSquirrelTimers* pTimer);

	// Visits the loaded scripts in slot order, stopping once it has seen Count() of them;
	// fn may load and unload scripts, as an event's handlers do.
	template <class Fn>
	static void ForEach(Fn fn)
	{
		m_Scripts.ForEach(fn);
	}

private:
	// Every slot is automatic: a new script takes the lowest free one.
	static CPoolTable<CSquirrel, MAX_SCRIPTS, 0> m_Scripts;
};
