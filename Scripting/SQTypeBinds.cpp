// The script classes' registration order and what an instance of any class names.
#include "SQTypeBinds.h"

#include <cstdint>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "SQBind.h"
#include "SQSocketFuncs.h"
#include "SQTimerFuncs.h"
#include "Squirrel.h"
#include "VehiclePool.h"

// The type tag of the value at position 1 is the address of its class's declaration, so its name
// is returned; when reading the tag fails or the class has no tag, nothing is pushed and the
// script gets null.
SQInteger TypeOf(HSQUIRRELVM v)
{
	SQUserPointer tag = nullptr;
	if (SQ_FAILED(sq_gettypetag(v, 1, &tag)) || !tag)
		return 0;
	return SQBind::Return(v, static_cast<const SquirrelClassDecl*>(tag)->name);
}

// Registration order of the eight classes.
const SquirrelClassDecl* const g_ScriptClasses[8] = {
	&g_VectorDecl, &g_PlayerDecl, &g_VehicleDecl, &g_PickupDecl,
	&g_TimerDecl, &g_SocketDecl, &g_XmlDocumentDecl, &g_XmlElementDecl,
};

// Only Player, Vehicle and Pickup keep property tables; any other declaration, or null, gets an
// empty list.
std::vector<std::string> GetPropertyNames(const SquirrelClassDecl* pDecl, bool bAssignable)
{
	if (pDecl == &g_PlayerDecl)
		return PlayerPropertyNames(bAssignable);
	if (pDecl == &g_VehicleDecl)
		return VehiclePropertyNames(bAssignable);
	if (pDecl == &g_PickupDecl)
		return PickupPropertyNames(bAssignable);
	return {};
}

// A Socket instance counts only while its socket exists; a Timer instance counts even after its
// timer is deleted, with *pp set to null.
bool GetInstanceTarget(HSQUIRRELVM v, SQInteger idx, int32_t* piKind, void** pp)
{
	uint8_t ucID = 0;
	uint8_t ucOwner = 0;
	uint32_t uiID = 0;
	if (GetPlayerInstanceID(v, idx, &ucID)) {
		*piKind = SCRIPT_PLAYER;
		*pp = CPlayerPoolManager::Find(ucID);
	} else if (GetVehicleInstanceID(v, idx, &ucID)) {
		*piKind = SCRIPT_VEHICLE;
		*pp = CVehiclePoolManager::Find(ucID);
	} else if (GetPickupInstanceID(v, idx, &ucOwner, &uiID)) {
		*piKind = SCRIPT_PICKUP;
		*pp = FindPickupRecord(ucOwner, uiID);
	} else if (CSquirrelSockets* pSocket = nullptr; GetSocketInstance(v, idx, &pSocket) && pSocket) {
		*piKind = SCRIPT_SOCKET;
		*pp = pSocket;
	} else if (CSquirrelTimers* pTimer = nullptr; GetTimerInstance(v, idx, &pTimer)) {
		*piKind = SCRIPT_TIMER;
		*pp = pTimer;
	} else {
		return false;
	}
	return true;
}
