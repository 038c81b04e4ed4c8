// The script class Socket and the global "NewSocket". A Socket instance keeps its socket's
// handle, so once the socket is deleted the instance names nothing.
#pragma once

#include <squirrel.h>

class CSquirrelSockets;

class CSQSocketFuncs {
public:
	// NewSocket(data function): a function name or value; null when no socket can be made.
	static SQInteger New(HSQUIRRELVM v);
};

// True when the value at idx is a Socket instance, with the socket it names (null when
// that was deleted or the instance wraps nothing).
bool GetSocketInstance(HSQUIRRELVM v, SQInteger idx, CSquirrelSockets** ppSocket);
