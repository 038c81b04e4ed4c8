// CVehicleRef: a vehicle named by id across a handler's callbacks and events. Vehicles are
// deleted at once and hold no reference, so after each event the handler goes on with the
// vehicle its id names then, and with none once it is gone.
#pragma once

#include <cstdint>

#include "PlayerRef.h"
#include "VehiclePool.h"

class CVehicleRef {
public:
	// A null vehicle makes an empty ref, and an empty ref stays empty.
	explicit CVehicleRef(CVehiclePool* pVehicle) : m_pVehicle(pVehicle), m_ucID(pVehicle ? pVehicle->GetID() : 0) {}

	// After a callback or event: the vehicle its id names now, kept as the one to go on
	// with; null once there is none.
	CVehiclePool* Refind()
	{
		if (m_pVehicle)
			m_pVehicle = CVehiclePoolManager::Find(m_ucID);
		return m_pVehicle;
	}
	CVehiclePool* Get() const { return m_pVehicle; }
	CVehiclePool* operator->() const { return m_pVehicle; }
	uint8_t ID() const { return m_ucID; }

private:
	CVehiclePool* m_pVehicle;
	uint8_t m_ucID;
};

// After a callback or event of a handler that holds a player and a vehicle: both found
// again; false once either is gone.
inline bool Refind(const CPlayerRef& player, CVehicleRef& vehicle)
{
	return player.Refind() && vehicle.Refind();
}
