// The sync handlers: each report raises its change events (re-finding its records
// after each, and ending once they changed the reporter's seat), filters the fire key,
// stores the new state and hands the report to the range relay.
#include "Sync.h"

#include <cmath>

#include "Callbacks.h"
#include "ConfigLoader.h"
#include "Events.h"
#include "KeyBinds.h"
#include "NetRPC.h"
#include "NetSends.h"
#include "PlayerPool.h"
#include "PlayerRef.h"
#include "PlayerSendPackets.h"
#include "Protocol.h"
#include "Seats.h"
#include "SyncData.h"
#include "VehiclePool.h"
#include "VehicleRef.h"
#include "VehicleSendPackets.h"

namespace {

// The sync frame: whole bytes past a time-stamp prefix and the id byte. A record
// is read whole or not at all, and a message too short for its records is dropped.
class CSyncMessage {
public:
	explicit CSyncMessage(const Packet* pPacket)
		: m_Stream(pPacket->data, pPacket->data ? pPacket->bitSize / 8 : 0)
	{
		uint8_t ucID = 0;
		m_Stream.Read(ucID);
		if (ucID == netkit::ID_TIMESTAMP) {
			m_Stream.IgnoreBits(4 * 8);
			m_Stream.Read(ucID);
		}
	}

	template <class T>
	bool Read(T& value)
	{
		return m_Stream.ReadBytes(reinterpret_cast<unsigned char*>(&value), sizeof(value));
	}

private:
	netkit::BitStream m_Stream;
};

// A changed player value: the plug-in callback, then the script event; false once
// the player is gone or its seat changed.
template <class T, class Callback>
bool Change(const CSeatWatch& seat, CPlayerPool* pPlayer, T old, T value, Callback pfnCallback, const char* szEvent)
{
	if (value == old)
		return true;
	pfnCallback(pPlayer, old, value);
	RaisePlayerEvent(szEvent, pPlayer, old, value);
	return seat.Holds();
}

// A position read out of a packed record (its floats may sit at any address).
struct Position {
	float fX, fY, fZ;
};

Position PositionOf(const CEntity* pEntity)
{
	return {pEntity->GetX(), pEntity->GetY(), pEntity->GetZ()};
}

// NaN on either side counts as a change.
bool Moved(const CEntity* pEntity, const Position& to)
{
	return !(pEntity->GetX() == to.fX) || !(pEntity->GetY() == to.fY) || !(pEntity->GetZ() == to.fZ);
}

bool HealthEvents(const CSeatWatch& seat, CPlayerPool* pPlayer, uint8_t ucHealth)
{
	return Change<uint8_t>(seat, pPlayer, pPlayer->GetHealth(), ucHealth, &CCallbacks::PlayerHealthChange,
	                       "onPlayerHealthChange");
}

// Whether a report goes on after an event: a passenger's while the player is there, the others'
// while its seat holds too.
bool GoesOn(const CPlayerRef& ref)
{
	return !ref.Gone();
}

bool GoesOn(const CSeatWatch& seat)
{
	return seat.Holds();
}

// The movement events of a report; false once the player is gone (or, when the seat is watched,
// its seat changed).
template <class Watch>
bool MoveEvents(const Watch& watch, CPlayerPool* pPlayer, const Position& to)
{
	if (!Moved(pPlayer, to))
		return true;
	Position from = PositionOf(pPlayer);
	CCallbacks::PlayerMove(pPlayer, from.fX, from.fY, from.fZ, to.fX, to.fY, to.fZ);
	RaiseEvent("onPlayerMove", {pPlayer, from.fX, from.fY, from.fZ, to.fX, to.fY, to.fZ});
	return GoesOn(watch);
}

CPlayerPool* FindSyncSender(const Packet* pPacket)
{
	return FindSender(pPacket->playerIndex, pPacket->playerId);
}

// On-foot and aim reports differ only in the key events, the cash event and the relay.
void OnFootReport(Packet* pPacket, bool bAim)
{
	CSyncMessage in(pPacket);
	_ONFOOT_SYNC_DATA data;
	_AIM_SYNC_DATA aim;
	if (!in.Read(data) || (bAim && !in.Read(aim)))
		return;
	CPlayerPool* pPlayer = FindSyncSender(pPacket);
	if (!pPlayer)
		return;
	CSeatWatch seat(pPlayer);

	if (data.wKeys != pPlayer->GetKeys()) {
		if (bAim)
			CKeyBinds::AimKeySync(pPlayer, pPlayer->GetKeys(), data.wKeys);
		else
			CKeyBinds::PlayerKeySync(pPlayer, pPlayer->GetKeys(), data.wKeys);
		if (!seat.Holds())
			return;
	}
	if (!HealthEvents(seat, pPlayer, data.byteHealth))
		return;
	if (!Change<uint8_t>(seat, pPlayer, pPlayer->GetArmour(), data.byteArmour, &CCallbacks::PlayerArmourChange,
	                     "onPlayerArmourChange"))
		return;
	if (!Change<uint8_t>(seat, pPlayer, pPlayer->GetWeapon(), data.byteCurrentWeapon, &CCallbacks::PlayerWeaponChange,
	                     "onPlayerWeaponChange"))
		return;
	if (!bAim && !Change<int32_t>(seat, pPlayer, pPlayer->GetCash(), data.iCash, &CCallbacks::PlayerCashChange,
	                              "onPlayerCashChange"))
		return;
	if (!seat.LeftOnFoot())
		return;
	if (!MoveEvents(seat, pPlayer, {data.vecPos[0], data.vecPos[1], data.vecPos[2]}))
		return;

	// Weapon ids beyond the weapon-sync table count as disabled.
	if (pPlayer->GetWeaponSyncBlocked() || !CConfigLoader::GetWeaponEnabled(data.byteCurrentWeapon))
		data.wKeys &= static_cast<uint16_t>(~KEY_FIRE);

	pPlayer->SetKeys(data.wKeys);
	pPlayer->SetX(data.vecPos[0]);
	pPlayer->SetY(data.vecPos[1]);
	pPlayer->SetZ(data.vecPos[2]);
	pPlayer->SetRotation(data.fRotation);
	pPlayer->SetHealth(data.byteHealth);
	pPlayer->SetArmour(data.byteArmour);
	pPlayer->SetAction(data.byteAction);
	pPlayer->SetWeapon(data.byteCurrentWeapon);
	pPlayer->SetCash(data.iCash);
	_VECTOR vecSpeed;
	DecompressVector1(vecSpeed, data.vecMoveSpeed);
	pPlayer->SetMoveSpeedX(vecSpeed.X);
	pPlayer->SetMoveSpeedY(vecSpeed.Y);
	pPlayer->SetMoveSpeedZ(vecSpeed.Z);

	if (bAim)
		CNetSends::AimSync(pPlayer, data, aim);
	else
		CNetSends::PlayerSync(pPlayer, data);
	CPlayerSendPackets::FootSync(pPlayer, data);
}

} // namespace

