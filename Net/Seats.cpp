// Vehicle seats: the steps of getting in and out, run in each path's order, and the seat rules.
#include "Seats.h"

#include <array>

#include <netkit/netkit.h>

#include "Callbacks.h"
#include "Events.h"
#include "NetSends.h"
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

// Every step at most once.
constexpr size_t MAX_STEPS = 9;

// One seat change of one player. While its callbacks and events are raised it is that player's
// change in progress, so that a change asked for inside them can run the rest of it first.
struct CSeatChange {
	const CSeatKind* pKind = nullptr;
	CPlayerPool* pPlayer = nullptr;
	uint8_t ucVehicle = 0;
	uint8_t ucEntry = 0;
	bool bPassenger = false;
	uint32_t uiNow = 0;
	std::array<SeatStep, MAX_STEPS> steps{};
	size_t count = 0;
	size_t next = 0;
	uint32_t uiSerial = 0; // 0: no change in progress

	// Keeps the steps for which keep(step) holds.
	template <class Keep>
	void SetSteps(std::span<const SeatStep> from, Keep keep)
	{
		count = 0;
		for (SeatStep step : from)
			if (keep(step) && count < MAX_STEPS)
				steps[count++] = step;
	}
};

CSeatChange g_InProgress[PLAYER_SLOTS];
uint32_t g_uiSerial = 0;

// Counts every entry and exit of each player, so a sync report can tell whether its events
// changed its reporter's seat.
uint32_t g_uiSeatChanges[PLAYER_SLOTS];

void StepOut(CPlayerPool* pPlayer, bool bKeepEntry)
{
	++g_uiSeatChanges[pPlayer->GetID()];
	pPlayer->SetVehicle(-1);
	if (!bKeepEntry)
		pPlayer->SetVehiclePassenger(0);
	pPlayer->SetVehicleSeat(255);
}

bool IsStore(SeatStep step)
{
	return step != SeatStep::Notice && step != SeatStep::Callback && step != SeatStep::Event;
}

bool NeedsVehicle(SeatStep step)
{
	return step != SeatStep::PlayerIn && step != SeatStep::PlayerOut && step != SeatStep::PlayerOutKeepEntry;
}

// Scripts and plug-ins run in these; the records are found again after them.
bool Raises(SeatStep step)
{
	return step == SeatStep::Callback || step == SeatStep::Event;
}

void RunStep(SeatStep step, const CSeatChange& c, CVehiclePool* pVehicle)
{
	CPlayerPool* pPlayer = c.pPlayer;
	switch (step) {
	case SeatStep::PlayerIn:
		++g_uiSeatChanges[pPlayer->GetID()];
		pPlayer->SetEnterVehicleTime(c.uiNow);
		pPlayer->SetVehicle(c.ucVehicle);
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
	case SeatStep::Notice: c.pKind->pfnNotice(pPlayer, pVehicle, c.bPassenger); break;
	case SeatStep::Callback: c.pKind->pfnCallback(pPlayer, pVehicle, c.bPassenger); break;
	case SeatStep::Event: RaiseVehicleEntryEvent(c.pKind->szEvent, pPlayer, pVehicle, c.bPassenger); break;
	}
}

// Runs the steps of the player's change from its next one on, while it is still the change in
// progress (a change asked for inside a callback or event may have run the rest of it). The
// vehicle is found again before each step; the steps that need one are skipped once it is gone.
void Continue(uint8_t ucID, uint32_t uiSerial)
{
	CSeatChange& c = g_InProgress[ucID];
	while (c.uiSerial == uiSerial && c.next < c.count) {
		SeatStep step = c.steps[c.next++];
		CVehiclePool* pVehicle = CVehiclePoolManager::Find(c.ucVehicle);
		if (NeedsVehicle(step) && !pVehicle)
			continue;
		RunStep(step, c, pVehicle);
		if (Raises(step) && c.uiSerial == uiSerial && CPlayerPoolManager::Find(ucID) != c.pPlayer)
			c.uiSerial = 0; // the player is gone: nothing more of its change
	}
	if (c.uiSerial == uiSerial)
		c.uiSerial = 0;
}

void Begin(const CSeatChange& change)
{
	uint8_t ucID = change.pPlayer->GetID();
	CSeatChange& c = g_InProgress[ucID];
	c = change;
	c.next = 0;
	if (++g_uiSerial == 0)
		++g_uiSerial;
	c.uiSerial = g_uiSerial;
	Continue(ucID, c.uiSerial);
}

