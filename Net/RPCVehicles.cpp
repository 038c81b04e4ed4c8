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
#include "Seats.h"

namespace {

// A once-only pickup leaves the world once it is taken.
void DestroyTakenPickup(CPickupRef& pickup, CPickupPool* pPickup)
{
	CPickupSendPackets::DelPickup(pickup.ID());
	CCallbacks::PickupDestroy(pPickup);
	if (pickup.Gone())
		return;
	RaiseEvent("onPickupDestroy", {pPickup});
	if (pickup.Gone())
		return;
	if (pickup.Owner() == PICKUP_OWNER_GLOBAL)
		CPickupPoolManager::Remove(pPickup);
	else
		CClientPickupPoolManager::Remove(pPickup);
}

// An entry: the player (and a driver's slot) first, then the notice, the event and the
// callback; the vehicle is stamped last.
constexpr SeatStep DRIVER_ENTERS[] = {SeatStep::PlayerIn, SeatStep::DriverIn, SeatStep::Notice,
                                      SeatStep::Event, SeatStep::Callback, SeatStep::Used};
constexpr SeatStep PASSENGER_ENTERS[] = {SeatStep::PlayerIn, SeatStep::Notice, SeatStep::Event,
                                         SeatStep::Callback, SeatStep::Used};
constexpr CSeatOrder ENTRY_CALL{DRIVER_ENTERS, PASSENGER_ENTERS};

} // namespace

void EnterVehicle(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucVehicleID = in.Read<uint8_t>();
	uint8_t ucEntry = in.Read<uint8_t>();
	if (CPlayerPool* pPlayer = FindSender(rpcParams))
		RequestSeat(pPlayer, ucVehicleID, ucEntry, netkit::GetTime(), ENTRY_CALL);
}

void ExitVehicle(RPCParameters* rpcParams)
{
	CPayload in(rpcParams);
	uint8_t ucX = in.Read<uint8_t>();
	if (CPlayerPool* pPlayer = FindSender(rpcParams))
		RequestExit(pPlayer, ucX, netkit::GetTime());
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
	pPickup->Take(netkit::GetTime());
	CNetSends::PickupHit(pPickup, pPlayer);

	CCallbacks::PickupHit(pPlayer, pPickup);
	if (pickup.Gone())
		return;
	if (!ref.Gone()) {
		RaiseEvent("onPickupPickedUp", {pPlayer, pPickup});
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
