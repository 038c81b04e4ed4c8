// Console commands of family 93: one vehicle's place, lock, engine, health and
// respawn.
#include <netkit/netkit.h>

#include "NetSends.h"
#include "RecvPackets.h"
#include "VehiclePool.h"
#include "WorldChanges.h"

namespace {

CVehiclePool* ReadVehicle(CRconCommand& c)
{
	// Every handler reads the vehicle id first. The result is null when the pool finds no vehicle
	// with that id.
	return CVehiclePoolManager::Find(c.in.U8());
}

void SetPosition(CRconCommand& c)
{
	CVehiclePool* pVehicle = ReadVehicle(c);
	float fX, fY, fZ;
	// The vector is read even when the vehicle is missing, so every field is consumed before the
	// single check below.
	c.in.Vector(fX, fY, fZ);
	if (!pVehicle || !c.in.Finite())
		return;
	// The new place is stored before the send, so the notice to players carries it.
	pVehicle->SetX(fX);
	pVehicle->SetY(fY);
	pVehicle->SetZ(fZ);
	CNetSends::SetVehiclePosition(pVehicle->GetID());
}

void SetDoorStatus(CRconCommand& c)
{
	CVehiclePool* pVehicle = ReadVehicle(c);
	// A missing bit reads as false, which means unlocked.
	bool bLocked = c.in.Bit();
	if (!pVehicle)
		return;
	pVehicle->SetLocked(bLocked);
	CNetSends::SetVehicleDoorStatus(pVehicle->GetID());
}

void KillEngine(CRconCommand& c)
{
	// Nothing is stored here; the engine is only sent to players.
	if (CVehiclePool* pVehicle = ReadVehicle(c))
		CNetSends::KillVehicleEngine(pVehicle->GetID());
}

void SetHealth(CRconCommand& c)
{
	CVehiclePool* pVehicle = ReadVehicle(c);
	float fHealth = c.in.Float();
	if (!pVehicle || !c.in.Finite())
		return;
	pVehicle->SetHealth(fHealth);
	CNetSends::SetVehicleHealth(pVehicle->GetID());
}

// Back as new at the pose, for every player; the seats, the lock and the colours stay.
void Respawn(CVehiclePool* pVehicle, float fX, float fY, float fZ, float fRotation)
{
	// The vehicle is set at the pose and shown to every player before the respawn event is raised.
	RespawnVehicleAt(pVehicle, fX, fY, fZ, fRotation);
	CNetSends::SpawnVehicleForAll(pVehicle->GetID());
	RaiseVehicleRespawn(pVehicle);
}

void RespawnVehicle(CRconCommand& c)
{
	// This command carries no pose, so the vehicle's stored spawn pose is used.
	if (CVehiclePool* pVehicle = ReadVehicle(c))
		Respawn(pVehicle, pVehicle->GetSpawnX(), pVehicle->GetSpawnY(), pVehicle->GetSpawnZ(),
		        pVehicle->GetSpawnRotation());
}

void RespawnVehicleAt(CRconCommand& c)
{
	CVehiclePool* pVehicle = ReadVehicle(c);
	float fX, fY, fZ;
	c.in.Vector(fX, fY, fZ);
	float fRotation = c.in.Float();
	if (pVehicle && c.in.Finite())
		Respawn(pVehicle, fX, fY, fZ, fRotation);
}

// A model the game does not have leaves the vehicle alone.
void RespawnVehicleAs(CRconCommand& c)
{
	CVehiclePool* pVehicle = ReadVehicle(c);
	uint8_t ucModel = c.in.U8();
	float fX, fY, fZ;
	c.in.Vector(fX, fY, fZ);
	float fRotation = c.in.Float();
	// A bad model, a missing vehicle or a non-finite value rejects the command before SetModel, so
	// no part of it is applied.
	if (!pVehicle || ucModel >= VEHICLE_MODEL_SLOTS || !c.in.Finite())
		return;
	pVehicle->SetModel(ucModel);
	Respawn(pVehicle, fX, fY, fZ, fRotation);
}

// Sub-id 4 has no row, so ParseRconCommand ignores it.
const RconHandlerRow kRows[] = {
	{0, SetPosition},
	{1, SetDoorStatus},
	{2, KillEngine},
	{3, SetHealth},
	{5, RespawnVehicle},
	{6, RespawnVehicleAt},
	{7, RespawnVehicleAs},
};

} // namespace

void CVehicleRecvPackets::Parse(const netkit::Packet* pPacket)
{
	ParseRconCommand(pPacket, kRows, std::size(kRows));
}
