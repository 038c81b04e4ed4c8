// The eight native script classes in registration order (each declaration's address is its
// type tag) and what an instance of any class names. Each class lives in files of its own;
// Vector, Player, Vehicle and Pickup are included here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <squirrel.h>
#include <sqclassdecl.h>

#include "SQPickup.h"
#include "SQPlayer.h"
#include "SQVector.h"
#include "SQVehicle.h"

class CSquirrelTimers;
class CSquirrelSockets;

extern const SquirrelClassDecl g_TimerDecl;
extern const SquirrelClassDecl g_SocketDecl;
extern const SquirrelClassDecl g_XmlDocumentDecl;
extern const SquirrelClassDecl g_XmlElementDecl;

// In ClassBinds order.
extern const SquirrelClassDecl* const g_ScriptClasses[8];

// Each pushes an instance of its class into v's stack; false, with nothing pushed, when the
// root table no longer holds our class under its name.
bool push_Timer(HSQUIRRELVM v, CSquirrelTimers* pTimer);
bool push_Socket(HSQUIRRELVM v, CSquirrelSockets* pSocket);

// What the instance at idx names: the record (null when it is gone) or object, and its
// kind, testing Player, Vehicle, Pickup, Socket and Timer in that order. False for an
// instance of any other class and for one that wraps nothing.
bool GetInstanceTarget(HSQUIRRELVM v, SQInteger idx, int32_t* piKind, void** pp);

// The property names of a class's instances, readable or assignable; empty for a class that
// keeps no property rows (Vector, Timer, Socket and the XML classes answer in code).
std::vector<std::string> GetPropertyNames(const SquirrelClassDecl* pDecl, bool bAssignable);

// The _typeof member of every class: the name of the declaration that tags the class.
SQInteger TypeOf(HSQUIRRELVM v);