// The vehicle's facing in degrees from its right axis; the axis's x is clamped so
// that arccos never yields NaN.
float RotationFromRoll(const _C_VECTOR1& roll)
{
	_VECTOR vecRoll;
	DecompressVector1(vecRoll, roll);
	double dX = std::fmin(1.0, std::fmax(-1.0, static_cast<double>(vecRoll.X)));
	double dAngle = std::acos(dX);
	if (vecRoll.Y < 0.0f)
		dAngle = 6.2831854820251465 - std::acos(dX);
	return 180.0f * static_cast<float>(dAngle) / 3.1415927f;
}

void PlayerSync(Packet* pPacket)
{
	OnFootReport(pPacket, false);
}

void AimSync(Packet* pPacket)
{
	OnFootReport(pPacket, true);
}

void VehicleSync(Packet* pPacket)
{
	CSyncMessage in(pPacket);
	uint8_t ucVehicleID;
	_INCAR_SYNC_DATA data;
	if (!in.Read(ucVehicleID) || !in.Read(data))
		return;
	CPlayerPool* pPlayer = FindSyncSender(pPacket);
	if (!pPlayer)
		return;
	CSeatWatch seat(pPlayer);
	uint8_t ucID = pPlayer->GetID();
	uint32_t uiNow = netkit::GetTime();

	if (data.wKeys != pPlayer->GetKeys()) {
		CKeyBinds::VehicleKeySync(pPlayer, pPlayer->GetKeys(), data.wKeys);
		if (!seat.Holds())
			return;
	}
	if (!HealthEvents(seat, pPlayer, data.bytePlayerHealth))
		return;
	if (!CConfigLoader::GetDrivebyEnabled() || pPlayer->GetWeaponSyncBlocked())
		data.wKeys &= static_cast<uint16_t>(~KEY_FIRE);
	pPlayer->SetKeys(data.wKeys);
	pPlayer->SetX(data.vecPos[0]);
	pPlayer->SetY(data.vecPos[1]);
	pPlayer->SetZ(data.vecPos[2]);
	pPlayer->SetHealth(data.bytePlayerHealth);

	CVehicleRef vehicle(CVehiclePoolManager::Find(ucVehicleID));
	if (!vehicle.Get() || !seat.DriveReported(vehicle, uiNow))
		return;
	auto goesOn = [&] { return seat.Holds() && vehicle.Refind(); };
	if (!(data.fCarHealth == vehicle->GetHealth())) {
		float fOld = vehicle->GetHealth();
		CCallbacks::VehicleHealthChange(vehicle.Get(), fOld, data.fCarHealth);
		if (!goesOn())
			return;
		RaiseEvent("onVehicleHealthChange", {vehicle.Get(), fOld, data.fCarHealth});
		if (!goesOn())
			return;
	}
	Position to{data.vecPos[0], data.vecPos[1], data.vecPos[2]};
	if (Moved(vehicle.Get(), to)) {
		Position from = PositionOf(vehicle.Get());
		CCallbacks::VehicleMove(vehicle.Get(), pPlayer, from.fX, from.fY, from.fZ, to.fX, to.fY, to.fZ);
		if (!goesOn())
			return;
		RaiseEvent("onVehicleMove", {pPlayer, vehicle.Get(), from.fX, from.fY, from.fZ, to.fX, to.fY, to.fZ});
		if (!goesOn())
			return;
	}
	CVehiclePool* pVehicle = vehicle.Get();
	pVehicle->SetX(data.vecPos[0]);
	pVehicle->SetY(data.vecPos[1]);
	pVehicle->SetZ(data.vecPos[2]);
	pVehicle->SetMoveSpeedX(data.vecMoveSpeed[0]);
	pVehicle->SetMoveSpeedY(data.vecMoveSpeed[1]);
	pVehicle->SetMoveSpeedZ(data.vecMoveSpeed[2]);
	pVehicle->SetHealth(data.fCarHealth);
	pPlayer->SetVehicleSeat(0);
	pVehicle->SetRotation(RotationFromRoll(data.cvecRoll));

	CNetSends::VehicleSync(pPlayer, pVehicle, data);
	CVehicleSendPackets::VehicleSync(ucID, ucVehicleID, data);
}

void PassengerSync(Packet* pPacket)
{
	CSyncMessage in(pPacket);
	uint8_t ucVehicleID;
	uint32_t uiSeat;
	float vecPos[3];
	if (!in.Read(ucVehicleID) || !in.Read(uiSeat) || !in.Read(vecPos))
		return;
	CPlayerPool* pPlayer = FindSyncSender(pPacket);
	if (!pPlayer)
		return;
	CPlayerRef ref(pPlayer);
	if (!MoveEvents(ref, pPlayer, {vecPos[0], vecPos[1], vecPos[2]}))
		return;
	pPlayer->SetX(vecPos[0]);
	pPlayer->SetY(vecPos[1]);
	pPlayer->SetZ(vecPos[2]);
	pPlayer->SetVehicleSeat(uiSeat);
	CNetSends::PassengerSync(pPlayer, CVehiclePoolManager::Find(ucVehicleID), uiSeat);
}
