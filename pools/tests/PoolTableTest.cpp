// The free-id hint and the slot rules, the same for every table with automatic ids.
#include <gtest/gtest.h>

#include <vector>

#include "PickupPool.h"
#include "PlayerPool.h"
#include "SpawnPool.h"
#include "VehiclePool.h"

namespace {

// One adapter per table, so that one set of cases runs over all of them.
struct VehicleTable {
	static constexpr uint32_t kFirst = 1, kSlots = VEHICLE_SLOTS;
	static void Setup() {}
	static uint32_t NewID() { auto* p = CVehiclePoolManager::New(); return p ? p->GetID() : UINT32_MAX; }
	static bool NewAt(uint32_t id) { return CVehiclePoolManager::New(static_cast<uint8_t>(id)) != nullptr; }
	static void* Find(uint32_t id) { return CVehiclePoolManager::Find(id); }
	static bool Remove(uint32_t id) { return CVehiclePoolManager::Remove(static_cast<uint8_t>(id)); }
	static bool RemoveRecord(void* p) { return CVehiclePoolManager::Remove(static_cast<CVehiclePool*>(p)); }
	static void RemoveAll() { CVehiclePoolManager::RemoveAll(); }
	static uint32_t Count() { return CVehiclePoolManager::Count(); }
	static uint32_t Hint() { return CVehiclePoolManager::LastFreeID(); }
};

struct PickupTable {
	static constexpr uint32_t kFirst = 1, kSlots = PICKUP_SLOTS;
	static void Setup() {}
	static uint32_t NewID() { auto* p = CPickupPoolManager::New(); return p ? p->GetID() : UINT32_MAX; }
	static bool NewAt(uint32_t id) { return CPickupPoolManager::New(id) != nullptr; }
	static void* Find(uint32_t id) { return CPickupPoolManager::Find(id); }
	static bool Remove(uint32_t id) { return CPickupPoolManager::Remove(id); }
	static bool RemoveRecord(void* p) { return CPickupPoolManager::Remove(static_cast<CPickupPool*>(p)); }
	static void RemoveAll() { CPickupPoolManager::RemoveAll(); }
	static uint32_t Count() { return CPickupPoolManager::Count(); }
	static uint32_t Hint() { return CPickupPoolManager::LastFreeID(); }
};

// Player 7's own pickups; player 7 must be connected.
struct ClientPickupTable {
	static constexpr uint32_t kFirst = 1, kSlots = PICKUP_SLOTS;
	static constexpr uint8_t kPlayer = 7;
	static void Setup() { CPlayerPoolManager::New(kPlayer); }
	static uint32_t NewID() { auto* p = CClientPickupPoolManager::New(kPlayer); return p ? p->GetID() : UINT32_MAX; }
	static bool NewAt(uint32_t id) { return CClientPickupPoolManager::New(kPlayer, id) != nullptr; }
	static void* Find(uint32_t id) { return CClientPickupPoolManager::Find(kPlayer, id); }
	static bool Remove(uint32_t id) { return CClientPickupPoolManager::Remove(kPlayer, id); }
	static bool RemoveRecord(void* p) { return CClientPickupPoolManager::Remove(static_cast<CPickupPool*>(p)); }
	static void RemoveAll() { CClientPickupPoolManager::RemoveAll(kPlayer); }
	static uint32_t Count() { return CClientPickupPoolManager::Count(kPlayer); }
	static uint32_t Hint() { return CClientPickupPoolManager::LastFreeID(kPlayer); }
};

struct SpawnTable {
	static constexpr uint32_t kFirst = 0, kSlots = SPAWN_CLASS_SLOTS;
	static void Setup() {}
	static uint32_t NewID() { auto* p = CSpawnPoolManager::New(); return p ? p->GetID() : UINT32_MAX; }
	static bool NewAt(uint32_t id) { return CSpawnPoolManager::New(static_cast<uint8_t>(id)) != nullptr; }
	static void* Find(uint32_t id) { return CSpawnPoolManager::Find(id); }
	static bool Remove(uint32_t id) { return CSpawnPoolManager::Remove(static_cast<uint8_t>(id)); }
	static bool RemoveRecord(void* p) { return CSpawnPoolManager::Remove(static_cast<CSpawnPool*>(p)); }
	static void RemoveAll() { CSpawnPoolManager::RemoveAll(); }
	static uint32_t Count() { return CSpawnPoolManager::Count(); }
	static uint32_t Hint() { return CSpawnPoolManager::LastFreeID(); }
};

template <class T>
class AutoIdTable : public ::testing::Test {
protected:
	void SetUp() override
	{
		T::RemoveAll();
		T::Setup();
	}
	void TearDown() override
	{
		T::RemoveAll();
		CPlayerPoolManager::RemoveAll();
	}
};

using Tables = ::testing::Types<VehicleTable, PickupTable, ClientPickupTable, SpawnTable>;
TYPED_TEST_SUITE(AutoIdTable, Tables);

TYPED_TEST(AutoIdTable, HintFollowsNewAndRemove)
{
	using T = TypeParam;
	const uint32_t f = T::kFirst;
	EXPECT_EQ(T::Hint(), f);
	EXPECT_EQ(T::NewID(), f);
	EXPECT_EQ(T::NewID(), f + 1);
	EXPECT_EQ(T::NewID(), f + 2);
	EXPECT_EQ(T::Hint(), f + 3);

	// A removed id is handed out again first, then the hint jumps past the taken ones.
	EXPECT_TRUE(T::Remove(f + 1));
	EXPECT_EQ(T::Hint(), f + 1);
	EXPECT_EQ(T::Count(), 2u);
	EXPECT_EQ(T::NewID(), f + 1);
	EXPECT_EQ(T::Hint(), f + 3);

	// Removing above the hint does not raise it.
	EXPECT_TRUE(T::Remove(f + 2));
	EXPECT_EQ(T::Hint(), f + 2);
	EXPECT_TRUE(T::Remove(f));
	EXPECT_EQ(T::Hint(), f);
	EXPECT_FALSE(T::Remove(f));
}

TYPED_TEST(AutoIdTable, NewAtMovesTheHintOnlyWhenItTakesTheHint)
{
	using T = TypeParam;
	const uint32_t f = T::kFirst;
	EXPECT_TRUE(T::NewAt(f + 5));
	EXPECT_EQ(T::Hint(), f);
	EXPECT_TRUE(T::NewAt(f + 1));
	EXPECT_EQ(T::Hint(), f);
	EXPECT_TRUE(T::NewAt(f));
	EXPECT_EQ(T::Hint(), f + 2);
	EXPECT_EQ(T::NewID(), f + 2);
	EXPECT_EQ(T::NewID(), f + 3);
	EXPECT_EQ(T::NewID(), f + 4);
	EXPECT_EQ(T::Hint(), f + 6);
	EXPECT_EQ(T::Count(), 6u);
}

TYPED_TEST(AutoIdTable, OccupiedSlotIsRefusedAndKept)
{
	using T = TypeParam;
	uint32_t id = T::NewID();
	void* pBefore = T::Find(id);
	ASSERT_NE(pBefore, nullptr);
	EXPECT_FALSE(T::NewAt(id));
	EXPECT_EQ(T::Find(id), pBefore);
	EXPECT_EQ(T::Count(), 1u);
	EXPECT_FALSE(T::NewAt(T::kSlots));
	EXPECT_EQ(T::Find(T::kSlots), nullptr);
	EXPECT_EQ(T::Find(UINT32_MAX), nullptr);
}

TYPED_TEST(AutoIdTable, FullTableRefusesAndRemoveAllResets)
{
	using T = TypeParam;
	for (uint32_t id = T::kFirst; id < T::kSlots; ++id)
		ASSERT_EQ(T::NewID(), id);
	EXPECT_EQ(T::Hint(), T::kSlots);
	EXPECT_EQ(T::NewID(), UINT32_MAX);
	EXPECT_EQ(T::Count(), T::kSlots - T::kFirst);

	T::RemoveAll();
	EXPECT_EQ(T::Count(), 0u);
	EXPECT_EQ(T::Hint(), T::kFirst);
	for (uint32_t id = 0; id < T::kSlots; ++id)
		ASSERT_EQ(T::Find(id), nullptr);
	EXPECT_EQ(T::NewID(), T::kFirst);
}

TYPED_TEST(AutoIdTable, RemoveRecordOnlyWhileItHoldsTheSlot)
{
	using T = TypeParam;
	uint32_t id = T::NewID();
	void* p = T::Find(id);
	EXPECT_FALSE(T::RemoveRecord(nullptr));
	EXPECT_TRUE(T::RemoveRecord(p));
	EXPECT_EQ(T::Find(id), nullptr);
	EXPECT_EQ(T::Count(), 0u);
}

// Slot 0 of the tables that start their ids at 1 is reached only by an explicit id,
// and giving it back does not make it an automatic id.
TEST(AutoIdSlotZero, NeverHandedOutAutomatically)
{
	CVehiclePoolManager::RemoveAll();
	ASSERT_NE(CVehiclePoolManager::New(static_cast<uint8_t>(0)), nullptr);
	EXPECT_EQ(CVehiclePoolManager::New()->GetID(), 1);
	EXPECT_TRUE(CVehiclePoolManager::Remove(static_cast<uint8_t>(0)));
	EXPECT_EQ(CVehiclePoolManager::New()->GetID(), 2);
	CVehiclePoolManager::RemoveAll();
}

} // namespace

