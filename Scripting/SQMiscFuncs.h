// Script global functions for console output and script control.
#pragma once

#include <squirrel.h>

class CSQMiscFuncs {
public:
	static SQInteger Print(HSQUIRRELVM v);
	// CallFunc(script, function, ...): the function's result in the other script.
	static SQInteger CallFunc(HSQUIRRELVM v);
	// Stops the event being delivered after the calling script.
	static SQInteger Halt(HSQUIRRELVM v);
	static SQInteger ReloadScripts(HSQUIRRELVM v);
};
