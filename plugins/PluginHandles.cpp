// Handles packed as kind (2 bits), table (6), id (9) and the low 47 bits of the record's serial.
// A lookup is one slot read and one compare, and it never reads memory at the handle's value.
#include "PluginHandles.h"

#include <cstdint>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "VehiclePool.h"

namespace {

static_assert(sizeof(void*) == sizeof(uint64_t), "handles are packed into 64 bits");

// Kind 0 is never used, so no handle is null or a small integer.
enum class Kind : uint64_t { Player = 1, Vehicle = 2, Pickup = 3 };

constexpr unsigned kSerialBits = 47;
constexpr unsigned kIDBits = 9;
constexpr unsigned kTableBits = 6;
constexpr uint64_t kSerialMask = (uint64_t{1} << kSerialBits) - 1;
constexpr uint64_t kIDMask = (uint64_t{1} << kIDBits) - 1;
static_assert(kSerialBits + kIDBits + kTableBits + 2 == 64);
static_assert(PLAYER_SLOTS <= kIDMask + 1 && VEHICLE_SLOTS <= kIDMask + 1 && PICKUP_SLOTS <= kIDMask + 1);
// Table 0 holds the players, the vehicles or the global pickups; table n the own pickups of
// player n - 1.
static_assert(PLAYER_SLOTS < (1u << kTableBits));

// 2^47 records would have to be made before a serial came round again.
void* Pack(Kind kind, uint64_t table, uint64_t id, uint64_t serial)
{
	uint64_t packed = static_cast<uint64_t>(kind) << 62 | table << (kSerialBits + kIDBits) |
	                  (id & kIDMask) << kSerialBits | (serial & kSerialMask);
	return reinterpret_cast<void*>(static_cast<uintptr_t>(packed));
}

uint64_t Bits(void* pHandle)
{
	return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pHandle));
}

uint32_t IDOf(void* pHandle)
{
	return static_cast<uint32_t>((Bits(pHandle) >> kSerialBits) & kIDMask);
}

uint32_t TableOf(void* pHandle)
{
	return static_cast<uint32_t>((Bits(pHandle) >> (kSerialBits + kIDBits)) & ((1u << kTableBits) - 1));
}

// The record found under the handle's id counts only when it packs to that very handle.
template <class TRecord>
TRecord* Named(TRecord* pRecord, void* pHandle)
{
	return pRecord && CPluginHandles::Of(pRecord) == pHandle ? pRecord : nullptr;
}

} // namespace

void* CPluginHandles::Of(const CPlayerPool* pPlayer)
{
	return pPlayer ? Pack(Kind::Player, 0, pPlayer->GetID(), pPlayer->GetSerial()) : nullptr;
}

void* CPluginHandles::Of(const CVehiclePool* pVehicle)
{
	return pVehicle ? Pack(Kind::Vehicle, 0, pVehicle->GetID(), pVehicle->GetSerial()) : nullptr;
}

void* CPluginHandles::Of(const CPickupPool* pPickup)
{
	if (!pPickup)
		return nullptr;
	uint64_t table = pPickup->GetOwner() == PICKUP_OWNER_GLOBAL ? 0 : uint64_t{pPickup->GetOwner()} + 1;
	return Pack(Kind::Pickup, table, pPickup->GetID(), pPickup->GetSerial());
}

CPlayerPool* CPluginHandles::Player(void* pHandle)
{
	return Named(CPlayerPoolManager::Find(IDOf(pHandle)), pHandle);
}

CVehiclePool* CPluginHandles::Vehicle(void* pHandle)
{
	return Named(CVehiclePoolManager::Find(IDOf(pHandle)), pHandle);
}

CPickupPool* CPluginHandles::Pickup(void* pHandle)
{
	uint32_t uiTable = TableOf(pHandle);
	CPickupPool* pPickup = uiTable == 0 ? CPickupPoolManager::Find(IDOf(pHandle))
	                                    : CClientPickupPoolManager::Find(uiTable - 1, IDOf(pHandle));
	return Named(pPickup, pHandle);
}
