// The 175 integer constants every script sees as global names.
#pragma once

#include <squirrel.h>

class CSquirrelConstants {
public:
	// Binds them into v's root table, in their fixed order.
	static void RegisterConstants(HSQUIRRELVM v);
};
