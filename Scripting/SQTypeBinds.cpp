// The native script classes: declarations and member tables, instance helpers, and the
// Vector class.
#include "SQTypeBinds.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "SQBind.h"
#include "SQTimerFuncs.h"
#include "SQSocketBinds.h"
#include "Squirrel.h"
#include "VehiclePool.h"

SQInteger TypeOf(HSQUIRRELVM v)
{
	SQUserPointer tag = nullptr;
	if (SQ_FAILED(sq_gettypetag(v, 1, &tag)) || !tag)
		return 0;
	return SQBind::Return(v, static_cast<const SquirrelClassDecl*>(tag)->name);
}

namespace {

// Entity instances keep an id, never a record: zero means "wraps nothing", so ids are
// stored one up.
SQUserPointer EncodeID(uintptr_t id)
{
	return reinterpret_cast<SQUserPointer>(id + 1);
}

bool DecodeID(HSQUIRRELVM v, SQInteger idx, const SquirrelClassDecl* pDecl, uintptr_t* pID)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, pDecl, &p) || !p)
		return false;
	*pID = reinterpret_cast<uintptr_t>(p) - 1;
	return true;
}

SQInteger NoRelease(SQUserPointer, SQInteger)
{
	return 0;
}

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
	Vector* pVector = new (std::nothrow) Vector(vec);
	if (!pVector)
		return sq_throwerror(v, "out of memory");
	return construct_Vector(v, pVector);
}

// The component a key names, or null. Text keys are checked by the caller's rule.
float* Component(Vector* pVector, HSQUIRRELVM v, bool bFirstCharacterOnly)
{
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

// A thrown null tells the VM "no such key", which it reports as a missing index
// and which still lets the built-in methods (tostring, weakref...) be found.
SQInteger NoSuchKey(HSQUIRRELVM v)
{
	sq_pushnull(v);
	return sq_throwobject(v);
}

SQInteger Vector_get(HSQUIRRELVM v)
{
	Vector* pVector = ThisVector(v);
	if (!pVector)
		return SQBind::InvalidInstance(v);
	float* pf = Component(pVector, v, false);
	if (!pf)
		return NoSuchKey(v);
	return SQBind::Return(v, *pf);
}

SQInteger Vector_set(HSQUIRRELVM v)
{
	Vector* pVector = ThisVector(v);
	if (!pVector)
		return SQBind::InvalidInstance(v);
	float* pf = Component(pVector, v, true);
	if (!pf)
		return NoSuchKey(v);
	*pf = SQBind::GetFloat(v, 3);
	return SQBind::Return(v, *pf);
}

SQInteger Vector_tostring(HSQUIRRELVM v)
{
	Vector* pVector = ThisVector(v);
	if (!pVector)
		return SQBind::InvalidInstance(v);
	char szText[128];
	snprintf(szText, sizeof(szText), "%.2f %.2f %.2f", pVector->X, pVector->Y, pVector->Z);
	return SQBind::Return(v, szText);
}

// A result vector, or null when the script has replaced the Vector class.
SQInteger ReturnVector(HSQUIRRELVM v, const Vector& vec)
{
	return push_Vector(v, vec) ? 1 : 0;
}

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

// The player's nick, so scripts can print a player; null once the player has left.
SQInteger Player_tostring(HSQUIRRELVM v)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, 1, &g_PlayerDecl, &p))
		return SQBind::InvalidInstance(v);
	uint8_t ucID = 0;
	CPlayerPool* pPlayer = GetPlayerInstanceID(v, 1, &ucID) ? CPlayerPoolManager::Find(ucID) : nullptr;
	return pPlayer ? SQBind::Return(v, pPlayer->GetNick()) : 0;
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

// The members below belong to the player, vehicle and pickup work;
// until each lands it is registered with its check and reports "not available".
const ScriptClassMemberDecl kPlayerMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"_get", NotAvailable, 2, "xs"},
	{"_set", NotAvailable, 3, "xs|n"},
	{"_tostring", Player_tostring, 1, "x"},
	{"_cmp", NotAvailable, 2, "xx"},
	{"SetWeapon", NotAvailable, 3, "xii"},
	{"SetAnim", NotAvailable, 2, "x"},
	{"GetSpectating", NotAvailable, 1, "x"},
	{"GetIgnoredBy", NotAvailable, 2, "x."},
	{"SetIgnoredBy", NotAvailable, 3, "x.b"},
	{"GetSyncBlockedTo", NotAvailable, 2, "x."},
	{"SetSyncBlockedTo", NotAvailable, 3, "x.b"},
	{"SetInterior", NotAvailable, 2, "xi"},
	{"SetMarker", NotAvailable, 2, "xi"},
	{"RemoveMarker", NotAvailable, 1, "x"},
	{"SetLocalMarker", NotAvailable, 3, "x.i"},
	{"RemoveLocalMarker", NotAvailable, 2, "x."},
	{"SetDrunkLevel", NotAvailable, 3, "xii"},
	{"ResetGameSettings", NotAvailable, 2, "xb"},
	{nullptr, nullptr, 0, nullptr},
};

