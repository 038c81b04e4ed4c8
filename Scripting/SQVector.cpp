// The Vector script class: its members, and the instances that own one Vector each.
#include "SQVector.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "SQBind.h"
#include "SQTypeBinds.h"

namespace {

// Set only on instances whose Vector was allocated here with new, so the instance owns it and this
// frees it when the VM releases the instance.
SQInteger Vector_release_hook(SQUserPointer p, SQInteger)
{
	delete static_cast<Vector*>(p);
	return 0;
}

// Members: "this" is checked first, so another class's instance gets the class error.
Vector* ThisVector(HSQUIRRELVM v)
{
	return GetVectorInstance(v, 1);
}

// sq_gettop counts "this", so iArgs is the script's own argument count. Three numbers build the
// vector; one Vector instance is copied; zero arguments, or one that is not an instance
// (Vector(5)), keep the default Vector; two arguments are an error.
SQInteger Vector_constructor(HSQUIRRELVM v)
{
	SQInteger iArgs = sq_gettop(v) - 1;
	Vector vec;
	if (iArgs == 3) {
		vec = Vector(SQBind::GetFloat(v, 2), SQBind::GetFloat(v, 3), SQBind::GetFloat(v, 4));
	} else if (iArgs == 1 && sq_gettype(v, 2) == OT_INSTANCE) {
		SQUserPointer p = nullptr;
		if (!SQBind::GetInstance(v, 2, &g_VectorDecl, &p))
			return SQBind::InvalidInstance(v);
		if (!p)
			return sq_throwerror(v, "Vector() invalid instance type");
		vec = *static_cast<Vector*>(p);
	} else if (iArgs != 0 && iArgs != 1) {
		return sq_throwerror(v, "Vector() wrong parameters");
	}
	// Ownership of the new Vector passes to construct_Vector, which deletes it itself if the
	// instance check fails.
	Vector* pVector = new (std::nothrow) Vector(vec);
	if (!pVector)
		return sq_throwerror(v, "out of memory");
	return construct_Vector(v, pVector);
}

// The component a key names, or null. Text keys are checked by the caller's rule.
float* Component(Vector* pVector, HSQUIRRELVM v, bool bFirstCharacterOnly)
{
	// With bFirstCharacterOnly false (reads) a text key must be exactly one character; with true
	// (writes) only its first character counts and an empty key means 'x'. So v.xyz = 1 sets X,
	// while reading v.xyz is no such key. Numbers 0, 1 and 2 name the same components.
	int iKey = -1;
	if (sq_gettype(v, 2) == OT_STRING) {
		const char* sz = SQBind::GetString(v, 2);
		size_t len = strlen(sz);
		if (!bFirstCharacterOnly && len != 1)
			return nullptr;
		iKey = len ? sz[0] : 'x';
	} else {
		iKey = SQBind::GetInteger(v, 2);
	}
	switch (iKey) {
	case 0: case 'x': return &pVector->X;
	case 1: case 'y': return &pVector->Y;
	case 2: case 'z': return &pVector->Z;
	default: return nullptr;
	}
}

SQInteger Vector_get(HSQUIRRELVM v)
{
	Vector* pVector = ThisVector(v);
	if (!pVector)
		return SQBind::InvalidInstance(v);
	float* pf = Component(pVector, v, false);
	if (!pf)
		return SQBind::NoSuchKey(v);
	return SQBind::Return(v, *pf);
}

SQInteger Vector_set(HSQUIRRELVM v)
{
	Vector* pVector = ThisVector(v);
	if (!pVector)
		return SQBind::InvalidInstance(v);
	float* pf = Component(pVector, v, true);
	if (!pf)
		return SQBind::NoSuchKey(v);
	*pf = SQBind::GetFloat(v, 3);
	// The value actually stored is returned, read back from the component.
	return SQBind::Return(v, *pf);
}

SQInteger Vector_tostring(HSQUIRRELVM v)
{
	Vector* pVector = ThisVector(v);
	if (!pVector)
		return SQBind::InvalidInstance(v);
	// Each component gets two decimals: (1, 2.5, -3) reads "1.00 2.50 -3.00".
	char szText[128];
	snprintf(szText, sizeof(szText), "%.2f %.2f %.2f", pVector->X, pVector->Y, pVector->Z);
	return SQBind::Return(v, szText);
}

// Both operands must be Vector instances that own a Vector; anything else, including an empty
// instance, gets the class error.
template <class Op>
SQInteger VectorWithVector(HSQUIRRELVM v, Op op)
{
	Vector* pThis = ThisVector(v);
	Vector* pOther = GetVectorInstance(v, 2);
	if (!pThis || !pOther)
		return SQBind::InvalidInstance(v);
	return op(*pThis, *pOther);
}

SQInteger Vector_add(HSQUIRRELVM v)
{
	return VectorWithVector(v, [v](const Vector& a, const Vector& b) { return ReturnVector(v, a + b); });
}

SQInteger Vector_sub(HSQUIRRELVM v)
{
	return VectorWithVector(v, [v](const Vector& a, const Vector& b) { return ReturnVector(v, a - b); });
}

SQInteger Vector_cmp(HSQUIRRELVM v)
{
	// Equal gives 0, less gives -1, and every other case 1, by Vector's own == and <.
	return VectorWithVector(v, [v](const Vector& a, const Vector& b) { return SQBind::Return(v, a == b ? 0 : a < b ? -1 : 1); });
}

SQInteger Vector_mul(HSQUIRRELVM v)
{
	Vector* pThis = ThisVector(v);
	if (!pThis)
		return SQBind::InvalidInstance(v);
	return ReturnVector(v, *pThis * SQBind::GetFloat(v, 2));
}

SQInteger Vector_div(HSQUIRRELVM v)
{
	Vector* pThis = ThisVector(v);
	if (!pThis)
		return SQBind::InvalidInstance(v);
	return ReturnVector(v, *pThis / SQBind::GetFloat(v, 2));
}

SQInteger Vector_IsZero(HSQUIRRELVM v)
{
	Vector* pThis = ThisVector(v);
	if (!pThis)
		return SQBind::InvalidInstance(v);
	return SQBind::Return(v, pThis->IsZero());
}

const ScriptClassMemberDecl kVectorMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"constructor", Vector_constructor, -1, "xn|xnn"},
	{"_set", Vector_set, 3, "xs|n"},
	{"_get", Vector_get, 2, "xs|n"},
	{"_tostring", Vector_tostring, 1, "x"},
	{"_add", Vector_add, 2, "xx"},
	{"_sub", Vector_sub, 2, "xx"},
	{"_mul", Vector_mul, 2, "xn"},
	{"_div", Vector_div, 2, "xn"},
	{"_cmp", Vector_cmp, 2, "xx"},
	{"IsZero", Vector_IsZero, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

const SquirrelClassDecl g_VectorDecl = {"Vector", nullptr, kVectorMembers};

// The instance owns a heap copy; if the push fails the copy is deleted here, so nothing leaks.
bool push_Vector(HSQUIRRELVM v, const Vector& vec)
{
	Vector* pVector = new (std::nothrow) Vector(vec);
	if (!pVector)
		return false;
	if (!SQBind::PushInstance(v, &g_VectorDecl, pVector, Vector_release_hook)) {
		delete pVector;
		return false;
	}
	return true;
}

SQInteger ReturnVector(HSQUIRRELVM v, const Vector& vec)
{
	return push_Vector(v, vec) ? 1 : 0;
}

SQInteger construct_Vector(HSQUIRRELVM v, Vector* pVector)
{
	// A constructor called again on a live instance replaces what the instance owned;
	// called on an instance of another class it would overwrite what that one holds.
	SQUserPointer pOld = nullptr;
	// Checking the class first keeps a constructor called on another class's instance from
	// replacing what that instance holds.
	if (!SQBind::GetInstance(v, 1, &g_VectorDecl, &pOld)) {
		delete pVector;
		return SQBind::InvalidInstance(v);
	}
	// The old pointer and hook are read before the new ones are set; the old Vector is freed only
	// when our hook shows this instance owned it.
	SQRELEASEHOOK oldHook = sq_getreleasehook(v, 1);
	sq_setinstanceup(v, 1, pVector);
	sq_setreleasehook(v, 1, Vector_release_hook);
	if (pOld && oldHook == Vector_release_hook)
		delete static_cast<Vector*>(pOld);
	return 1;
}

// Null both for a value of another class and for a Vector instance that holds no Vector.
Vector* GetVectorInstance(HSQUIRRELVM v, SQInteger idx)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, &g_VectorDecl, &p))
		return nullptr;
	return static_cast<Vector*>(p);
}
