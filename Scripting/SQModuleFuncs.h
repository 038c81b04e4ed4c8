// The script global function that loads a native module into the calling script.
#pragma once

#include <squirrel.h>

class CSQModuleFuncs {
public:
	// LoadModule(name): false for an empty name, in a script's top-level code (the script is
	// not in the table yet), and when the module does not load or its SQLoad fails.
	static SQInteger LoadModule(HSQUIRRELVM v);
};
