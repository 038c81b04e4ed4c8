// The script class Vector: three floats that scripts use for positions, with arithmetic,
// comparison and component access.
#pragma once

#include <squirrel.h>
#include <sqclassdecl.h>

#include "Vector.h"

extern const SquirrelClassDecl g_VectorDecl;

// Pushes a Vector instance owning a copy of vec; false, with nothing pushed, when the root
// table no longer holds our class.
bool push_Vector(HSQUIRRELVM v, const Vector& vec);

// A native's result: a new Vector instance, or null when the class is gone.
SQInteger ReturnVector(HSQUIRRELVM v, const Vector& vec);
inline SQInteger ReturnVector(HSQUIRRELVM v, float fX, float fY, float fZ)
{
	return ReturnVector(v, Vector(fX, fY, fZ));
}

// Inside a constructor call: the instance under construction (position 1) owns pVector.
SQInteger construct_Vector(HSQUIRRELVM v, Vector* pVector);

// The Vector an instance at idx owns, or null for another class or an instance without one.
Vector* GetVectorInstance(HSQUIRRELVM v, SQInteger idx);
