// The world tick: one game minute every time rate x 125 ms, a random weather every
// weather rate ms, picked-up pickups back after their respawn time, and vehicles
// abandoned for 210 s back at their spawn points. Every interval is an unsigned
// 32-bit difference of network-clock readings, so the clock's wrap is harmless.
#include "GameProc.h"

#include <netkit/netkit.h>

#include "Callbacks.h"
#include "CarCols.h"
#include "ConfigLoader.h"
#include "GameSendPackets.h"
#include "NetSends.h"
#include "PickupPool.h"
#include "PlayerPool.h"
#include "Scripting.h"
#include "VehiclePool.h"
#include "World.h"
#include "WorldChanges.h"
#include "WorldRandom.h"

// The network clock reads 0 at process start; a constant keeps these clear of the
// order in which the two files are initialised.
uint32_t CGameProc::m_uiLastTimeSync = 0;
uint32_t CGameProc::m_uiLastWeatherSync = 0;

namespace {

constexpr uint32_t kMsPerRateUnit = 125;
constexpr uint8_t kWeathers = 5;

bool Due(uint32_t uiNow, uint32_t uiSince, uint32_t uiInterval)
{
	return uiNow - uiSince >= uiInterval;
}

} // namespace

void CGameProc::TimeAndWeatherSync()
{
	uint32_t uiNow = netkit::GetTime();
	uint8_t ucRate = CConfigLoader::GetTimeRate();
	if (ucRate != 0 && Due(uiNow, m_uiLastTimeSync, ucRate * kMsPerRateUnit)) {
		StepClock();
		m_uiLastTimeSync = uiNow;
	}
	uint32_t uiWeatherRate = CConfigLoader::GetWeatherRate();
	if (uiWeatherRate != 0 && Due(uiNow, m_uiLastWeatherSync, uiWeatherRate)) {
		ChangeWeather();
		m_uiLastWeatherSync = uiNow;
	}
}

void CGameProc::StepClock()
{
	uint8_t ucHour = CConfigLoader::GetHour();
	uint8_t ucMinute = CConfigLoader::GetMinute();
	// Values a script stored out of range roll over too, instead of counting on.
	if (ucMinute >= 59) {
		ucHour = ucHour >= 23 ? 0 : ucHour + 1;
		ucMinute = 0;
		CWorld::SetHour(ucHour);
		CGameSendPackets::SetTime(255, ucHour, 0);
	} else {
		++ucMinute;
	}
	CWorld::SetMinute(ucMinute);
	CWorld::RaiseTimeChange(ucHour, ucMinute);
}

void CGameProc::ChangeWeather()
{
	CWorld::ChangeWeatherTo(static_cast<uint8_t>(WorldRandom::Next() % kWeathers), 255);
}

namespace {

// The clock is read again after each respawn: its events may take or hide another pickup, and a
// stamp later than the time compared with would wrap and bring that one back at once.
void RespawnIfDue(CPickupPool* pPickup, uint32_t& uiNow)
{
	if (!pPickup->GetSpawned() && Due(uiNow, pPickup->GetPickedUpTime(), pPickup->GetRespawnTime())) {
		RespawnPickup(pPickup);
		uiNow = netkit::GetTime();
	}
}

// Visits ids upward until Count() records were seen, finding each one afresh, so
// that event handlers may add or remove records during the walk.
template <class FindFn, class VisitFn>
void Walk(uint32_t uiFirst, uint32_t uiSlots, uint32_t (*pfnCount)(), FindFn find, VisitFn visit)
{
	uint32_t uiSeen = 0;
	for (uint32_t uiID = uiFirst; uiID < uiSlots && uiSeen < pfnCount(); ++uiID) {
		if (auto* pRecord = find(uiID)) {
			++uiSeen;
			visit(pRecord);
		}
	}
}

uint32_t GlobalPickupCount()
{
	return CPickupPoolManager::Count();
}

uint32_t PlayerCount()
{
	return CPlayerPoolManager::Count();
}

uint32_t VehicleCount()
{
	return CVehiclePoolManager::Count();
}

} // namespace

void CGameProc::PickupRespawn()
{
	uint32_t uiNow = netkit::GetTime();
	Walk(0, PICKUP_SLOTS, &GlobalPickupCount, [](uint32_t uiID) { return CPickupPoolManager::Find(uiID); },
	     [&uiNow](CPickupPool* pPickup) { RespawnIfDue(pPickup, uiNow); });

	Walk(0, PLAYER_SLOTS, &PlayerCount, [](uint32_t uiID) { return CPlayerPoolManager::Find(uiID); },
	     [&uiNow](CPlayerPool* pPlayer) {
		     uint8_t ucPlayer = pPlayer->GetID();
		     uint32_t uiSeen = 0;
		     for (uint32_t uiID = 0; uiID < PICKUP_SLOTS && uiSeen < CClientPickupPoolManager::Count(ucPlayer);
		          ++uiID) {
			     if (CPickupPool* pPickup = CClientPickupPoolManager::Find(ucPlayer, uiID)) {
				     ++uiSeen;
				     RespawnIfDue(pPickup, uiNow);
			     }
		     }
	     });
}

void CGameProc::VehicleRespawn()
{
	uint32_t uiNow = netkit::GetTime();
	Walk(1, VEHICLE_SLOTS, &VehicleCount, [](uint32_t uiID) { return CVehiclePoolManager::Find(uiID); },
	     [uiNow](CVehiclePool* pVehicle) {
		     if (pVehicle->GetDriver() != 255 || !pVehicle->GetBeenUsed() ||
		         !Due(uiNow, pVehicle->GetLastUsedTime(), VEHICLE_RESPAWN_DELAY))
			     return;
		     uint8_t ucID = pVehicle->GetID();
		     if (pVehicle->GetRandomModel())
			     pVehicle->RandomModel();
		     pVehicle->SetX(pVehicle->GetSpawnX());
		     pVehicle->SetY(pVehicle->GetSpawnY());
		     pVehicle->SetZ(pVehicle->GetSpawnZ());
		     pVehicle->SetRotation(pVehicle->GetSpawnRotation());
		     pVehicle->SetBeenUsed(false);
		     pVehicle->SetLastUsedTime(0);
		     // A wreck abandoned at health 0 would otherwise come back destroyed for good.
		     pVehicle->SetHealth(VEHICLE_FULL_HEALTH);
		     CCarCols* pColours = CCarColManager::Find(pVehicle->GetModel());
		     if (pColours && (pVehicle->GetRandomColour1() || pVehicle->GetRandomColour2())) {
			     pColours->GenerateRandCol();
			     if (pVehicle->GetRandomColour1())
				     pVehicle->SetColour1(pColours->RandomColour1());
			     if (pVehicle->GetRandomColour2())
				     pVehicle->SetColour2(pColours->RandomColour2());
		     }
		     CNetSends::SpawnVehicleForAll(ucID);
		     RaiseVehicleRespawn(pVehicle);
	     });
}
