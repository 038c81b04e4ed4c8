// The game messages a bot client speaks: encoders for the client calls and sync
// reports, decoders for what the server sends about the join, the world and sync.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <netkit/netkit.h>

#include "Protocol.h"
#include "SyncData.h"

namespace bot {

// One received message: an RPC by its name, a raw sync relay as "PlayerSync",
// "AimSync" or "VehicleSync", a connection event by its kit name.
struct Message {
	std::string name;
	std::vector<unsigned char> bytes;
	size_t bits = 0;
	uint64_t receivedUs = 0; // steady clock
};

// Server calls a bot listens for.
extern const char* const kServerRPCs[];
extern const size_t kServerRPCCount;

// ---- client calls
netkit::BitStream EncodeClientJoin(const std::string& nick, uint32_t word1 = JOIN_WORD_1,
                                   uint32_t word2 = JOIN_WORD_2);
// A nick announced with a length of its own (the bytes are the nick's).
netkit::BitStream EncodeClientJoin(const std::string& nick, uint8_t announced, uint32_t word1, uint32_t word2);
netkit::BitStream EncodeQuit();
netkit::BitStream EncodeClientJoinPatch(uint8_t version);
netkit::BitStream EncodeQuitA();
netkit::BitStream EncodePlayerSync(const _ONFOOT_SYNC_DATA& onFoot);
netkit::BitStream EncodeAimSync(const _ONFOOT_SYNC_DATA& onFoot, const _AIM_SYNC_DATA& aim);
netkit::BitStream EncodeVehicleSync(uint8_t vehicle, const _INCAR_SYNC_DATA& inCar);
netkit::BitStream EncodePassengerSync(uint8_t vehicle, uint32_t seat, float x, float y, float z);

// ---- server messages
struct ConnectionRejected {
	uint8_t reason;
};
struct InitGame {
	float playerPos[3], cameraPos[3], cameraLook[3], worldBounds[4];
	int32_t classes;
	uint8_t friendlyFire, showOnRadar, ownID, shops;
};
struct ServerJoin {
	uint8_t id;
	std::string nick;
};
struct ServerQuit {
	uint8_t id, reason;
};
struct Spawn {
	uint8_t id, team, skin;
	float pos[3], angle;
	uint32_t weapons[3], ammo[3];
};
struct Passenger {
	uint8_t id, vehicle;
	uint32_t seat;
};
struct PlayerSyncRelay {
	uint8_t id;
	_ONFOOT_SYNC_DATA onFoot;
};
struct AimSyncRelay {
	uint8_t id;
	_ONFOOT_SYNC_DATA onFoot;
	_AIM_SYNC_DATA aim;
};
struct VehicleSyncRelay {
	uint8_t id, vehicle;
	_INCAR_SYNC_DATA inCar;
};

// Each is empty when the message is another one or too short.
std::optional<ConnectionRejected> DecodeConnectionRejected(const Message& m);
std::optional<InitGame> DecodeInitGame(const Message& m);
std::optional<std::vector<unsigned char>> DecodeGameSettings(const Message& m); // the 21 raw bytes
std::optional<ServerJoin> DecodeServerJoin(const Message& m);
std::optional<ServerQuit> DecodeServerQuit(const Message& m);
std::optional<Spawn> DecodeSpawn(const Message& m);
std::optional<_VEHICLE_DATA> DecodeVehicleSpawn(const Message& m);
std::optional<_PICKUP_DATA> DecodePickupSpawn(const Message& m);
std::optional<Passenger> DecodePassenger(const Message& m);
std::optional<std::string> DecodeSet(const Message& m);  // the command text
std::optional<uint8_t> DecodeSetWeather(const Message& m);
std::optional<uint8_t> DecodeSetHour(const Message& m);
std::optional<uint8_t> DecodeSetMinute(const Message& m);
std::optional<PlayerSyncRelay> DecodePlayerSync(const Message& m);
std::optional<AimSyncRelay> DecodeAimSync(const Message& m);
std::optional<VehicleSyncRelay> DecodeVehicleSync(const Message& m);

// An on-foot record at a place, with full health.
_ONFOOT_SYNC_DATA OnFootAt(float x, float y, float z);

} // namespace bot
