// CServerFuncs: the functions behind the slots of the plug-in server function table, one static
// member per slot, named and typed as the table in plugin.h lists them.
#pragma once

#include "plugin.h"

class CServerFuncs {
public:
#define SERVER_FUNC_DECLARATION(slot, result, name, params) static result name params;
	PLUGIN_SERVER_FUNCS(SERVER_FUNC_DECLARATION, SERVER_FUNC_DECLARATION)
#undef SERVER_FUNC_DECLARATION

	// Fills every slot: plain functions through a thunk that holds the world lock for the call,
	// the printf-style printers directly (they take the lock themselves where they need it).
	static void FillTable(ServerFuncTable& table);
	// Whether the locked slots but the console printers act; a closed table does nothing. Waits
	// for a call in progress on another thread, so none runs on once the table is closed.
	static void SetOpen(bool bOpen);
};