// The rest of the player's change in progress, if it has one.
void Finish(CPlayerPool* pPlayer)
{
	CSeatChange& c = g_InProgress[pPlayer->GetID()];
	if (c.uiSerial == 0)
		return;
	if (c.pPlayer != pPlayer) {
		c.uiSerial = 0;
		return;
	}
	Continue(pPlayer->GetID(), c.uiSerial);
}

// The exit of a player who stays: a driver's is told to the remote consoles.
constexpr SeatStep DRIVER_EXITS[] = {SeatStep::PlayerOut, SeatStep::Used, SeatStep::DriverOut,
                                     SeatStep::Notice, SeatStep::Callback, SeatStep::Event};
constexpr SeatStep PASSENGER_EXITS[] = {SeatStep::PlayerOut, SeatStep::Callback, SeatStep::Event};
constexpr CSeatOrder EXITING{DRIVER_EXITS, PASSENGER_EXITS};

// Leaving the server: the vehicle is stamped for a passenger too, the entry kind stays, and the
// notice comes last. Game clients learn of it from the player's "ServerQuit".
constexpr SeatStep DRIVER_LEAVES[] = {SeatStep::PlayerOutKeepEntry, SeatStep::Used, SeatStep::DriverOut,
                                      SeatStep::Callback, SeatStep::Event, SeatStep::Notice};
constexpr SeatStep PASSENGER_LEAVES[] = {SeatStep::PlayerOutKeepEntry, SeatStep::Used, SeatStep::Callback,
                                         SeatStep::Event, SeatStep::Notice};
constexpr CSeatOrder LEAVING_THE_SERVER{DRIVER_LEAVES, PASSENGER_LEAVES};

// Takes the player out of the vehicle it is recorded in. Every store comes first, whatever the
// order, so the exit is raised once: a removal or a seat change inside it finds the player on foot.
SeatResult Unseat(CPlayerPool* pPlayer, uint32_t uiNow, const CSeatOrder& order, bool bClearWithoutVehicle)
{
	CPlayerRef ref(pPlayer);
	Finish(pPlayer);
	if (ref.Gone())
		return SeatResult::PlayerGone;
	CVehiclePool* pVehicle = CVehiclePoolManager::Find(static_cast<uint32_t>(pPlayer->GetVehicle()));
	if (!pVehicle) {
		if (bClearWithoutVehicle)
			StepOut(pPlayer, false);
		return SeatResult::NoVehicle;
	}
	std::span<const SeatStep> steps = pVehicle->GetDriver() == ref.ID() ? order.driver : order.passenger;
	CSeatChange change{.pKind = &LEAVING,
	                   .pPlayer = pPlayer,
	                   .ucVehicle = pVehicle->GetID(),
	                   .bPassenger = pPlayer->GetVehiclePassenger() != ENTRY_DRIVER,
	                   .uiNow = uiNow};
	for (SeatStep step : steps)
		if (IsStore(step))
			RunStep(step, change, pVehicle);
	change.SetSteps(steps, [](SeatStep step) { return !IsStore(step); });
	Begin(change);
	if (ref.Gone())
		return SeatResult::PlayerGone;
	return pPlayer->GetVehicle() == -1 ? SeatResult::Done : SeatResult::Refused;
}

} // namespace

SeatResult SeatPlayer(CPlayerPool* pPlayer, CVehicleRef& vehicle, uint8_t ucEntry, uint32_t uiNow,
                      const CSeatOrder& order)
{
	// Nobody sits down on the way out of the server or dead: no exit would ever follow.
	if (pPlayer->IsLeaving() || pPlayer->IsDead())
		return SeatResult::Refused;
	CPlayerRef ref(pPlayer);
	Finish(pPlayer);
	if (ref.Gone())
		return SeatResult::PlayerGone;
	if (!vehicle.Refind())
		return SeatResult::NoVehicle;
	bool bDriver = ucEntry == ENTRY_DRIVER;
	if (HoldsSeat(pPlayer, vehicle.Get(), bDriver))
		return SeatResult::Held;
	if (pPlayer->GetVehicle() != -1) {
		SeatResult left = LeaveSeat(pPlayer, uiNow);
		if (left == SeatResult::PlayerGone)
			return SeatResult::PlayerGone;
		if (!vehicle.Refind())
			return SeatResult::NoVehicle;
		// A callback or event of the exit seated the player itself: that stands.
		if (left == SeatResult::Refused)
			return SeatResult::Refused;
	}
	if (vehicle->IsLeaving() || (bDriver && DriverSeatHeldByOther(vehicle.Get(), ref.ID())))
		return SeatResult::Refused;
	CSeatChange change{.pKind = &ENTERING,
	                   .pPlayer = pPlayer,
	                   .ucVehicle = vehicle.ID(),
	                   .ucEntry = ucEntry,
	                   .bPassenger = !bDriver,
	                   .uiNow = uiNow};
	change.SetSteps(bDriver ? order.driver : order.passenger, [](SeatStep) { return true; });
	Begin(change);
	if (ref.Gone())
		return SeatResult::PlayerGone;
	if (!vehicle.Refind())
		return SeatResult::NoVehicle;
	return HoldsSeat(pPlayer, vehicle.Get(), bDriver) ? SeatResult::Done : SeatResult::Refused;
}

