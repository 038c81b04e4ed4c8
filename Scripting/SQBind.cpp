// The binding layer: thin, explicit wrappers over the C API that leave the stack as they found it.
#include "SQBind.h"

namespace SQBind {

// Builds the stack as root table, name, closure. The check and the closure name apply to the
// closure on top. sq_newslot at -3 moves name and closure into the root table, and the final pop
// drops the root table, so the stack ends as it began.
void RegisterFunction(HSQUIRRELVM v, SQFUNCTION fn, const char* szName, SQInteger iParams, const char* szMask)
{
	sq_pushroottable(v);
	sq_pushstring(v, szName, -1);
	sq_newclosure(v, fn, 0);
	if (iParams != 0 || szMask)
		sq_setparamscheck(v, iParams, szMask);
	sq_setnativeclosurename(v, -1, szName);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
}

bool CreateClass(HSQUIRRELVM v, const SquirrelClassDecl* pDecl)
{
	// Every exit resets to this top, so a failed class creation leaves nothing behind.
	SQInteger top = sq_gettop(v);
	sq_pushroottable(v);
	sq_pushstring(v, pDecl->name, -1);
	// The tag is the declaration pointer itself, which PushInstance and GetInstance later compare
	// against.
	if (SQ_FAILED(sq_newclass(v, SQFalse)) || SQ_FAILED(sq_settypetag(v, -1, const_cast<SquirrelClassDecl*>(pDecl)))) {
		sq_settop(v, top);
		return false;
	}
	// The rows end at the first one with a null name, and a null methods list gives a class with
	// no methods. Each sq_newslot at -3 lands on the class, which stays on top of root table and
	// name.
	for (const ScriptClassMemberDecl* pRow = pDecl->methods; pRow && pRow->name; ++pRow) {
		sq_pushstring(v, pRow->name, -1);
		sq_newclosure(v, pRow->func, 0);
		if (pRow->params != 0 || pRow->typemask)
			sq_setparamscheck(v, pRow->params, pRow->typemask);
		sq_setnativeclosurename(v, -1, pRow->name);
		sq_newslot(v, -3, SQFalse);
	}
	// This slot puts the finished class into the root table under pDecl's name.
	bool bOk = SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse));
	sq_settop(v, top);
	return bOk;
}

bool PushInstance(HSQUIRRELVM v, const SquirrelClassDecl* pDecl, SQUserPointer p, SQRELEASEHOOK hook)
{
	SQInteger top = sq_gettop(v);
	sq_pushroottable(v);
	sq_pushstring(v, pDecl->name, -1);
	SQUserPointer tag = nullptr;
	// sq_rawget pops the name and pushes the class, and sq_createinstance pushes the instance
	// above it, leaving root table, class, instance.
	if (SQ_FAILED(sq_rawget(v, -2)) || sq_gettype(v, -1) != OT_CLASS || SQ_FAILED(sq_gettypetag(v, -1, &tag)) ||
	    tag != pDecl || SQ_FAILED(sq_createinstance(v, -1))) {
		sq_settop(v, top);
		return false;
	}
	sq_setinstanceup(v, -1, p);
	sq_setreleasehook(v, -1, hook);
	// Keep only the instance: drop the class and the root table below it.
	sq_remove(v, -2);
	sq_remove(v, -2);
	return true;
}

bool GetInstance(HSQUIRRELVM v, SQInteger idx, const SquirrelClassDecl* pDecl, SQUserPointer* pp)
{
	if (sq_gettype(v, idx) != OT_INSTANCE)
		return false;
	SQUserPointer p = nullptr;
	// Passing pDecl as the type tag makes the call fail unless the instance's class or a base
	// carries that tag.
	if (SQ_FAILED(sq_getinstanceup(v, idx, &p, const_cast<SquirrelClassDecl*>(pDecl))))
		return false;
	*pp = p;
	return true;
}

SQInteger NoSuchKey(HSQUIRRELVM v)
{
	sq_pushnull(v);
	return sq_throwobject(v);
}