const ScriptClassMemberDecl kVehicleMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"_get", NotAvailable, 2, "xs"},
	{"_set", NotAvailable, 3, "xs|n"},
	{"_tostring", NotAvailable, 1, "x"},
	{"_cmp", NotAvailable, 2, "xx"},
	{"Respawn", NotAvailable, 1, "x"},
	{"RespawnAt", NotAvailable, 3, "x.f"},
	{"RespawnAs", NotAvailable, 6, "xi.fii"},
	{"KillEngine", NotAvailable, 1, "x"},
	{"SetFlatTyres", NotAvailable, 2, "xb"},
	{"Fix", NotAvailable, 1, "x"},
	{"Remove", NotAvailable, 1, "x"},
	{"SetAlarm", NotAvailable, 2, "xb"},
	{"SetLights", NotAvailable, 2, "xb"},
	{nullptr, nullptr, 0, nullptr},
};

const ScriptClassMemberDecl kPickupMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"_get", NotAvailable, 2, "xs"},
	{"_set", NotAvailable, 3, "xs|n"},
	{"_cmp", NotAvailable, 2, "xx"},
	{"Remove", NotAvailable, 1, "x"},
	{"Respawn", NotAvailable, 1, "x"},
	{"SpawnForPlayer", NotAvailable, 2, "x."},
	{"HideForPlayer", NotAvailable, 2, "x."},
	{"SetOnceOnly", NotAvailable, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

const SquirrelClassDecl g_VectorDecl = {"Vector", nullptr, kVectorMembers};
const SquirrelClassDecl g_PlayerDecl = {"Player", nullptr, kPlayerMembers};
const SquirrelClassDecl g_VehicleDecl = {"Vehicle", nullptr, kVehicleMembers};
const SquirrelClassDecl g_PickupDecl = {"Pickup", nullptr, kPickupMembers};

const SquirrelClassDecl* const g_ScriptClasses[8] = {
	&g_VectorDecl, &g_PlayerDecl, &g_VehicleDecl, &g_PickupDecl,
	&g_TimerDecl, &g_SocketDecl, &g_XmlDocumentDecl, &g_XmlElementDecl,
};

SQInteger NotAvailable(HSQUIRRELVM v)
{
	return sq_throwerror(v, "not available");
}

bool push_Player(HSQUIRRELVM v, const CPlayerPool* pPlayer)
{
	return pPlayer && SQBind::PushInstance(v, &g_PlayerDecl, EncodeID(pPlayer->GetID()), NoRelease);
}

bool push_Vehicle(HSQUIRRELVM v, const CVehiclePool* pVehicle)
{
	return pVehicle && SQBind::PushInstance(v, &g_VehicleDecl, EncodeID(pVehicle->GetID()), NoRelease);
}

bool push_Pickup(HSQUIRRELVM v, const CPickupPool* pPickup)
{
	if (!pPickup)
		return false;
	uintptr_t id = (static_cast<uintptr_t>(pPickup->GetOwner()) << 32) | pPickup->GetID();
	return SQBind::PushInstance(v, &g_PickupDecl, EncodeID(id), NoRelease);
}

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

SQInteger construct_Vector(HSQUIRRELVM v, Vector* pVector)
{
	// A constructor called again on a live instance replaces what the instance owned;
	// called on an instance of another class it would overwrite what that one holds.
	SQUserPointer pOld = nullptr;
	if (!SQBind::GetInstance(v, 1, &g_VectorDecl, &pOld)) {
		delete pVector;
		return SQBind::InvalidInstance(v);
	}
	SQRELEASEHOOK oldHook = sq_getreleasehook(v, 1);
	sq_setinstanceup(v, 1, pVector);
	sq_setreleasehook(v, 1, Vector_release_hook);
	if (pOld && oldHook == Vector_release_hook)
		delete static_cast<Vector*>(pOld);
	return 1;
}

bool GetPlayerInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucID)
{
	uintptr_t id = 0;
	if (!DecodeID(v, idx, &g_PlayerDecl, &id))
		return false;
	*pucID = static_cast<uint8_t>(id);
	return true;
}

bool GetVehicleInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucID)
{
	uintptr_t id = 0;
	if (!DecodeID(v, idx, &g_VehicleDecl, &id))
		return false;
	*pucID = static_cast<uint8_t>(id);
	return true;
}

bool GetPickupInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucOwner, uint32_t* puiID)
{
	uintptr_t id = 0;
	if (!DecodeID(v, idx, &g_PickupDecl, &id))
		return false;
	*pucOwner = static_cast<uint8_t>(id >> 32);
	*puiID = static_cast<uint32_t>(id);
	return true;
}

Vector* GetVectorInstance(HSQUIRRELVM v, SQInteger idx)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, &g_VectorDecl, &p))
		return nullptr;
	return static_cast<Vector*>(p);
}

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
		*pp = ucOwner == PICKUP_OWNER_GLOBAL ? CPickupPoolManager::Find(uiID) : CClientPickupPoolManager::Find(ucOwner, uiID);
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