SeatResult LeaveSeat(CPlayerPool* pPlayer, uint32_t uiNow)
{
	return Unseat(pPlayer, uiNow, EXITING, true);
}

SeatResult LeaveSeatDying(CPlayerPool* pPlayer, uint32_t uiNow)
{
	pPlayer->SetDead(true);
	return pPlayer->GetVehicle() == -1 ? SeatResult::NoVehicle : LeaveSeat(pPlayer, uiNow);
}

void RemoveFromVehicle(CPlayerPool* pPlayer)
{
	if (pPlayer)
		Unseat(pPlayer, netkit::GetTime(), LEAVING_THE_SERVER, false);
}

bool EmptyVehicle(CVehiclePool* pVehicle)
{
	uint8_t ucID = pVehicle->GetID();
	uint32_t uiNow = netkit::GetTime();
	for (uint8_t ucPlayer = 0; ucPlayer < PLAYER_SLOTS; ++ucPlayer) {
		CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayer);
		if (!pPlayer)
			continue;
		const CSeatChange& c = g_InProgress[ucPlayer];
		if (c.uiSerial != 0 && c.ucVehicle == ucID)
			Finish(pPlayer);
		if (CVehiclePoolManager::Find(ucID) != pVehicle)
			return false;
	}
	for (uint8_t ucPlayer = 0; ucPlayer < PLAYER_SLOTS; ++ucPlayer) {
		CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayer);
		if (!pPlayer || pPlayer->GetVehicle() != ucID)
			continue;
		LeaveSeat(pPlayer, uiNow);
		if (CVehiclePoolManager::Find(ucID) != pVehicle)
			return false;
	}
	return true;
}

void RequestSeat(CPlayerPool* pPlayer, uint8_t ucVehicleID, uint8_t ucEntry, uint32_t uiNow, const CSeatOrder& order)
{
	CVehicleRef vehicle(CVehiclePoolManager::Find(ucVehicleID));
	// A driver's seat held by another connected player is never taken, nor the attempt relayed.
	if (vehicle.Get() && ucEntry == ENTRY_DRIVER && DriverSeatHeldByOther(vehicle.Get(), pPlayer->GetID()))
		return;
	// A missing or locked vehicle is no seat change: the attempt is relayed with the entry held.
	if (!vehicle.Get() || vehicle->GetLocked()) {
		CNetSends::EnterVehicle(pPlayer, ucVehicleID);
		return;
	}
	bool bWasSeated = pPlayer->GetVehicle() != -1;
	SeatResult result = SeatPlayer(pPlayer, vehicle, ucEntry, uiNow, order);
	if (result == SeatResult::Done || result == SeatResult::Held)
		CNetSends::EnterVehicle(pPlayer, ucVehicleID);
	// Refused, or undone by the callbacks and events: a seat taken meanwhile was told by its
	// put-in, a removed vehicle by its deletion; a seat left for this one and no other taken is
	// what the others still have to hear.
	else if (result != SeatResult::PlayerGone && bWasSeated && pPlayer->GetVehicle() == -1)
		CNetSends::ExitVehicle(pPlayer, 0);
}

void RequestExit(CPlayerPool* pPlayer, uint8_t ucX, uint32_t uiNow)
{
	SeatResult result = LeaveSeat(pPlayer, uiNow);
	// On foot: it left, or was on foot already. Seated again by a callback or event: the put-in
	// told the others so, and they keep it.
	if (result == SeatResult::Done || result == SeatResult::NoVehicle)
		CNetSends::ExitVehicle(pPlayer, ucX);
}

