// Our binding layer over the VM's C API: native functions and classes, argument reading,
// native instances recognised by type tag, and constants. Every call names its VM.
#pragma once

#include <cstdint>

#include <squirrel.h>
#include <sqclassdecl.h>

namespace SQBind {

// Makes fn the root-table slot szName, with sq_setparamscheck's count and mask
// (count 0 and a null mask: no check).
void RegisterFunction(HSQUIRRELVM v, SQFUNCTION fn, const char* szName, SQInteger iParams, const char* szMask);

// Creates pDecl's class in the root table: no base, type tag pDecl, one named native per row.
bool CreateClass(HSQUIRRELVM v, const SquirrelClassDecl* pDecl);

// Pushes an instance of pDecl's class, without running its constructor, wrapping p with the
// release hook. The class is the one under pDecl's name in the root table, and only when it
// carries pDecl's tag; otherwise nothing is pushed and the result is false.
bool PushInstance(HSQUIRRELVM v, const SquirrelClassDecl* pDecl, SQUserPointer p, SQRELEASEHOOK hook);

// True with the wrapped pointer when the value at idx is an instance of pDecl's class
// (or of a class derived from it).
bool GetInstance(HSQUIRRELVM v, SQInteger idx, const SquirrelClassDecl* pDecl, SQUserPointer* pp);

// Throws null, which the VM takes for "no such key": a _get or _set that raises it for a key
// it does not know lets the VM go on to the built-in methods (tostring, weakref...).
SQInteger NoSuchKey(HSQUIRRELVM v);
// True when the value at idx names a built-in method of every instance (tostring, getclass,
// weakref...). The VM asks _get before it looks there, so a _get that answers every other
// key must throw null (NoSuchKey) for these to keep them reachable.
bool IsBuiltinMethod(HSQUIRRELVM v, SQInteger idx);

// Entity instances (Player, Vehicle, Pickup) keep an id, never a record. The user pointer
// holds the id plus one, so an instance that wraps nothing (null) names no entity.
bool PushEntity(HSQUIRRELVM v, const SquirrelClassDecl* pDecl, uintptr_t id);
// False when the value at idx is not an instance of pDecl's class or wraps nothing.
bool GetEntity(HSQUIRRELVM v, SQInteger idx, const SquirrelClassDecl* pDecl, uintptr_t* pID);

// An integer slot of the root table.
void BindConstant(HSQUIRRELVM v, const char* szName, int iValue);

// Argument reading as the script API reads: an integer (a float truncated, any other kind 0),
// a float (an integer converted, any other kind 0), a string (null for another kind), a bool
// (false for another kind).
int GetInteger(HSQUIRRELVM v, SQInteger idx);
float GetFloat(HSQUIRRELVM v, SQInteger idx);
const char* GetString(HSQUIRRELVM v, SQInteger idx);
bool GetBool(HSQUIRRELVM v, SQInteger idx);
// The function a value names: a string as it stands, or a function value's declared (for a
// native, registered) name, empty for an anonymous one. False for any other kind.
bool GetFunctionName(HSQUIRRELVM v, SQInteger idx, const char** psz);

// Returns for natives: push the value and hand back 1.
inline SQInteger Return(HSQUIRRELVM v, bool b)
{
	sq_pushbool(v, b);
	return 1;
}
inline SQInteger Return(HSQUIRRELVM v, int i)
{
	sq_pushinteger(v, i);
	return 1;
}
inline SQInteger Return(HSQUIRRELVM v, float f)
{
	sq_pushfloat(v, f);
	return 1;
}
inline SQInteger Return(HSQUIRRELVM v, const char* sz)
{
	sq_pushstring(v, sz, -1);
	return 1;
}

// Declares the natives Get<name> and Set<name> inside a class; any further arguments of the
// X-macro row are ignored.
#define SQBIND_DECLARE_GET_SET(name, ...)      \
	static SQInteger Get##name(HSQUIRRELVM v); \
	static SQInteger Set##name(HSQUIRRELVM v);

// The error every member raises for an operand of the wrong class.
inline SQInteger InvalidInstance(HSQUIRRELVM v)
{
	return sq_throwerror(v, "invalid instance type");
}

} // namespace SQBind
