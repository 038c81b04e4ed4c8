// CNetSends: the outbound game messages. Every send goes through one of three
// recipient helpers (one player, all players, all but one) and sends nothing while
// the game endpoint is down.
#pragma once

#include <cstdarg>
#include <cstdint>

#include <netkit/netkit.h>

#include "Protocol.h"
#include "SyncData.h"

class CPlayerPool;
class CVehiclePool;
class CPickupPool;

struct SendClass {
	netkit::PacketPriority priority;
	netkit::PacketReliability reliability;
	int channel;
};
constexpr SendClass SEND_RELIABLE{netkit::HIGH_PRIORITY, netkit::RELIABLE, 0};
constexpr SendClass SEND_ORDERED{netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0};
constexpr SendClass SEND_PICKUP{netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 1};
constexpr SendClass SEND_PICKUP_LOW{netkit::LOW_PRIORITY, netkit::RELIABLE_ORDERED, 1};


// Numbered text commands are at most this long.
constexpr unsigned MAX_COMMAND_TEXT = 255;

class CNetSends {
public:
	// The three recipient helpers.
	static void ToPlayer(const char* szRPC, const netkit::BitStream& bs, const netkit::PlayerID& target,
	                     const SendClass& sendClass = SEND_RELIABLE);
	static void ToAll(const char* szRPC, const netkit::BitStream& bs, const SendClass& sendClass = SEND_RELIABLE);
	static void ToAllBut(const char* szRPC, const netkit::BitStream& bs, const netkit::PlayerID& subject,
	                     const SendClass& sendClass = SEND_RELIABLE);

	// Numbered text commands ("Set"): the formatted text, cut to 255 bytes.
	static void CommandToAll(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
	static void CommandToPlayer(const CPlayerPool* pPlayer, const char* szFormat, ...)
		__attribute__((format(printf, 2, 3)));

	// Join and world.
	static void ConnectionRejected(const netkit::PlayerID& target, uint8_t ucReason);
	static void InitGame(uint8_t ucPlayerID);
	static void GameSettings(uint8_t ucPlayerID);
	static void GameSettingsForPlayer(uint8_t ucPlayerID, const void* pSettings);
	static void PlayerJoin(CPlayerPool* pPlayer);
	// "ServerJoin" of pPlayer to one address (the catch-up).
	static void PlayerJoinForAddress(CPlayerPool* pPlayer, const netkit::PlayerID& target);
	static void PlayerPart(uint8_t ucPlayerID, uint8_t ucReason);
	static void SpawnForWorld(CPlayerPool* pPlayer);
	static void SpawnForPlayer(uint8_t ucRecipient, uint8_t ucSubject);
	static void SpawnVehicleForPlayer(uint8_t ucPlayerID, uint8_t ucVehicleID);
	static void SpawnVehicleForAll(uint8_t ucVehicleID);
	static void CreateVehicleForPlayer(uint8_t ucPlayerID, const _VEHICLE_DATA& data);
	static void SpawnPickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID);
	static void SpawnPickupForPlayer(uint8_t ucPlayerID, uint32_t uiPickupID, uint8_t ucOwner);
	static void SpawnPickupForAll(uint32_t uiPickupID, uint8_t ucOwner);
	static void CreatePickupForPlayer(uint8_t ucPlayerID, const _PICKUP_DATA& data);
	static void SpawnPickup(CPickupPool* pPickup, uint8_t ucUnused);
	static void SpawnPickup(CPickupPool* pPickup, CPlayerPool* pPlayer);

	// Clock and weather, to all players; the caller stores the value.
	static void SetWeather(uint8_t ucWeather);
	static void SetHour(uint8_t ucHour);
	static void SetMinute(uint8_t ucMinute);
	// A raw numbered text command to all players.
	static void Set(const char* szText);

	// Numbered text commands of the join.
	static void SetVehicleDoorStatus(uint8_t ucVehicleID);
	static void SetVehicleDoorStatus(uint8_t ucPlayerID, uint8_t ucVehicleID);
	static void SetStuntBike(uint8_t ucPlayerID, bool bFlag);
	static void SetStuntBikeForAll(bool bFlag);
	static void SetShootInAir(uint8_t ucPlayerID, bool bFlag);
	static void SetShootInAirForAll(bool bFlag);
	static void SetVehicleAlarmForAll(uint8_t ucVehicleID);
	static void SetVehicleAlarm(uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag);
	static void SetVehicleLightsForAll(uint8_t ucVehicleID);
	static void SetVehicleLights(uint8_t ucPlayerID, uint8_t ucVehicleID, bool bFlag);

	// The sync relay: built once, handed to the range relay.
	static void PlayerSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& onFoot);
	static void AimSync(CPlayerPool* pPlayer, const _ONFOOT_SYNC_DATA& onFoot, const _AIM_SYNC_DATA& aim);
	static void VehicleSync(CPlayerPool* pPlayer, CVehiclePool* pVehicle, const _INCAR_SYNC_DATA& inCar);
	static void PassengerSync(CPlayerPool* pPlayer, CVehiclePool* pVehicle, uint32_t uiSeat);

	// What "VehicleSpawn" and "PickupSpawn" say of a record.
	static _VEHICLE_DATA VehicleData(const CVehiclePool* pVehicle);
	static _PICKUP_DATA PickupData(const CPickupPool* pPickup, uint8_t ucOwner);

private:
	static void SendSpawn(CPlayerPool* pSubject, const netkit::PlayerID& target, bool bAllBut);
	static void SendCommand(const netkit::PlayerID* pTarget, const char* szFormat, va_list args);
};
