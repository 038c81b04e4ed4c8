// The packed little-endian sync records that clients report and the server relays
// byte for byte; their layouts are the wire format, frozen by the asserts below.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// A direction as three signed shorts of 1/10000.
struct _C_VECTOR1 {
	int16_t X;
	int16_t Y;
	int16_t Z;
};

struct _VECTOR {
	float X;
	float Y;
	float Z;
};

struct _ONFOOT_SYNC_DATA {
	uint16_t wKeys;            // 0x200 = fire
	float vecPos[3];
	float fRotation;
	uint8_t byteHealth;
	uint8_t byteArmour;
	uint8_t byteAction;
	uint8_t byteUnused;
	uint8_t byteCurrentWeapon;
	int32_t iCash;
	_C_VECTOR1 vecMoveSpeed;
	uint8_t byteRest[10];      // the client's own, relayed unchanged
};

struct _AIM_SYNC_DATA {
	uint8_t byteData[28];      // the client's own, relayed unchanged
};

struct _INCAR_SYNC_DATA {
	uint16_t wKeys;            // 0x200 = vehicle fire
	_C_VECTOR1 cvecRoll;       // the vehicle's right axis
	uint8_t byteDirection[6];
	float vecPos[3];
	float vecMoveSpeed[3];
	float fCarHealth;
	uint8_t bytePlayerHealth;
	uint8_t byteRest[12];
};

#pragma pack(pop)

static_assert(sizeof(_C_VECTOR1) == 6);
static_assert(sizeof(_VECTOR) == 12);
static_assert(sizeof(_ONFOOT_SYNC_DATA) == 43);
static_assert(offsetof(_ONFOOT_SYNC_DATA, vecPos) == 2);
static_assert(offsetof(_ONFOOT_SYNC_DATA, fRotation) == 14);
static_assert(offsetof(_ONFOOT_SYNC_DATA, byteHealth) == 18);
static_assert(offsetof(_ONFOOT_SYNC_DATA, byteArmour) == 19);
static_assert(offsetof(_ONFOOT_SYNC_DATA, byteAction) == 20);
static_assert(offsetof(_ONFOOT_SYNC_DATA, byteCurrentWeapon) == 22);
static_assert(offsetof(_ONFOOT_SYNC_DATA, iCash) == 23);
static_assert(offsetof(_ONFOOT_SYNC_DATA, vecMoveSpeed) == 27);
static_assert(offsetof(_ONFOOT_SYNC_DATA, byteRest) == 33);
static_assert(sizeof(_AIM_SYNC_DATA) == 28);
static_assert(sizeof(_INCAR_SYNC_DATA) == 55);
static_assert(offsetof(_INCAR_SYNC_DATA, cvecRoll) == 2);
static_assert(offsetof(_INCAR_SYNC_DATA, byteDirection) == 8);
static_assert(offsetof(_INCAR_SYNC_DATA, vecPos) == 14);
static_assert(offsetof(_INCAR_SYNC_DATA, vecMoveSpeed) == 26);
static_assert(offsetof(_INCAR_SYNC_DATA, fCarHealth) == 38);
static_assert(offsetof(_INCAR_SYNC_DATA, bytePlayerHealth) == 42);
static_assert(offsetof(_INCAR_SYNC_DATA, byteRest) == 43);

constexpr uint16_t KEY_FIRE = 0x200;

// The byte order on the wire is the host's: this server runs on little-endian
// machines only.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

inline void DecompressVector1(_VECTOR& out, const _C_VECTOR1& in)
{
	out.X = static_cast<float>(static_cast<float>(in.X) / 10000.0);
	out.Y = static_cast<float>(static_cast<float>(in.Y) / 10000.0);
	out.Z = static_cast<float>(static_cast<float>(in.Z) / 10000.0);
}
