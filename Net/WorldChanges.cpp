// Vehicle and pickup changes shared by scripts, plug-ins and the world tick.
#include "WorldChanges.h"

#include <netkit/netkit.h>

#include "Callbacks.h"
#include "GameProc.h"
#include "NetSends.h"
#include "PickupPool.h"
#include "PickupRef.h"
#include "Scripting.h"
#include "Seats.h"
#include "VehiclePool.h"
#include "VehicleRef.h"

void RespawnVehicleAt(CVehiclePool* pVehicle, float fX, float fY, float fZ, float fRotation)
{
	pVehicle->SetX(fX);
	pVehicle->SetY(fY);
	pVehicle->SetZ(fZ);
	pVehicle->SetRotation(fRotation);
	pVehicle->SetLastUsedTime(netkit::GetTime());
	pVehicle->SetBeenUsed(false);
	pVehicle->SetHealth(VEHICLE_FULL_HEALTH);
}

void RaiseVehicleRespawn(CVehiclePool* pVehicle)
{
	CVehicleRef vehicle(pVehicle);
	CCallbacks::VehicleRespawn(pVehicle);
	// Vehicles are deleted at once: the event gets it only while its id still names it.
	if (vehicle.Refind() != pVehicle)
		return;
	CScripting::PushFunction("onVehicleRespawn");
	CScripting::PushVehiclePointer(pVehicle);
	CScripting::CallFunction();
}

void RemoveVehicle(CVehiclePool* pVehicle)
{
	uint8_t ucID = pVehicle->GetID();
	CNetSends::DeleteVehicle(ucID);
	ClearOccupants(ucID);
	CVehiclePoolManager::Remove(pVehicle);
}

CPickupPool* NewPickup(uint8_t ucOwner, uint32_t uiModel, float fX, float fY, float fZ)
{
	CPickupPool* pPickup =
		ucOwner == PICKUP_OWNER_GLOBAL ? CPickupPoolManager::New() : CClientPickupPoolManager::New(ucOwner);
	if (!pPickup)
		return nullptr;
	pPickup->SetModel(uiModel);
	pPickup->SetX(fX);
	pPickup->SetY(fY);
	pPickup->SetZ(fZ);
	pPickup->SetSpawned(true);
	CNetSends::SpawnPickup(pPickup, pPickup->GetOwner());
	return pPickup;
}

void ResendPickup(CPickupPool* pPickup)
{
	if (!pPickup->GetSpawned())
		return;
	CNetSends::DeletePickup(pPickup);
	CNetSends::SpawnPickup(pPickup, pPickup->GetOwner());
}

bool RemovePickupRecord(CPickupPool* pPickup)
{
	if (pPickup->GetOwner() == PICKUP_OWNER_GLOBAL)
		return CPickupPoolManager::Remove(pPickup);
	return CClientPickupPoolManager::Remove(pPickup);
}

void RespawnPickup(CPickupPool* pPickup)
{
	CPickupRef ref(pPickup);
	pPickup->SetSpawned(true);
	CNetSends::SpawnPickup(pPickup, pPickup->GetOwner());
	CCallbacks::PickupRespawn(pPickup);
	if (ref.Gone())
		return;
	CScripting::PushFunction("onPickupRespawn");
	CScripting::PushPickupPointer(pPickup);
	CScripting::CallFunction();
}
