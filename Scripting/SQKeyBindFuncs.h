// CSQKeyBindFuncs: binding a script function to a player key, and removing a bind.
#pragma once

#include <squirrel.h>

class CSQKeyBindFuncs {
public:
	// BindKey(key, onPress, function, ...): at most 25 values after the name are examined, and
	// the integers, floats, strings and user pointers among them are kept for the calls. Null
	// for a key above 21 or already bound, and from a script's top-level code, where no loaded
	// script would own the bind. The handle names the key, not the bind.
	static SQInteger BindKey(HSQUIRRELVM v);
	// UnbindKey(key): whichever script made the bind.
	static SQInteger RemoveBind(HSQUIRRELVM v);
};
