// What the game client and the server agree on: the join words that identify a
// compatible client build, and the fixed records of the spawn messages.
#pragma once

#include <cstdint>

constexpr uint32_t JOIN_WORD_1 = 0x4753564Du;
constexpr uint32_t JOIN_WORD_2 = 0x00010004u;

// "ConnectionRejected" reasons.
constexpr uint8_t REJECT_JOIN_WORDS = 1;
constexpr uint8_t REJECT_NICK = 2;

// Vehicle entry kind of a driver.
constexpr uint8_t ENTRY_DRIVER = 18;

#pragma pack(push, 1)
// "VehicleSpawn" as it travels.
struct _VEHICLE_DATA {
	uint8_t ucVehicleID;
	uint8_t ucModel;
	float vecPos[3];
	float fRotation;
	int32_t iColour1;
	int32_t iColour2;
	float fHealth;
	float vecSpawnPos[3];
	float fSpawnRotation;
};
// "PickupSpawn" as it travels.
struct _PICKUP_DATA {
	uint8_t ucOwner;
	uint32_t uiPickupID;
	uint32_t uiModel;
	float vecPos[3];
	uint8_t ucSpawned;
};
#pragma pack(pop)
static_assert(sizeof(_VEHICLE_DATA) == 46);
static_assert(sizeof(_PICKUP_DATA) == 22);
