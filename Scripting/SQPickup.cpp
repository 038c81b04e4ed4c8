// The Pickup script class and the pickup global functions. A removal raises its events with
// the pickup held, and removes it only while its slot still holds that very record, so a
// handler that removes it (or every pickup) first leaves nothing to release twice.
#include "SQPickup.h"

#include <netkit/netkit.h>

#include "Callbacks.h"
#include "ConfigLoader.h"
#include "NetSends.h"
#include "PickupPool.h"
#include "PickupRef.h"
#include "PlayerPool.h"
#include "SQBind.h"
#include "SQPlayer.h"
#include "SQProperties.h"
#include "SQTypeBinds.h"
#include "SQVector.h"
#include "Scripting.h"
#include "WorldChanges.h"

namespace {

constexpr uint32_t kMsPerSecond = 1000;

SQInteger Done(HSQUIRRELVM v)
{
	return SQBind::Return(v, true);
}

SQInteger ReturnPickup(HSQUIRRELVM v, CPickupPool* pPickup)
{
	return pPickup && CallerHasLoaded(v) && push_Pickup(v, pPickup) ? 1 : 0;
}

// An operand read as a Pickup: false for another kind or class; *ppPickup null when gone.
bool GetPickupOperand(HSQUIRRELVM v, SQInteger idx, CPickupPool** ppPickup)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, &g_PickupDecl, &p))
		return false;
	uint8_t ucOwner = 0;
	uint32_t uiID = 0;
	*ppPickup = GetPickupInstanceID(v, idx, &ucOwner, &uiID) ? FindPickupRecord(ucOwner, uiID) : nullptr;
	return true;
}

using Property = ScriptProperty<CPickupPool>;

const Property kReadable[] = {
	{"ID", [](HSQUIRRELVM v, CPickupPool* p) { return SQBind::Return(v, static_cast<int>(p->GetID())); }},
	{"Model", [](HSQUIRRELVM v, CPickupPool* p) { return SQBind::Return(v, static_cast<int>(p->GetModel())); }},
	{"IsSpawned", [](HSQUIRRELVM v, CPickupPool* p) { return SQBind::Return(v, p->GetSpawned()); }},
	{"RespawnTime",
	 [](HSQUIRRELVM v, CPickupPool* p) { return SQBind::Return(v, static_cast<int>(p->GetRespawnTime() / kMsPerSecond)); }},
	{"Pos", [](HSQUIRRELVM v, CPickupPool* p) { return ReturnVector(v, p->GetX(), p->GetY(), p->GetZ()); }},
};

const Property kAssignable[] = {
	{"Pos",
	 [](HSQUIRRELVM v, CPickupPool* p) {
		 Vector* pPos = GetVectorInstance(v, 3);
		 if (!pPos)
			 return SQBind::InvalidInstance(v);
		 StorePosition(p, *pPos);
		 ResendPickup(p);
		 return Done(v);
	 }},
	{"Model",
	 [](HSQUIRRELVM v, CPickupPool* p) {
		 p->SetModel(static_cast<uint32_t>(SQBind::GetInteger(v, 3)));
		 ResendPickup(p);
		 return Done(v);
	 }},
	{"RespawnTime",
	 [](HSQUIRRELVM v, CPickupPool* p) {
		 p->SetRespawnTime(static_cast<uint32_t>(SQBind::GetInteger(v, 3)) * kMsPerSecond);
		 return Done(v);
	 }},
};

// A member's own pickup: another class's instance is an error, a pickup that is gone false.
template <class Fn>
SQInteger PickupMethod(HSQUIRRELVM v, Fn fn)
{
	CPickupPool* pPickup = nullptr;
	if (!GetPickupOperand(v, 1, &pPickup))
		return SQBind::InvalidInstance(v);
	if (!pPickup)
		return SQBind::Return(v, false);
	return fn(pPickup);
}

