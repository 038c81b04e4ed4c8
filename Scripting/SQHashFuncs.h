// Script global functions of the key-value stores: "HLoad", "HSave", "HClose", "HAdd",
// "HGet", "HInc", "HDec" and "HDel".
#pragma once

#include <squirrel.h>

class CSQHashFuncs {
public:
	static SQInteger Load(HSQUIRRELVM v);
	static SQInteger Save(HSQUIRRELVM v);
	static SQInteger Close(HSQUIRRELVM v);
	static SQInteger Add(HSQUIRRELVM v);
	static SQInteger Get(HSQUIRRELVM v);
	static SQInteger Inc(HSQUIRRELVM v);
	static SQInteger Dec(HSQUIRRELVM v);
	static SQInteger Del(HSQUIRRELVM v);
};
