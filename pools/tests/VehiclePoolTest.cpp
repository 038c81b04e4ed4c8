// Per-model vehicle counts and the random model draw, with a scripted random source.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "VehiclePool.h"
#include "WorldRandom.h"

namespace {

// Replays a list of raw draws, round and round.
std::vector<int> g_draws;
size_t g_next = 0;
int Scripted()
{
	int value = g_draws[g_next % g_draws.size()];
	++g_next;
	return value;
}
void Script(std::vector<int> draws)
{
	g_draws = std::move(draws);
	g_next = 0;
	WorldRandom::SetSource(&Scripted);
}

class VehiclePoolTest : public ::testing::Test {
protected:
	void SetUp() override { Clear(); }
	void TearDown() override
	{
		Clear();
		WorldRandom::SetSource(nullptr);
	}
	static void Clear()
	{
		CVehiclePoolManager::RemoveAll();
		for (int model = 0; model < 256; ++model)
			for (int i = 0; i < 255; ++i)
				CVehiclePoolManager::DecModelCount(static_cast<uint8_t>(model));
	}
};

TEST_F(VehiclePoolTest, NewVehicleStartValues)
{
	CVehiclePool* v = CVehiclePoolManager::New();
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(v->GetID(), 1);
	EXPECT_EQ(v->GetModel(), 0);
	EXPECT_FLOAT_EQ(v->GetHealth(), 1000.0f);
	EXPECT_EQ(v->GetDriver(), 255);
	EXPECT_FALSE(v->GetLocked());
	EXPECT_FALSE(v->GetRandomColour1());
	EXPECT_FALSE(v->GetSpawned());
}

TEST_F(VehiclePoolTest, SetModelKeepsCounts)
{
	CVehiclePool* v = CVehiclePoolManager::New();
	v->SetModel(150);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(150), 1);
	v->SetModel(150); // the same model counts again
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(150), 2);
	v->SetModel(160);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(150), 1);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(160), 1);
	EXPECT_TRUE(CVehiclePoolManager::Remove(v)); // removal leaves the counts
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(160), 1);
}

TEST_F(VehiclePoolTest, CountsIgnoreHighModelsAndSaturate)
{
	CVehiclePoolManager::IncModelCount(237);
	CVehiclePoolManager::IncModelCount(255);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(237), 0);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(255), 0);
	CVehiclePoolManager::DecModelCount(200);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(200), 0);
	for (int i = 0; i < 300; ++i)
		CVehiclePoolManager::IncModelCount(236);
	EXPECT_EQ(CVehiclePoolManager::GetModelCount(236), 255);
	// 236 and the models below 130 are outside the random range ModelCount looks at.
	CVehiclePoolManager::IncModelCount(129);
	EXPECT_EQ(CVehiclePoolManager::ModelCount(), 0);
	CVehiclePoolManager::IncModelCount(130);
	CVehiclePoolManager::IncModelCount(235);
	CVehiclePoolManager::IncModelCount(235);
	EXPECT_EQ(CVehiclePoolManager::ModelCount(), 2);
}

TEST_F(VehiclePoolTest, RandomModelOverEveryDraw)
{
	std::vector<int> draws;
	for (int i = 0; i < 106 * 3; ++i)
		draws.push_back(i * 1009); // every residue mod 106, mixed up
	Script(draws);
	CVehiclePool* v = CVehiclePoolManager::New();
	const std::set<int> excluded = {136, 142, 160, 165, 167, 171, 176, 181, 182, 183, 190,
	                                194, 195, 202, 203, 214, 217, 218, 223, 227, 231, 236};
	std::set<int> seen;
	for (size_t i = 0; i < draws.size(); ++i) {
		v->RandomModel();
		int model = v->GetModel();
		EXPECT_GE(model, 130);
		EXPECT_LE(model, 235);
		EXPECT_EQ(excluded.count(model), 0u) << model;
		seen.insert(model);
	}
	EXPECT_TRUE(seen.count(161)); // drawn 160
	EXPECT_TRUE(seen.count(232)); // drawn 231
	EXPECT_TRUE(seen.count(185)); // drawn 181-183
	EXPECT_EQ(seen.size(), 106u - excluded.size() + 1); // 236 is never drawn
	EXPECT_EQ(CVehiclePoolManager::ModelCount(), 0);    // the draw counts nothing
}

TEST_F(VehiclePoolTest, WithFiftyModelsOnlyCountedOnesAreDrawn)
{
	for (int model = 130; model < 180; ++model)
		CVehiclePoolManager::IncModelCount(static_cast<uint8_t>(model));
	ASSERT_EQ(CVehiclePoolManager::ModelCount(), 50);
	// Each call: one draw for the plain pick, then draws until a counted model:
	// raw 50 (180, uncounted) misses once, raw 3 (133) hits.
	Script({0, 50, 3, 10, 49});
	CVehiclePool* v = CVehiclePoolManager::New();
	v->RandomModel();
	EXPECT_EQ(v->GetModel(), 133);
	v->RandomModel();
	EXPECT_EQ(v->GetModel(), 179);
	for (int i = 0; i < 20; ++i) {
		v->RandomModel();
		EXPECT_NE(CVehiclePoolManager::GetModelCount(v->GetModel()), 0) << int(v->GetModel());
	}
}

} // namespace