bool IsBuiltinMethod(HSQUIRRELVM v, SQInteger idx)
{
	// The delegate now sits on top, so a negative index reaches one slot deeper.
	if (SQ_FAILED(sq_getdefaultdelegate(v, OT_INSTANCE)))
		return false;
	// A relative index shifts by one after the delegate push, for example -1 becomes -2, while an
	// absolute index stays as it is.
	sq_push(v, idx < 0 ? idx - 1 : idx);
	// sq_rawget consumes the key copy. On success its value is popped; on failure the error it
	// leaves is cleared.
	bool bFound = SQ_SUCCEEDED(sq_rawget(v, -2));
	if (bFound)
		sq_pop(v, 1);
	else
		sq_reseterror(v);
	// Drops the delegate, restoring the stack.
	sq_pop(v, 1);
	return bFound;
}

// The id is stored as id plus one, so id 0 becomes pointer 1 and never reads back as null.
bool PushEntity(HSQUIRRELVM v, const SquirrelClassDecl* pDecl, uintptr_t id)
{
	// The instance owns nothing, so it needs no release hook.
	return PushInstance(v, pDecl, reinterpret_cast<SQUserPointer>(id + 1), nullptr);
}

bool GetEntity(HSQUIRRELVM v, SQInteger idx, const SquirrelClassDecl* pDecl, uintptr_t* pID)
{
	SQUserPointer p = nullptr;
	if (!GetInstance(v, idx, pDecl, &p) || !p)
		return false;
	*pID = reinterpret_cast<uintptr_t>(p) - 1;
	return true;
}

void BindConstant(HSQUIRRELVM v, const char* szName, int iValue)
{
	sq_pushroottable(v);
	sq_pushstring(v, szName, -1);
	sq_pushinteger(v, iValue);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
}

int GetInteger(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectType type = sq_gettype(v, idx);
	// Other kinds return 0 rather than raising. sq_getinteger truncates a float, so 2.9 gives 2.
	if (type != OT_INTEGER && type != OT_FLOAT)
		return 0;
	SQInteger i = 0;
	sq_getinteger(v, idx, &i);
	return static_cast<int>(i);
}

float GetFloat(HSQUIRRELVM v, SQInteger idx)
{
	SQFloat f = 0.0f;
	// sq_getfloat fails for a non-numeric value, which reads as 0.
	if (SQ_FAILED(sq_getfloat(v, idx, &f)))
		return 0.0f;
	return f;
}

const char* GetString(HSQUIRRELVM v, SQInteger idx)
{
	const SQChar* sz = nullptr;
	// The type check keeps any non-string value from being read as text.
	if (sq_gettype(v, idx) != OT_STRING || SQ_FAILED(sq_getstring(v, idx, &sz)))
		return nullptr;
	return sz;
}

bool GetBool(HSQUIRRELVM v, SQInteger idx)
{
	SQBool b = SQFalse;
	// Only a real bool counts, so 1 or a non-empty string still reads false.
	if (sq_gettype(v, idx) != OT_BOOL)
		return false;
	sq_getbool(v, idx, &b);
	return b != SQFalse;
}

bool GetFunctionName(HSQUIRRELVM v, SQInteger idx, const char** psz)
{
	SQObjectType type = sq_gettype(v, idx);
	if (type == OT_STRING)
		return SQ_SUCCEEDED(sq_getstring(v, idx, psz));
	if (type != OT_CLOSURE && type != OT_NATIVECLOSURE)
		return false;
	// The name stays alive in the function, which the caller's stack holds.
	*psz = "";
	// The pushed name is read only when it is a string; an anonymous function keeps the empty
	// text, and the result is still true.
	if (SQ_SUCCEEDED(sq_getclosurename(v, idx))) {
		if (sq_gettype(v, -1) == OT_STRING)
			sq_getstring(v, -1, psz);
		sq_pop(v, 1);
	}
	return true;
}

} // namespace SQBind
