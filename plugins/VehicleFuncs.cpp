// Server function table, slots 109-139: vehicles.
#include "PlayerPool.h"
#include "ServerFuncsKit.h"
#include "VehiclePool.h"
#include "WorldChanges.h"

namespace {

// Back to the respawn place as new. The driver, every player's vehicle, the model and the
// colours stay as they are; nothing is raised.
void Respawn(CVehiclePool* pVehicle)
{
	// The spawn fields are read at call time, so a spawn point stored earlier by
	// SetVehicleSpawnPos or SetVehicleRespawnData is where the vehicle goes. This helper only
	// changes the record; each caller chooses who is sent the spawn.
	RespawnVehicleAt(pVehicle, pVehicle->GetSpawnX(), pVehicle->GetSpawnY(), pVehicle->GetSpawnZ(),
	                 pVehicle->GetSpawnRotation());
}

} // namespace

// The id is looked up in the vehicle pool, and the record is turned into the opaque handle that
// plug-ins pass back to the other vehicle slots.
void* CServerFuncs::FindVehicle(uint8_t ucID)
{
	return CPluginHandles::Of(CVehiclePoolManager::Find(ucID));
}

// The count is written through the caller's pointer with Put rather than returned, the same
// out-pointer form the getters below use.
void CServerFuncs::GetVehicleCount(uint8_t* pCount)
{
	Put(pCount, CVehiclePoolManager::Count());
}

// Each line defines a slot that takes a vehicle handle and an out pointer of the given type, and
// fills it from the named accessor. The keeper test expects a handle whose vehicle has gone to
// leave the out value as it was.
RECORD_GETTER(Vehicle, GetVehicleID, uint8_t, GetID())
RECORD_GETTER(Vehicle, IsVehicleSpawned, uint8_t, GetSpawned())
RECORD_GETTER(Vehicle, GetVehicleModel, uint8_t, GetModel())
RECORD_GETTER(Vehicle, GetVehicleAngle, float, GetRotation())
RECORD_GETTER(Vehicle, GetVehicleSpawnAngle, float, GetSpawnRotation())
RECORD_GETTER(Vehicle, GetVehicleHealth, float, GetHealth())
RECORD_GETTER(Vehicle, GetVehicleColour1, uint8_t, GetColour1())
RECORD_GETTER(Vehicle, GetVehicleColour2, uint8_t, GetColour2())
RECORD_GETTER(Vehicle, HasVehicleBeenUsed, uint8_t, GetBeenUsed())
RECORD_GETTER(Vehicle, GetVehicleLastUsed, uint32_t, GetLastUsedTime())
RECORD_GETTER(Vehicle, GetVehicleLocked, uint8_t, GetLocked())
RECORD_GETTER(Vehicle, GetVehicleLights, uint8_t, GetLights())
RECORD_GETTER(Vehicle, GetVehicleAlarm, uint8_t, GetAlarm())
RECORD_VECTOR_GETTER(Vehicle, GetVehiclePos, GetX, GetY, GetZ)
RECORD_VECTOR_GETTER(Vehicle, GetVehicleSpawnPos, GetSpawnX, GetSpawnY, GetSpawnZ)
RECORD_VECTOR_GETTER(Vehicle, GetVehicleVelocity, GetMoveSpeedX, GetMoveSpeedY, GetMoveSpeedZ)

// Each sender reads the stored value back from the record.
RECORD_STORE_SEND(Vehicle, SetVehicleAngle, float, SetRotation(v), CNetSends::SetVehicleAngle)
RECORD_STORE_SEND(Vehicle, SetVehicleHealth, float, SetHealth(v), CNetSends::SetVehicleHealth)
RECORD_STORE_SEND(Vehicle, SetVehicleLocked, uint8_t, SetLocked(v != 0), CNetSends::SetVehicleDoorStatus)
RECORD_STORE_SEND(Vehicle, SetVehicleLights, uint8_t, SetLights(v != 0), CNetSends::SetVehicleLightsForAll)
RECORD_STORE_SEND(Vehicle, SetVehicleAlarm, uint8_t, SetAlarm(v != 0), CNetSends::SetVehicleAlarmForAll)
RECORD_STORE(Vehicle, SetVehicleSpawnAngle, float, SetSpawnRotation(v))

