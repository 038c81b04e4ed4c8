// Vehicle seats: the steps of getting in and out, run in each path's order, and the seat rules.
#include "Seats.h"

#include <netkit/netkit.h>

#include "Callbacks.h"
#include "Events.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Protocol.h"
#include "VehicleRef.h"

namespace {

// How entering and leaving are told.
struct CSeatKind {
	void (*pfnNotice)(const CPlayerPool* pPlayer, const CVehiclePool* pVehicle, bool bPassenger);
	bool (*pfnCallback)(CPlayerPool* pPlayer, CVehiclePool* pVehicle, bool bPassenger);
	const char* szEvent;
};

const CSeatKind ENTERING{[](const CPlayerPool* pPlayer, const CVehiclePool* pVehicle, bool bPassenger) {
	                         CPlayerSendPackets::EnterVehicle(pPlayer->GetID(), pVehicle->GetID(), pVehicle->GetModel(),
	                                                          pVehicle->GetHealth(), bPassenger ? 1 : 0);
                         },
                         &CCallbacks::PlayerEnterVehicle, "onPlayerEnterVehicle"};
const CSeatKind LEAVING{[](const CPlayerPool* pPlayer, const CVehiclePool* pVehicle, bool) {
	                        CPlayerSendPackets::ExitVehicle(pPlayer->GetID(), pVehicle->GetID(), pVehicle->GetModel(),
	                                                        pVehicle->GetHealth());
                        },
                        &CCallbacks::PlayerExitVehicle, "onPlayerExitVehicle"};

struct CSeatChange {
	const CSeatKind& kind;
	CPlayerPool* pPlayer;
	CVehicleRef& vehicle;
	uint8_t ucEntry;
	bool bPassenger;
	uint32_t uiNow;
};

// A player who takes another vehicle gives up the driver's seat of the one it was in.
void LeavePreviousDriverSeat(const CPlayerPool* pPlayer, uint8_t ucVehicleID)
{
	int32_t iPrevious = pPlayer->GetVehicle();
	if (iPrevious == ucVehicleID)
		return;
	CVehiclePool* pPrevious = CVehiclePoolManager::Find(static_cast<uint32_t>(iPrevious));
	if (pPrevious && pPrevious->GetDriver() == pPlayer->GetID())
		pPrevious->SetDriver(255);
}

void StepOut(CPlayerPool* pPlayer, bool bKeepEntry)
{
	pPlayer->SetVehicle(-1);
	if (!bKeepEntry)
		pPlayer->SetVehiclePassenger(0);
	pPlayer->SetVehicleSeat(255);
}

void RunStep(SeatStep step, const CSeatChange& c)
{
	CPlayerPool* pPlayer = c.pPlayer;
	CVehiclePool* pVehicle = c.vehicle.Get();
	switch (step) {
	case SeatStep::PlayerIn:
		LeavePreviousDriverSeat(pPlayer, c.vehicle.ID());
		pPlayer->SetEnterVehicleTime(c.uiNow);
		pPlayer->SetVehicle(c.vehicle.ID());
		pPlayer->SetVehiclePassenger(c.ucEntry);
		break;
	case SeatStep::DriverIn: pVehicle->SetDriver(pPlayer->GetID()); break;
	case SeatStep::PlayerOut: StepOut(pPlayer, false); break;
	case SeatStep::PlayerOutKeepEntry: StepOut(pPlayer, true); break;
	case SeatStep::DriverOut: pVehicle->SetDriver(255); break;
	case SeatStep::Used:
		pVehicle->SetLastUsedTime(c.uiNow);
		pVehicle->SetBeenUsed(true);
		break;
	case SeatStep::Notice: c.kind.pfnNotice(pPlayer, pVehicle, c.bPassenger); break;
	case SeatStep::Callback: c.kind.pfnCallback(pPlayer, pVehicle, c.bPassenger); break;
	case SeatStep::Event: RaiseVehicleEntryEvent(c.kind.szEvent, pPlayer, pVehicle, c.bPassenger); break;
	}
}

bool NeedsVehicle(SeatStep step)
{
	return step != SeatStep::PlayerOut && step != SeatStep::PlayerOutKeepEntry;
}

bool Raises(SeatStep step)
{
	return step == SeatStep::Callback || step == SeatStep::Event;
}

SeatResult Run(std::span<const SeatStep> steps, const CSeatChange& c)
{
	CPlayerRef ref(c.pPlayer);
	for (SeatStep step : steps) {
		if (NeedsVehicle(step) && !c.vehicle.Get())
			continue;
		RunStep(step, c);
		if (!Raises(step))
			continue;
		if (!ref.Refind())
			return SeatResult::PlayerGone;
		c.vehicle.Refind();
	}
	return c.vehicle.Get() ? SeatResult::Done : SeatResult::VehicleGone;
}

} // namespace

