// The script side of timers: "NewTimer" and the Timer class, whose instances keep the
// timer's serial, so an instance of a deleted timer refers to nothing.
#pragma once

#include <squirrel.h>

class CSquirrelTimers;

class CSQTimerFuncs {
public:
	// NewTimer(function, interval ms, loop times, argument...): a Timer instance or null.
	static SQInteger New(HSQUIRRELVM v);
};

// True when the value at idx is a Timer instance that was made for a timer, with that
// timer, or null once it is deleted. False for another value and for an instance that
// wraps nothing (made by calling the class).
bool GetTimerInstance(HSQUIRRELVM v, SQInteger idx, CSquirrelTimers** ppTimer);
