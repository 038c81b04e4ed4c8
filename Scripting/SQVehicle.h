// The script class Vehicle and the vehicle global functions: an instance names a vehicle id
// and finds the vehicle afresh at every use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <squirrel.h>
#include <sqclassdecl.h>

class CVehiclePool;

extern const SquirrelClassDecl g_VehicleDecl;

class CSQVehicleFuncs {
public:
	// CreateVehicle and CreateStaticVehicle(model, position, angle, colour 1, colour 2); -1 asks
	// for a random model or colour.
	static SQInteger CreateStaticVehicle(HSQUIRRELVM v);
	static SQInteger FindVehicle(HSQUIRRELVM v);
	static SQInteger GetVehicleCount(HSQUIRRELVM v);
	static SQInteger GetVehicleNameFromModel(HSQUIRRELVM v);
	static SQInteger GetVehicleModelFromName(HSQUIRRELVM v);
	// SetVehicleDesyncedPos(vehicle, player, vector): moves the vehicle as one player sees it.
	static SQInteger SetVehicleDesyncedPos(HSQUIRRELVM v);
};

// Pushes a Vehicle instance naming the vehicle's id; false, with nothing pushed, for null or
// when the root table no longer holds our class.
bool push_Vehicle(HSQUIRRELVM v, const CVehiclePool* pVehicle);

// The id a Vehicle instance at idx names; false for another value or an instance of nothing.
bool GetVehicleInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucID);

// An operand read as a Vehicle: false for a value of another kind or class; otherwise
// *ppVehicle is the vehicle it names, or null when there is none.
bool GetVehicleOperand(HSQUIRRELVM v, SQInteger idx, CVehiclePool** ppVehicle);

// The Vehicle property names: the readable ones, or the assignable ones.
std::vector<std::string> VehiclePropertyNames(bool bAssignable);
