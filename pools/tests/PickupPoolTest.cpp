// Pickup records: their start values from the settings and the clock, the per-player
// tables, and a held pickup that outlives its slot.
#include <gtest/gtest.h>

#include "ConfigLoader.h"
#include <netkit/netkit.h>
#include "PickupPool.h"
#include "PlayerPool.h"

namespace {

// The tables are static, so records left by one test would shift the ids and counts that the next
// test expects.
class PickupPoolTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Clears the global pickup table and the per-player pickup tables before the players.
		CPickupPoolManager::RemoveAll();
		CClientPickupPoolManager::RemoveAll();
		CPlayerPoolManager::RemoveAll();
	}
	void TearDown() override
	{
		// Clears the tables again as SetUp does, then puts back the real clock and a respawn time
		// of 60000, so a later test inherits neither the manual time nor 15000.
		SetUp();
		netkit::UseRealTime();
		CConfigLoader::SetPickupRespawnTime(60000);
	}
};

TEST_F(PickupPoolTest, StartValuesComeFromSettingsAndClock)
{
	// A fixed clock makes the picked-up time comparable exactly: it is taken from the clock when
	// the pickup is built.
	netkit::SetManualTime(777000);
	CConfigLoader::SetPickupRespawnTime(15000);
	CPickupPool* p = CPickupPoolManager::New();
	ASSERT_NE(p, nullptr);
	// In an empty global table, the first automatic id is 1.
	EXPECT_EQ(p->GetID(), 1u);
	EXPECT_EQ(p->GetOwner(), PICKUP_OWNER_GLOBAL);
	EXPECT_EQ(p->GetRespawnTime(), 15000u);
	EXPECT_EQ(p->GetPickedUpTime(), 777000u);
	EXPECT_FALSE(p->GetSpawned());
	EXPECT_FALSE(p->GetOneTime());
	EXPECT_EQ(p->GetModel(), 0u);

	// The setting counts at construction only.
	CConfigLoader::SetPickupRespawnTime(5000);
	EXPECT_EQ(p->GetRespawnTime(), 15000u);
}

TEST_F(PickupPoolTest, PlayerPickupsNeedAConnectedPlayer)
{
	// The automatic form and the explicit id 3 are both refused while player 7 has no record.
	EXPECT_EQ(CClientPickupPoolManager::New(7), nullptr);
	EXPECT_EQ(CClientPickupPoolManager::New(7, 3), nullptr);
	CPlayerPoolManager::New(7);
	CPickupPool* p = CClientPickupPoolManager::New(7);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->GetOwner(), 7);
	EXPECT_EQ(p->GetID(), 1u);
	// Player 200 has no record either, so this also gets null.
	EXPECT_EQ(CClientPickupPoolManager::New(200), nullptr);
}

TEST_F(PickupPoolTest, EachPlayerNumbersFromOne)
{
	CPlayerPoolManager::New(2);
	CPlayerPoolManager::New(3);
	EXPECT_EQ(CClientPickupPoolManager::New(2)->GetID(), 1u);
	EXPECT_EQ(CClientPickupPoolManager::New(2)->GetID(), 2u);
	EXPECT_EQ(CClientPickupPoolManager::New(3)->GetID(), 1u);
	// Each player's table counts separately, and none of these pickups enters the global table.
	EXPECT_EQ(CClientPickupPoolManager::Count(2), 2u);
	EXPECT_EQ(CClientPickupPoolManager::Count(3), 1u);
	EXPECT_EQ(CPickupPoolManager::Count(), 0u);

	// The player leaves; the next one on the same id starts at 1 again.
	CClientPickupPoolManager::RemoveAll(2);
	// The cast selects the id overload of Remove over the text, address and pointer ones.
	CPlayerPoolManager::Remove(static_cast<uint8_t>(2));
	CPlayerPoolManager::New(2);
	// RemoveAll(2) emptied the table before the player left, so the new player 2 starts with none
	// and numbers from 1 again.
	EXPECT_EQ(CClientPickupPoolManager::Count(2), 0u);
	EXPECT_EQ(CClientPickupPoolManager::New(2)->GetID(), 1u);
	EXPECT_EQ(CClientPickupPoolManager::Count(3), 1u);
}

TEST_F(PickupPoolTest, PlayerTablesRefuseBadPlayersAndIds)
{
	CPlayerPoolManager::New(4);
	CPickupPool* p = CClientPickupPoolManager::New(4);
	EXPECT_EQ(CClientPickupPoolManager::Find(4, 1), p);
	EXPECT_EQ(CClientPickupPoolManager::Find(50, 1), nullptr);
	// Player 50 has no table, and id 500 is past what player 4's table holds, so both lookups are
	// null.
	EXPECT_EQ(CClientPickupPoolManager::Find(4, 500), nullptr);
	EXPECT_EQ(CClientPickupPoolManager::Count(50), 0u);
	EXPECT_FALSE(CClientPickupPoolManager::Remove(50, 1));
	// RemoveAll for a player with no table must return without failing.
	CClientPickupPoolManager::RemoveAll(50);

	// A pickup whose owner is no player's table is not removed through any table.
	p->SetOwner(PICKUP_OWNER_GLOBAL);
	// The owner field decides which table a pointer removal asks, so the same record is refused
	// while marked global and removed once its owner is 4 again.
	EXPECT_FALSE(CClientPickupPoolManager::Remove(p));
	p->SetOwner(4);
	EXPECT_TRUE(CClientPickupPoolManager::Remove(p));
	EXPECT_EQ(CClientPickupPoolManager::Count(4), 0u);
}

TEST_F(PickupPoolTest, HeldPickupOutlivesItsSlot)
{
	CPickupPool* p = CPickupPoolManager::New();
	p->SetModel(1240);
	// Adds the test's reference next to the table's, so Remove drops only the table's reference:
	// the pickup leaves slot 1 but keeps its model and a count of 1.
	p->Grab();
	EXPECT_TRUE(CPickupPoolManager::Remove(p));
	EXPECT_EQ(CPickupPoolManager::Find(1), nullptr);
	EXPECT_EQ(CPickupPoolManager::Count(), 0u);
	EXPECT_EQ(p->GetModel(), 1240u);
	EXPECT_EQ(p->GetRefCount(), 1);
	// Slot 1 no longer holds this pickup, so a second pointer removal fails. The test's own Drop
	// then deletes it and returns true.
	EXPECT_FALSE(CPickupPoolManager::Remove(p));
	EXPECT_TRUE(p->Drop());
}

} // namespace