SeatResult SeatPlayer(CPlayerPool* pPlayer, CVehicleRef& vehicle, uint8_t ucEntry, uint32_t uiNow,
                      const CSeatOrder& order)
{
	bool bPassenger = ucEntry != ENTRY_DRIVER;
	return Run(bPassenger ? order.passenger : order.driver, {ENTERING, pPlayer, vehicle, ucEntry, bPassenger, uiNow});
}

SeatResult UnseatPlayer(CPlayerPool* pPlayer, CVehicleRef& vehicle, uint32_t uiNow, const CSeatOrder& order)
{
	bool bDriver = vehicle.Get() && vehicle->GetDriver() == pPlayer->GetID();
	bool bPassenger = pPlayer->GetVehiclePassenger() != ENTRY_DRIVER;
	return Run(bDriver ? order.driver : order.passenger, {LEAVING, pPlayer, vehicle, 0, bPassenger, uiNow});
}

namespace {

// Put in as driver: the player first, the notice, the event and the callback, and only
// then the vehicle's stamp and driver slot.
constexpr SeatStep PUT_IN_AS_DRIVER[] = {SeatStep::PlayerIn, SeatStep::Notice, SeatStep::Event,
                                         SeatStep::Callback, SeatStep::Used, SeatStep::DriverIn};
constexpr CSeatOrder PUTTING_IN{PUT_IN_AS_DRIVER, {}};

// Leaving the server: the player's vehicle and seat (not its entry kind) and the vehicle's
// stamp first, then the callback, the event and the notice. Game clients learn of it from
// the player's "ServerQuit".
constexpr SeatStep DRIVER_LEAVES[] = {SeatStep::PlayerOutKeepEntry, SeatStep::Used, SeatStep::DriverOut,
                                      SeatStep::Callback, SeatStep::Event, SeatStep::Notice};
constexpr SeatStep PASSENGER_LEAVES[] = {SeatStep::PlayerOutKeepEntry, SeatStep::Used, SeatStep::Callback,
                                         SeatStep::Event, SeatStep::Notice};
constexpr CSeatOrder LEAVING_THE_SERVER{DRIVER_LEAVES, PASSENGER_LEAVES};

} // namespace

bool PutInAsDriver(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CVehicleRef vehicle(CVehiclePoolManager::Find(ucVehicleID));
	if (!pPlayer || !vehicle.Get() || DriverSeatHeldByOther(vehicle.Get(), ucPlayerID))
		return false;
	return SeatPlayer(pPlayer, vehicle, ENTRY_DRIVER, netkit::GetTime(), PUTTING_IN) == SeatResult::Done;
}

void RemoveFromVehicle(CPlayerPool* pPlayer)
{
	if (!pPlayer || pPlayer->GetVehicle() == 0)
		return;
	CVehicleRef vehicle(CVehiclePoolManager::Find(static_cast<uint32_t>(pPlayer->GetVehicle())));
	if (vehicle.Get())
		UnseatPlayer(pPlayer, vehicle, netkit::GetTime(), LEAVING_THE_SERVER);
}

bool DriverSeatHeldByOther(const CVehiclePool* pVehicle, uint8_t ucPlayerID)
{
	uint8_t ucDriver = pVehicle->GetDriver();
	if (ucDriver == 255 || ucDriver == ucPlayerID)
		return false;
	const CPlayerPool* pDriver = CPlayerPoolManager::Find(ucDriver);
	return pDriver && pDriver->GetVehicle() == pVehicle->GetID() &&
	       pDriver->GetVehiclePassenger() == ENTRY_DRIVER;
}

void ClearOccupants(uint8_t ucVehicleID)
{
	CPlayerPoolManager::ForEach([ucVehicleID](CPlayerPool* pPlayer) {
		if (pPlayer->GetVehicle() == ucVehicleID)
			StepOut(pPlayer, false);
	});
}
