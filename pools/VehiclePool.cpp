// The vehicle record, the random model draw and the vehicle table with its model counts.
#include "VehiclePool.h"

#include <chrono>
#include <thread>

#include "WorldRandom.h"

// Automatic vehicle ids start at 1, so slot 0 is filled only by New(0).
CPoolTable<CVehiclePool, VEHICLE_SLOTS, 1> CVehiclePoolManager::m_VehiclePool;
// Zero-initialised as a static; one count per model 0-236, indexed by model.
uint8_t CVehiclePoolManager::m_VehicleMCount[VEHICLE_MODEL_SLOTS];

namespace {

constexpr int kFirstRandomModel = 130;
constexpr int kRandomModels = 106; // 130-235

// The draw is 130 plus Next() modulo 106, so 130-235. For example, Next() = 1000 gives 1000 % 106
// = 46, which is model 176.
uint8_t DrawModel() { return static_cast<uint8_t>(kFirstRandomModel + WorldRandom::Next() % kRandomModels); }

// Drawn models the game cannot place get a neighbouring one instead.
uint8_t RemapModel(uint8_t ucModel)
{
	struct Remap {
		uint8_t ucFirst, ucLast, ucTo;
	};
	// A model inside a range becomes that range's target: 181, 182 or 183 becomes 185.
	static const Remap remaps[] = {
		{181, 183, 185}, {194, 195, 196}, {202, 203, 204}, {217, 218, 219},
	};
	// A listed model moves up by one, so the 176 drawn above becomes 177. The ranges are checked
	// first, and every result stays within 130-235.
	static const uint8_t nextModel[] = {136, 142, 160, 161, 165, 167, 171, 176, 190, 214, 223, 227, 231};
	for (const Remap& r : remaps)
		if (ucModel >= r.ucFirst && ucModel <= r.ucLast)
			return r.ucTo;
	for (uint8_t uc : nextModel)
		if (ucModel == uc)
			return static_cast<uint8_t>(ucModel + 1);
	return ucModel;
}

} // namespace

void CVehiclePool::SetModel(uint8_t ucModel)
{
	// Model 0 means none yet, so the first SetModel only adds. Setting the same model again skips
	// the decrement but still adds one, so that model's count rises by one.
	if (m_ucModel != 0 && m_ucModel != ucModel)
		CVehiclePoolManager::DecModelCount(m_ucModel);
	CVehiclePoolManager::IncModelCount(ucModel);
	m_ucModel = ucModel;
}

void CVehiclePool::RandomModel()
{
	uint8_t ucModel = RemapModel(DrawModel());
	// With 50 or more counted models, the remapped draw is thrown away and RandomSpawnedVehicle's
	// draw is used, which does not go through RemapModel.
	m_ucModel = CVehiclePoolManager::ModelCount() <= 49 ? ucModel : RandomSpawnedVehicle();
}

uint8_t CVehiclePool::RandomSpawnedVehicle()
{
	for (;;) {
		uint8_t ucModel = DrawModel();
		if (CVehiclePoolManager::GetModelCount(ucModel) != 0)
			return ucModel;
		// Reached from RandomModel only when at least 50 of the 106 models in range have a count,
		// so most draws hit.
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

void CVehiclePoolManager::IncModelCount(uint8_t ucModel)
{
	if (ucModel < VEHICLE_MODEL_SLOTS && m_VehicleMCount[ucModel] < 255)
		++m_VehicleMCount[ucModel];
}

void CVehiclePoolManager::DecModelCount(uint8_t ucModel)
{
	// A decrement at 0 is ignored, so a count never wraps round to 255.
	if (ucModel < VEHICLE_MODEL_SLOTS && m_VehicleMCount[ucModel] > 0)
		--m_VehicleMCount[ucModel];
}

uint8_t CVehiclePoolManager::GetModelCount(uint8_t ucModel)
{
	return ucModel < VEHICLE_MODEL_SLOTS ? m_VehicleMCount[ucModel] : 0;
}

uint8_t CVehiclePoolManager::ModelCount()
{
	uint8_t ucModels = 0;
	// Only the draw range 130-235 is scanned. Counts of models 0-129 and 236 are kept but never
	// add to this total, which is at most 106.
	for (int model = kFirstRandomModel; model < kFirstRandomModel + kRandomModels; ++model)
		if (m_VehicleMCount[model] != 0)
			++ucModels;
	return ucModels;
}
