// Per-model vehicle colour lists read from carcols.conf.
// Minimal stand-in until the colour lists exist.
#pragma once

class CCarColManager {
public:
	static void RemoveAll();
};
