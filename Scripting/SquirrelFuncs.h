// Registration of the script API in a new virtual machine: the global functions with their
// parameter checks, then the native classes.
#pragma once

#include <cstdint>

#include <squirrel.h>

class CSquirrelFuncs {
public:
	// The root-table function name: with ucCount script arguments, the call must have
	// exactly that many (plus "this") and match "t" + szMask; with 0 there is no check.
	static void RegisterGlobalFunc(HSQUIRRELVM v, SQFUNCTION fn, const char* szName, uint8_t ucCount,
	                               const char* szMask);
	// Every global function in its fixed order, then ClassBinds.
	static void RegisterFuncs(HSQUIRRELVM v);
	// Vector, Player, Vehicle, Pickup, Timer, Socket, XmlDocument, XmlElement.
	static void ClassBinds(HSQUIRRELVM v);

	// One row of the global function table; a null fn is not available yet.
	struct GlobalFunc {
		const char* szName;
		SQFUNCTION fn;
		uint8_t ucCount;
		const char* szMask;
	};
	static const GlobalFunc* GetGlobalFuncs(size_t* pCount);
};