// A record an event still holds after its removal never removes the record placed in its
// slot since: global pickups and a player's own, which share the table template's guard.
TEST(StaleRecord, NeverRemovesTheNextRecordInItsSlot)
{
	struct Case {
		const char* name;
		void (*setup)();
		void* (*newAt)(uint32_t);
		bool (*remove)(CPickupPool*);
		void* (*find)(uint32_t);
	} cases[] = {
		{"global", [] {}, [](uint32_t id) -> void* { return CPickupPoolManager::New(id); },
		 [](CPickupPool* p) { return CPickupPoolManager::Remove(p); },
		 [](uint32_t id) -> void* { return CPickupPoolManager::Find(id); }},
		{"player 7", [] { CPlayerPoolManager::New(7); },
		 [](uint32_t id) -> void* { return CClientPickupPoolManager::New(7, id); },
		 [](CPickupPool* p) { return CClientPickupPoolManager::Remove(p); },
		 [](uint32_t id) -> void* { return CClientPickupPoolManager::Find(7, id); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		c.setup();
		auto* pOld = static_cast<CPickupPool*>(c.newAt(5));
		ASSERT_NE(pOld, nullptr);
		pOld->Grab();
		EXPECT_TRUE(c.remove(pOld));
		void* pNew = c.newAt(5);
		ASSERT_NE(pNew, nullptr);
		EXPECT_FALSE(c.remove(pOld));
		EXPECT_EQ(c.find(5), pNew);
		pOld->Drop();
		CPickupPoolManager::RemoveAll();
		CClientPickupPoolManager::RemoveAll();
		CPlayerPoolManager::RemoveAll();
	}
}

namespace {

// A bare record, for the table's own rules apart from any pool.
struct CProbeRecord;
using CProbeTable = CPoolTable<CProbeRecord, 8, 0>;
CProbeTable g_ProbeTable;
int g_iProbesAlive = 0;

struct CProbeRecord {
	// With bReenter the constructor fills its own slot first, as a script's top-level code may.
	CProbeRecord(bool bReenter, uint32_t id) : m_uiID(id)
	{
		++g_iProbesAlive;
		if (bReenter)
			g_ProbeTable.New(id, false);
	}
	~CProbeRecord() { --g_iProbesAlive; }
	uint32_t GetID() const { return m_uiID; }
	uint32_t m_uiID;
};

class ProbeTable : public ::testing::Test {
protected:
	void TearDown() override
	{
		g_ProbeTable.RemoveAll();
		EXPECT_EQ(g_iProbesAlive, 0);
	}
};

TEST_F(ProbeTable, ConstructorThatFillsItsSlotLoses)
{
	CProbeRecord* pOuter = g_ProbeTable.New(0, true);
	EXPECT_EQ(pOuter, nullptr);
	ASSERT_NE(g_ProbeTable.Find(0), nullptr);
	EXPECT_EQ(g_ProbeTable.Count(), 1u);
	EXPECT_EQ(g_iProbesAlive, 1);
	EXPECT_EQ(g_ProbeTable.LastFreeID(), 1u);
}

TEST_F(ProbeTable, AdoptTakesOnlyAFreeSlotInRange)
{
	struct Case {
		uint32_t id;
		bool bTaken;
	} cases[] = {{0, true}, {0, false}, {2, true}, {8, false}, {UINT32_MAX, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.id);
		auto* pRecord = new CProbeRecord(false, c.id);
		EXPECT_EQ(g_ProbeTable.Adopt(pRecord), c.bTaken);
		if (c.bTaken)
			EXPECT_EQ(g_ProbeTable.Find(c.id), pRecord);
		else
			delete pRecord; // refused: still ours
	}
	EXPECT_EQ(g_ProbeTable.Count(), 2u);
	EXPECT_EQ(g_ProbeTable.LastFreeID(), 1u) << "adopting the hint's slot moves the hint";
}

TEST_F(ProbeTable, TakeRecordOnlyWhileItHoldsTheSlot)
{
	CProbeRecord* pOld = g_ProbeTable.NewAuto(false);
	ASSERT_NE(pOld, nullptr);
	EXPECT_EQ(g_ProbeTable.Take(static_cast<const CProbeRecord*>(nullptr)), nullptr);
	EXPECT_EQ(g_ProbeTable.Take(static_cast<const CProbeRecord*>(pOld)), pOld);
	EXPECT_EQ(g_ProbeTable.Count(), 0u);
	CProbeRecord* pNew = g_ProbeTable.NewAuto(false);
	ASSERT_NE(pNew, nullptr);
	ASSERT_EQ(pNew->GetID(), pOld->GetID());
	// The old record is out but still alive, as one a callback is running for would be.
	EXPECT_EQ(g_ProbeTable.Take(static_cast<const CProbeRecord*>(pOld)), nullptr);
	EXPECT_EQ(g_ProbeTable.Find(pOld->GetID()), pNew);
	CProbeTable::Release(pOld);
}

// A visit may add and remove records, as the script host's passes do: a record removed
// ahead is not visited, one added above is, and a removal behind ends the pass early.
TEST_F(ProbeTable, ForEachWithRecordsAddedAndRemoved)
{
	struct Case {
		const char* name;
		void (*act)(CProbeRecord*);
		std::vector<uint32_t> visited;
		uint32_t uiCountAfter;
	} cases[] = {
		{"adds above", [](CProbeRecord* p) { if (p->GetID() == 0) g_ProbeTable.New(6, false); }, {0, 1, 2, 4, 6}, 5},
		{"removes ahead", [](CProbeRecord* p) { if (p->GetID() == 0) g_ProbeTable.Remove(2u); }, {0, 1, 4}, 3},
		// 4 is left for the next pass: three records are seen once 1 is gone.
		{"removes itself", [](CProbeRecord* p) { if (p->GetID() == 1) g_ProbeTable.Remove(p); }, {0, 1, 2}, 3},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		for (uint32_t id : {0u, 1u, 2u, 4u})
			ASSERT_NE(g_ProbeTable.New(id, false), nullptr);
		std::vector<uint32_t> visited;
		g_ProbeTable.ForEach([&](CProbeRecord* p) {
			visited.push_back(p->GetID());
			c.act(p);
		});
		EXPECT_EQ(visited, c.visited);
		EXPECT_EQ(g_ProbeTable.Count(), c.uiCountAfter);
		g_ProbeTable.RemoveAll();
	}
}

} // namespace
