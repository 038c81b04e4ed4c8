// The eight native script classes: their declarations (each one's address is its type tag),
// the functions that hand a native record or object to a script as an instance, and the
// Vector class's members.
#pragma once

#include <cstdint>

#include <squirrel.h>
#include <sqclassdecl.h>

#include "Vector.h"

class CPlayerPool;
class CVehiclePool;
class CPickupPool;
class CSquirrelTimers;
class CSquirrelSockets;

extern const SquirrelClassDecl g_VectorDecl;
extern const SquirrelClassDecl g_PlayerDecl;
extern const SquirrelClassDecl g_VehicleDecl;
extern const SquirrelClassDecl g_PickupDecl;
extern const SquirrelClassDecl g_TimerDecl;
extern const SquirrelClassDecl g_SocketDecl;
extern const SquirrelClassDecl g_XmlDocumentDecl;
extern const SquirrelClassDecl g_XmlElementDecl;

// In ClassBinds order.
extern const SquirrelClassDecl* const g_ScriptClasses[8];

// Each pushes an instance of its class into v's stack; false, with nothing pushed, when the
// root table no longer holds our class under its name. A Player, Vehicle or Pickup instance
// keeps the entity's id (a pickup's owner and id), never the record.
bool push_Player(HSQUIRRELVM v, const CPlayerPool* pPlayer);
bool push_Vehicle(HSQUIRRELVM v, const CVehiclePool* pVehicle);
bool push_Pickup(HSQUIRRELVM v, const CPickupPool* pPickup);
bool push_Timer(HSQUIRRELVM v, CSquirrelTimers* pTimer);
bool push_Socket(HSQUIRRELVM v, CSquirrelSockets* pSocket);
bool push_Vector(HSQUIRRELVM v, const Vector& vec);

// Inside a constructor call: the instance under construction (position 1) owns pVector.
SQInteger construct_Vector(HSQUIRRELVM v, Vector* pVector);

// What a Player, Vehicle or Pickup instance at idx names. False when the value is not an
// instance of that class or wraps nothing (an instance the script made by calling the class).
bool GetPlayerInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucID);
bool GetVehicleInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucID);
bool GetPickupInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucOwner, uint32_t* puiID);

// What the instance at idx names: the record (null when it is gone) or object, and its
// kind, testing Player, Vehicle, Pickup, Socket and Timer in that order. False for an
// instance of any other class and for one that wraps nothing.
bool GetInstanceTarget(HSQUIRRELVM v, SQInteger idx, int32_t* piKind, void** pp);

// The Vector an instance at idx owns, or null for another class or an instance without one.
Vector* GetVectorInstance(HSQUIRRELVM v, SQInteger idx);

// The _typeof member of every class: the name of the declaration that tags the class.
SQInteger TypeOf(HSQUIRRELVM v);

// Members of the script classes whose own behaviour is not built yet: "not available".
SQInteger NotAvailable(HSQUIRRELVM v);
