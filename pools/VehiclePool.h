// CVehiclePool, one vehicle, and CVehiclePoolManager, the table of 180 vehicle slots
// (automatic ids 1-179) with the per-model counts that feed random models.
#pragma once

#include <cstdint>
#include <utility>

#include "Entity.h"
#include "PoolTable.h"

constexpr uint32_t VEHICLE_SLOTS = 180;
constexpr uint32_t VEHICLE_MODEL_SLOTS = 237; // counted models 0-236
// Health of a vehicle brought back to its spawn point.
constexpr float VEHICLE_FULL_HEALTH = 1000.0f;

class CVehiclePool : public CEntity {
public:
	explicit CVehiclePool(uint8_t ucID) : m_ucID(ucID) {}

	uint8_t GetID() const { return m_ucID; }

	// A removal starts here: false when it has already begun. A vehicle on its way out takes
	// no one in.
	bool BeginRemoval() { return !std::exchange(m_bLeaving, true); }
	bool IsLeaving() const { return m_bLeaving; }

	uint8_t GetModel() const { return m_ucModel; }
	// Also keeps the per-model counts: the old model loses one when it differs, the
	// new one always gains one.
	void SetModel(uint8_t ucModel);
	float GetHealth() const { return m_fHealth; }
	void SetHealth(float f) { m_fHealth = f; }
	uint8_t GetColour1() const { return m_ucColour1; }
	void SetColour1(uint8_t uc) { m_ucColour1 = uc; }
	uint8_t GetColour2() const { return m_ucColour2; }
	void SetColour2(uint8_t uc) { m_ucColour2 = uc; }
	uint8_t GetDriver() const { return m_ucDriver; }
	void SetDriver(uint8_t uc) { m_ucDriver = uc; }
	float GetSpawnX() const { return m_fSpawnX; }
	void SetSpawnX(float f) { m_fSpawnX = f; }
	float GetSpawnY() const { return m_fSpawnY; }
	void SetSpawnY(float f) { m_fSpawnY = f; }
	float GetSpawnZ() const { return m_fSpawnZ; }
	void SetSpawnZ(float f) { m_fSpawnZ = f; }
	float GetSpawnRotation() const { return m_fSpawnRotation; }
	void SetSpawnRotation(float f) { m_fSpawnRotation = f; }
	bool GetLocked() const { return m_bLocked; }
	void SetLocked(bool b) { m_bLocked = b; }
	bool GetRandomModel() const { return m_bRandomModel; }
	void SetRandomModel(bool b) { m_bRandomModel = b; }
	bool GetRandomColour1() const { return m_bRandomColour1; }
	void SetRandomColour1(bool b) { m_bRandomColour1 = b; }
	bool GetRandomColour2() const { return m_bRandomColour2; }
	void SetRandomColour2(bool b) { m_bRandomColour2 = b; }
	bool GetBeenUsed() const { return m_bBeenUsed; }
	void SetBeenUsed(bool b) { m_bBeenUsed = b; }
	uint32_t GetLastUsedTime() const { return m_uiLastUsedTime; }
	void SetLastUsedTime(uint32_t ui) { m_uiLastUsedTime = ui; }
	bool GetLights() const { return m_bLights; }
	void SetLights(bool b) { m_bLights = b; }
	bool GetAlarm() const { return m_bAlarm; }
	void SetAlarm(bool b) { m_bAlarm = b; }

	// Gives the vehicle a random model of 130-235, leaving the per-model counts as
	// they are; once 50 or more models are counted, only a counted one.
	void RandomModel();
	// A model of 130-235 that at least one vehicle has; sleeps 5 ms after each miss.
	static uint8_t RandomSpawnedVehicle();

private:
	uint8_t m_ucID;
	uint8_t m_ucModel = 0;
	float m_fHealth = 1000.0f;
	uint8_t m_ucColour1 = 0;
	uint8_t m_ucColour2 = 0;
	uint8_t m_ucDriver = 255;
	float m_fSpawnX = 0.0f;
	float m_fSpawnY = 0.0f;
	float m_fSpawnZ = 0.0f;
	float m_fSpawnRotation = 0.0f;
	bool m_bLocked = false;
	bool m_bRandomModel = false;
	bool m_bRandomColour1 = false;
	bool m_bRandomColour2 = false;
	bool m_bBeenUsed = false;
	uint32_t m_uiLastUsedTime = 0;
	bool m_bLights = false;
	bool m_bAlarm = false;
	bool m_bLeaving = false;
};

class CVehiclePoolManager {
public:
	// A vehicle under the next free automatic id (1-179); null when none is free.
	static CVehiclePool* New() { return m_VehiclePool.NewAuto(); }
	// Null for an id above 179 or an occupied slot.
	static CVehiclePool* New(uint8_t ucID) { return m_VehiclePool.New(ucID); }
	static CVehiclePool* Find(uint32_t uiID) { return m_VehiclePool.Find(uiID); }
	static bool Remove(CVehiclePool* pVehicle) { return m_VehiclePool.Remove(pVehicle); }
	static bool Remove(uint8_t ucID) { return m_VehiclePool.Remove(ucID); }
	static void RemoveAll() { m_VehiclePool.RemoveAll(); }
	static uint8_t Count() { return static_cast<uint8_t>(m_VehiclePool.Count()); }
	// The id the next New() hands out; 180 when the table is full.
	static uint8_t LastFreeID() { return static_cast<uint8_t>(m_VehiclePool.LastFreeID()); }

	template <class Fn>
	static void ForEach(Fn fn)
	{
		m_VehiclePool.ForEach(fn);
	}

	// Models above 236 are not counted; counts stay within 0-255.
	static void IncModelCount(uint8_t ucModel);
	static void DecModelCount(uint8_t ucModel);
	static uint8_t GetModelCount(uint8_t ucModel);
	// How many models of 130-235 have a count above 0.
	static uint8_t ModelCount();

private:
	static CPoolTable<CVehiclePool, VEHICLE_SLOTS, 1> m_VehiclePool;
	static uint8_t m_VehicleMCount[VEHICLE_MODEL_SLOTS];
};
