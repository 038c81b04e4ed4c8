// The script class Pickup and the pickup global functions: an instance names a pickup by its
// owner (255: the world) and id, and finds it afresh in its table at every use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <squirrel.h>
#include <sqclassdecl.h>

class CPickupPool;

extern const SquirrelClassDecl g_PickupDecl;

class CSQPickupFuncs {
public:
	static SQInteger RemoveAllPickups(HSQUIRRELVM v);
	// CreatePickup(model, position[, owner]): a world pickup, or one only its owner sees.
	static SQInteger CreatePickup(HSQUIRRELVM v);
	// FindPickup(id[, owner]).
	static SQInteger FindPickup(HSQUIRRELVM v);
	static SQInteger GetPickupCount(HSQUIRRELVM v);
	// Seconds at the script interface, milliseconds in the configuration.
	static SQInteger GetGlobalPickupRespawnTime(HSQUIRRELVM v);
	static SQInteger SetGlobalPickupRespawnTime(HSQUIRRELVM v);
};

// Pushes a Pickup instance naming the pickup's owner and id; false, with nothing pushed, for
// null or when the root table no longer holds our class.
bool push_Pickup(HSQUIRRELVM v, const CPickupPool* pPickup);

// The owner and id a Pickup instance at idx names; false for another value or an instance of
// nothing.
bool GetPickupInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucOwner, uint32_t* puiID);

// The pickup in the table an owner and id name: the global one for owner 255.
CPickupPool* FindPickupRecord(uint8_t ucOwner, uint32_t uiID);

// The Pickup property names: the readable ones, or the assignable ones.
std::vector<std::string> PickupPropertyNames(bool bAssignable);