namespace {

// Put in as driver: the player first, the notice, the event and the callback, and only
// then the vehicle's stamp and driver slot.
constexpr SeatStep PUT_IN_AS_DRIVER[] = {SeatStep::PlayerIn, SeatStep::Notice, SeatStep::Event,
                                         SeatStep::Callback, SeatStep::Used, SeatStep::DriverIn};
constexpr CSeatOrder PUTTING_IN{PUT_IN_AS_DRIVER, {}};

} // namespace

bool PutInAsDriver(uint8_t ucPlayerID, uint8_t ucVehicleID)
{
	CPlayerPool* pPlayer = CPlayerPoolManager::Find(ucPlayerID);
	CVehicleRef vehicle(CVehiclePoolManager::Find(ucVehicleID));
	if (!pPlayer || !vehicle.Get() || DriverSeatHeldByOther(vehicle.Get(), ucPlayerID))
		return false;
	SeatResult result = SeatPlayer(pPlayer, vehicle, ENTRY_DRIVER, netkit::GetTime(), PUTTING_IN);
	return result == SeatResult::Done || result == SeatResult::Held;
}

bool HoldsSeat(const CPlayerPool* pPlayer, const CVehiclePool* pVehicle, bool bDriver)
{
	if (pPlayer->GetVehicle() != pVehicle->GetID())
		return false;
	if (!bDriver)
		return pPlayer->GetVehiclePassenger() != ENTRY_DRIVER;
	return pPlayer->GetVehiclePassenger() == ENTRY_DRIVER && pVehicle->GetDriver() == pPlayer->GetID();
}

bool DriverSeatHeldByOther(const CVehiclePool* pVehicle, uint8_t ucPlayerID)
{
	bool bHeld = false;
	CPlayerPoolManager::ForEach([&](const CPlayerPool* pOther) {
		bHeld = bHeld || (pOther->GetID() != ucPlayerID && pOther->GetVehicle() == pVehicle->GetID() &&
		                  pOther->GetVehiclePassenger() == ENTRY_DRIVER);
	});
	return bHeld;
}

namespace {

// A driver report for a free vehicle: the player and the vehicle are stored first, then the
// notice, the callback and the event.
constexpr SeatStep TAKE_FREE_VEHICLE[] = {SeatStep::PlayerIn, SeatStep::DriverIn, SeatStep::Used,
                                          SeatStep::Notice, SeatStep::Callback, SeatStep::Event};
constexpr CSeatOrder TAKING_A_FREE_VEHICLE{TAKE_FREE_VEHICLE, {}};

constexpr uint32_t ONFOOT_EXIT_DELAY = 4999; // ms after entering, longer than this means on foot again

} // namespace

CSeatWatch::CSeatWatch(CPlayerPool* pPlayer) : m_Player(pPlayer), m_uiMark(g_uiSeatChanges[pPlayer->GetID()]) {}

bool CSeatWatch::Holds() const
{
	return !m_Player.Gone() && g_uiSeatChanges[m_Player.ID()] == m_uiMark;
}

bool CSeatWatch::DriveReported(CVehicleRef& vehicle, uint32_t uiNow)
{
	CPlayerPool* pPlayer = m_Player.Refind();
	if (!pPlayer || !vehicle.Refind())
		return false;
	if (HoldsSeat(pPlayer, vehicle.Get(), true))
		return true;
	if (DriverSeatHeldByOther(vehicle.Get(), m_Player.ID()) ||
	    SeatPlayer(pPlayer, vehicle, ENTRY_DRIVER, uiNow, TAKING_A_FREE_VEHICLE) != SeatResult::Done)
		return false;
	m_uiMark = g_uiSeatChanges[m_Player.ID()];
	return true;
}

bool CSeatWatch::LeftOnFoot()
{
	CPlayerPool* pPlayer = m_Player.Refind();
	if (!pPlayer)
		return false;
	// Read after the report's events: an entry they stamped is never later than this, so the
	// difference cannot wrap.
	uint32_t uiNow = netkit::GetTime();
	int32_t iVehicle = pPlayer->GetVehicle();
	if (iVehicle == -1 || uiNow - pPlayer->GetEnterVehicleTime() <= ONFOOT_EXIT_DELAY ||
	    !CVehiclePoolManager::Find(static_cast<uint32_t>(iVehicle)))
		return true;
	SeatResult left = LeaveSeat(pPlayer, uiNow);
	if (left == SeatResult::PlayerGone || left == SeatResult::Refused)
		return false;
	m_uiMark = g_uiSeatChanges[m_Player.ID()];
	return true;
}
