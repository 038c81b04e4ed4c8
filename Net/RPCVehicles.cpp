// The world-object client calls: entering and leaving vehicles, picking up
// pickups, and weapon shops.
#include "AmmuPool.h"
#include "Callbacks.h"
#include "Events.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PickupPool.h"
#include "PickupRef.h"
#include "PickupSendPackets.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Protocol.h"
#include "Scripting.h"
#include "Seats.h"
#include "VehiclePool.h"

namespace {

// A once-only pickup leaves the world once it is taken.
void DestroyTakenPickup(CPickupRef& pickup, CPickupPool* pPickup)
{
	CPickupSendPackets::DelPickup(pickup.ID());
	CCallbacks::PickupDestroy(pPickup);
	if (pickup.Gone())
		return;
	CScripting::PushFunction("onPickupDestroy");
	CScripting::PushPickupPointer(pPickup);
	CScripting::CallFunction();
	if (pickup.Gone())
		return;
	if (pickup.Owner() == PICKUP_OWNER_GLOBAL)
		CPickupPoolManager::Remove(pPickup);
	else
		CClientPickupPoolManager::Remove(pPickup);
}

} // namespace

void EnterVehicle(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucVehicleID = in.Read<uint8_t>();
	uint8_t ucEntry = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	uint8_t ucID = ref.ID();
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(ucVehicleID);
	// A driver's seat held by another connected player is never taken, nor the attempt relayed.
	if (pVehicle && ucEntry == ENTRY_DRIVER && DriverSeatHeldByOther(pVehicle, ucID))
		return;
	if (pVehicle && !pVehicle->GetLocked()) {
		uint32_t uiNow = netkit::GetTime();
		LeavePreviousDriverSeat(pPlayer, ucVehicleID);
		pPlayer->SetEnterVehicleTime(uiNow);
		pPlayer->SetVehicle(ucVehicleID);
		pPlayer->SetVehiclePassenger(ucEntry);
		bool bPassenger = ucEntry != ENTRY_DRIVER;
		if (!bPassenger)
			pVehicle->SetDriver(ucID);
		CPlayerSendPackets::EnterVehicle(ucID, ucVehicleID, pVehicle->GetModel(), pVehicle->GetHealth(),
		                                 bPassenger ? 1 : 0);
		RaiseVehicleEntryEvent("onPlayerEnterVehicle", pPlayer, pVehicle, bPassenger);
		if (ref.Gone())
			return;
		if ((pVehicle = CVehiclePoolManager::Find(ucVehicleID))) {
			CCallbacks::PlayerEnterVehicle(pPlayer, pVehicle, bPassenger);
			if (ref.Gone())
				return;
		}
		if ((pVehicle = CVehiclePoolManager::Find(ucVehicleID))) {
			pVehicle->SetLastUsedTime(uiNow);
			pVehicle->SetBeenUsed(true);
		}
	}
	// The other players hear of every attempt, with the entry the record holds.
	CNetSends::EnterVehicle(pPlayer, ucVehicleID);
}

void ExitVehicle(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucX = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	uint8_t ucID = ref.ID();
	if (CVehiclePool* pVehicle = CVehiclePoolManager::Find(static_cast<uint32_t>(pPlayer->GetVehicle()))) {
		uint8_t ucVehicleID = pVehicle->GetID();
		if (pVehicle->GetDriver() == ucID) {
			CPlayerSendPackets::ExitVehicle(ucID, ucVehicleID, pVehicle->GetModel(), pVehicle->GetHealth());
			pVehicle->SetLastUsedTime(netkit::GetTime());
			pVehicle->SetBeenUsed(true);
			pVehicle->SetDriver(255);
		}
		bool bPassenger = pPlayer->GetVehiclePassenger() != ENTRY_DRIVER;
		CCallbacks::PlayerExitVehicle(pPlayer, pVehicle, bPassenger);
		if (ref.Gone())
			return;
		if ((pVehicle = CVehiclePoolManager::Find(ucVehicleID))) {
			RaiseVehicleEntryEvent("onPlayerExitVehicle", pPlayer, pVehicle, bPassenger);
			if (ref.Gone())
				return;
		}
	}
	pPlayer->SetVehicle(-1);
	pPlayer->SetVehiclePassenger(0);
	pPlayer->SetVehicleSeat(255);
	CNetSends::ExitVehicle(pPlayer, ucX);
}

void PickedUp(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint32_t uiPickupID = in.Read<uint32_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer)
		return;
	// A global pickup shadows the player's own of the same id.
	CPickupPool* pPickup = CPickupPoolManager::Find(uiPickupID);
	if (!pPickup)
		pPickup = CClientPickupPoolManager::Find(pPlayer->GetID(), uiPickupID);
	// A pickup that is not there to take (already taken, not respawned) is a stale report.
	if (!pPickup || !pPickup->GetSpawned())
		return;
	CPlayerRef ref(pPlayer);
	CPickupRef pickup(pPickup);
	pPickup->SetSpawned(false);
	pPickup->SetPickedUpTime(netkit::GetTime());
	CNetSends::PickupHit(pPickup, pPlayer);

	CCallbacks::PickupHit(pPlayer, pPickup);
	if (pickup.Gone())
		return;
	if (!ref.Gone()) {
		CScripting::PushFunction("onPickupPickedUp");
		CScripting::PushPlayerPointer(pPlayer);
		CScripting::PushPickupPointer(pPickup);
		CScripting::CallFunction();
		if (pickup.Gone())
			return;
	}
	if (pPickup->GetOneTime())
		DestroyTakenPickup(pickup, pPickup);
}

void RequestAmmu(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucShop = in.Read<uint8_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	if (!pPlayer || !CAmmuPoolManager::Find(ucShop))
		return;
	CPlayerRef ref(pPlayer);
	CNetSends::RequestAmmu(ref.ID(), ucShop);
	CCallbacks::PlayerRequestAmmunation(pPlayer, ucShop);
	if (ref.Gone())
		return;
	RaisePlayerEvent("onPlayerRequestAmmunation", pPlayer, ucShop);
	if (ref.Gone())
		return;
	CPlayerSendPackets::RequestAmmunation(ref.ID(), ucShop);
}

void RequestWep(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucShop = in.Read<uint8_t>();
	uint32_t uiSlot = in.Read<uint32_t>();
	CPlayerPool* pPlayer = FindSender(rpcParams);
	// A shop has four slots; a request for any other is no request.
	if (!pPlayer || !CAmmuPoolManager::Find(ucShop) || uiSlot >= AMMU_WEAPON_SLOTS)
		return;
	CPlayerRef ref(pPlayer);
	CNetSends::RequestWep(ref.ID(), ucShop, uiSlot);
	CCallbacks::PlayerRequestAmmuWeapon(pPlayer, ucShop, uiSlot);
	if (ref.Gone())
		return;
	RaisePlayerEvent("onPlayerRequestAmmuWeapon", pPlayer, ucShop, static_cast<int>(uiSlot));
	if (ref.Gone())
		return;
	CPlayerSendPackets::RequestAmmuWeapon(ref.ID(), ucShop, static_cast<uint8_t>(uiSlot));
}