// The same with a player as the argument, who must be connected.
template <class Fn>
SQInteger PickupPlayerMethod(HSQUIRRELVM v, Fn fn)
{
	CPickupPool* pPickup = nullptr;
	CPlayerPool* pPlayer = nullptr;
	if (!GetPickupOperand(v, 1, &pPickup) || !GetPlayerOperand(v, 2, &pPlayer))
		return SQBind::InvalidInstance(v);
	if (!pPickup || !pPlayer)
		return SQBind::Return(v, false);
	return fn(pPickup, pPlayer);
}


SQInteger Pickup_Remove(HSQUIRRELVM v)
{
	return PickupMethod(v, [v](CPickupPool* p) {
		CPickupRef ref(p);
		CCallbacks::PickupDestroy(p);
		if (ref.Gone())
			return Done(v);
		CScripting::PushFunction("onPickupDestroy");
		CScripting::PushPickupPointer(p);
		CScripting::CallFunction();
		if (ref.Gone())
			return Done(v);
		CNetSends::DeletePickup(p);
		RemovePickupRecord(p);
		return Done(v);
	});
}

SQInteger Pickup_Respawn(HSQUIRRELVM v)
{
	return PickupMethod(v, [v](CPickupPool* p) {
		if (p->GetSpawned())
			return SQBind::Return(v, false);
		RespawnPickup(p);
		return Done(v);
	});
}

SQInteger Pickup_SpawnForPlayer(HSQUIRRELVM v)
{
	return PickupPlayerMethod(v, [v](CPickupPool* p, CPlayerPool* pPlayer) {
		p->SetSpawned(true);
		CNetSends::SpawnPickup(p, pPlayer);
		return Done(v);
	});
}

// Only the owner's own view is the pickup's state; a world pickup stays for everyone else. Hidden
// from its owner it counts as taken then, so the world tick brings it back only once its respawn
// delay has passed.
SQInteger Pickup_HideForPlayer(HSQUIRRELVM v)
{
	return PickupPlayerMethod(v, [v](CPickupPool* p, CPlayerPool* pPlayer) {
		if (p->GetSpawned()) {
			CNetSends::DeletePickup(p, pPlayer);
			if (p->GetOwner() == pPlayer->GetID())
				p->Take(netkit::GetTime());
		}
		return Done(v);
	});
}

SQInteger Pickup_SetOnceOnly(HSQUIRRELVM v)
{
	return PickupMethod(v, [v](CPickupPool* p) {
		p->SetOneTime(true);
		return Done(v);
	});
}

const ScriptClassMemberDecl kPickupMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"_get", GetMember<CPickupPool, GetPickupOperand, kReadable>, 2, "xs"},
	{"_set", SetMember<CPickupPool, GetPickupOperand, kAssignable>, 3, "xs|n"},
	// Owners count as well as ids: a player's pickup 3 is not the world's pickup 3.
	{"_cmp", CompareEntities<CPickupPool, GetPickupOperand>, 2, "xx"},
	{"Remove", Pickup_Remove, 1, "x"},
	{"Respawn", Pickup_Respawn, 1, "x"},
	{"SpawnForPlayer", Pickup_SpawnForPlayer, 2, "x."},
	{"HideForPlayer", Pickup_HideForPlayer, 2, "x."},
	{"SetOnceOnly", Pickup_SetOnceOnly, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

// The script arguments after "this".
SQInteger Arguments(HSQUIRRELVM v)
{
	return sq_gettop(v) - 1;
}

} // namespace

const SquirrelClassDecl g_PickupDecl = {"Pickup", nullptr, kPickupMembers};

std::vector<std::string> PickupPropertyNames(bool bAssignable)
{
	return bAssignable ? PropertyNames(kAssignable) : PropertyNames(kReadable);
}