void CServerFuncs::SetVehiclePos(void* pHandle, float fX, float fY, float fZ)
{
	// All three coordinates go into the record before the send. The send is given only the id, so
	// it has nothing else to build the new position from.
	if (CVehiclePool* pVehicle = CPluginHandles::Vehicle(pHandle)) {
		pVehicle->SetX(fX);
		pVehicle->SetY(fY);
		pVehicle->SetZ(fZ);
		CNetSends::SetVehiclePosition(pVehicle->GetID());
	}
}

// Both handles must resolve, or nothing is stored or sent. Unlike SetVehiclePos, the update goes
// out through SetVehiclePosition2 with the player's id as well.
void CServerFuncs::SetVehicleLocalPos(void* pHandle, void* pPlayerHandle, float fX, float fY, float fZ)
{
	CVehiclePool* pVehicle = CPluginHandles::Vehicle(pHandle);
	CPlayerPool* pPlayer = CPluginHandles::Player(pPlayerHandle);
	if (!pVehicle || !pPlayer)
		return;
	pVehicle->SetX(fX);
	pVehicle->SetY(fY);
	pVehicle->SetZ(fZ);
	CNetSends::SetVehiclePosition2(pPlayer->GetID(), pVehicle->GetID());
}

// The clients are sent the current position again, which moves nothing.
void CServerFuncs::SetVehicleSpawnPos(void* pHandle, float fX, float fY, float fZ)
{
	// The new spawn point is only stored here. It is used at the next RespawnVehicle or
	// RespawnVehicleForPlayer, through Respawn.
	if (CVehiclePool* pVehicle = CPluginHandles::Vehicle(pHandle)) {
		pVehicle->SetSpawnX(fX);
		pVehicle->SetSpawnY(fY);
		pVehicle->SetSpawnZ(fZ);
		CNetSends::SetVehiclePosition(pVehicle->GetID());
	}
}

void CServerFuncs::RespawnVehicle(void* pHandle)
{
	// The record is reset before the spawn is sent, so the clients get the vehicle at its spawn
	// place.
	if (CVehiclePool* pVehicle = CPluginHandles::Vehicle(pHandle)) {
		Respawn(pVehicle);
		CNetSends::SpawnVehicleForAll(pVehicle->GetID());
	}
}

void CServerFuncs::RespawnVehicleForPlayer(void* pHandle, void* pPlayerHandle)
{
	CVehiclePool* pVehicle = CPluginHandles::Vehicle(pHandle);
	CPlayerPool* pPlayer = CPluginHandles::Player(pPlayerHandle);
	// The respawn still resets the one shared record, so for the server the vehicle moves for
	// everyone; only the spawn packet is limited to this player.
	if (!pVehicle || !pPlayer)
		return;
	Respawn(pVehicle);
	CNetSends::SpawnVehicleForPlayer(pPlayer->GetID(), pVehicle->GetID());
}

// A model the game does not have is refused whole. Nothing is sent; the random-model and
// random-colour flags stay.
void CServerFuncs::SetVehicleRespawnData(void* pHandle, uint8_t ucModel, float fX, float fY, float fZ, float fAngle,
                                         uint8_t ucColour1, uint8_t ucColour2)
{
	CVehiclePool* pVehicle = CPluginHandles::Vehicle(pHandle);
	// The model is checked before any setter runs. A refused call therefore changes none of the
	// seven fields, including the spawn position, and an accepted one takes effect at the next
	// Respawn.
	if (!pVehicle || ucModel >= VEHICLE_MODEL_SLOTS)
		return;
	pVehicle->SetSpawnX(fX);
	pVehicle->SetSpawnY(fY);
	pVehicle->SetSpawnZ(fZ);
	pVehicle->SetSpawnRotation(fAngle);
	pVehicle->SetModel(ucModel);
	pVehicle->SetColour1(ucColour1);
	pVehicle->SetColour2(ucColour2);
}

void* CServerFuncs::GetVehicleDriver(void* pHandle)
{
	CVehiclePool* pVehicle = CPluginHandles::Vehicle(pHandle);
	// 255 in the driver field gives null without a lookup. Any other driver id is looked up in the
	// player pool and wrapped.
	if (!pVehicle || pVehicle->GetDriver() == 255)
		return nullptr;
	return CPluginHandles::Of(CPlayerPoolManager::Find(pVehicle->GetDriver()));
}