// No callback and no event: the world and every player's own pickups are simply gone.
SQInteger CSQPickupFuncs::RemoveAllPickups(HSQUIRRELVM v)
{
	CNetSends::DeleteAllPickupsForAll();
	CPlayerPoolManager::ForEach([](CPlayerPool* pPlayer) {
		CClientPickupPoolManager::ForEach(pPlayer->GetID(), [](CPickupPool* pPickup) { CNetSends::DeletePickup(pPickup); });
	});
	CClientPickupPoolManager::RemoveAll();
	return Done(v);
}

SQInteger CSQPickupFuncs::CreatePickup(HSQUIRRELVM v)
{
	SQInteger iArgs = Arguments(v);
	if (iArgs != 2 && iArgs != 3)
		return 0;
	uint32_t uiModel = static_cast<uint32_t>(SQBind::GetInteger(v, 2));
	Vector* pPos = GetVectorInstance(v, 3);
	CPlayerPool* pOwner = nullptr;
	if (!pPos || (iArgs == 3 && !GetPlayerOperand(v, 4, &pOwner)))
		return SQBind::InvalidInstance(v);
	if (iArgs == 3 && !pOwner)
		return 0;
	uint8_t ucOwner = pOwner ? pOwner->GetID() : PICKUP_OWNER_GLOBAL;
	return ReturnPickup(v, NewPickup(ucOwner, uiModel, pPos->X, pPos->Y, pPos->Z));
}

SQInteger CSQPickupFuncs::FindPickup(HSQUIRRELVM v)
{
	SQInteger iArgs = Arguments(v);
	if (iArgs != 1 && iArgs != 2)
		return 0;
	uint32_t uiID = static_cast<uint32_t>(SQBind::GetInteger(v, 2));
	if (iArgs == 1)
		return ReturnPickup(v, CPickupPoolManager::Find(uiID));
	CPlayerPool* pOwner = nullptr;
	if (!GetPlayerOperand(v, 3, &pOwner))
		return SQBind::InvalidInstance(v);
	return pOwner ? ReturnPickup(v, CClientPickupPoolManager::Find(pOwner->GetID(), uiID)) : 0;
}

SQInteger CSQPickupFuncs::GetPickupCount(HSQUIRRELVM v)
{
	return SQBind::Return(v, static_cast<int>(CPickupPoolManager::Count()));
}

SQInteger CSQPickupFuncs::GetGlobalPickupRespawnTime(HSQUIRRELVM v)
{
	return SQBind::Return(v, static_cast<int>(CConfigLoader::GetPickupRespawnTime() / kMsPerSecond));
}

// Pickups made afterwards take it; existing ones keep their own.
SQInteger CSQPickupFuncs::SetGlobalPickupRespawnTime(HSQUIRRELVM v)
{
	CConfigLoader::SetPickupRespawnTime(static_cast<uint32_t>(SQBind::GetInteger(v, 2)) * kMsPerSecond);
	return Done(v);
}

bool push_Pickup(HSQUIRRELVM v, const CPickupPool* pPickup)
{
	if (!pPickup)
		return false;
	uintptr_t id = (static_cast<uintptr_t>(pPickup->GetOwner()) << 32) | pPickup->GetID();
	return SQBind::PushEntity(v, &g_PickupDecl, id);
}

bool GetPickupInstanceID(HSQUIRRELVM v, SQInteger idx, uint8_t* pucOwner, uint32_t* puiID)
{
	uintptr_t id = 0;
	if (!SQBind::GetEntity(v, idx, &g_PickupDecl, &id))
		return false;
	*pucOwner = static_cast<uint8_t>(id >> 32);
	*puiID = static_cast<uint32_t>(id);
	return true;
}

CPickupPool* FindPickupRecord(uint8_t ucOwner, uint32_t uiID)
{
	return ucOwner == PICKUP_OWNER_GLOBAL ? CPickupPoolManager::Find(uiID) : CClientPickupPoolManager::Find(ucOwner, uiID);
}
