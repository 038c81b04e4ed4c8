// The player record's start values, the player table's lookups and removal forms,
// and records that outlive their slot while an event call holds them.
#include <gtest/gtest.h>

#include "PlayerPool.h"

namespace {

// The player table is static, so it is emptied before and after each test to keep ids and counts
// from leaking between tests.
class PlayerPoolTest : public ::testing::Test {
protected:
	void SetUp() override { CPlayerPoolManager::RemoveAll(); }
	void TearDown() override { CPlayerPoolManager::RemoveAll(); }

	// Dereferences New's result unchecked, so it is only called with ids that are in range and
	// free. The address defaults to UNASSIGNED_PLAYER_ID.
	static CPlayerPool* Add(uint8_t id, const char* szNick, PlayerID address = UNASSIGNED_PLAYER_ID)
	{
		CPlayerPool* p = CPlayerPoolManager::New(id);
		p->SetNick(szNick);
		p->SetPlayerID(address);
		return p;
	}
};

TEST_F(PlayerPoolTest, NewRecordStartValues)
{
	// The values below are compared as the record sets them. The 255 and -1 entries are start
	// markers and are checked as they stand.
	CPlayerPool* p = CPlayerPoolManager::New(3);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->GetID(), 3);
	EXPECT_STREQ(p->GetNick(), "Player");
	EXPECT_STREQ(p->GetIP(), "0.0.0.0");
	EXPECT_EQ(p->GetPlayerID(), UNASSIGNED_PLAYER_ID);
	EXPECT_EQ(p->GetTeam(), 255);
	EXPECT_EQ(p->GetSpectating(), 255);
	EXPECT_EQ(p->GetVehicle(), -1);
	EXPECT_EQ(p->GetVehicleSeat(), 255u);
	EXPECT_EQ(p->GetVehiclePassenger(), 0);
	// A new record starts frozen, with drive-by allowed, health 0 and not spawned.
	EXPECT_TRUE(p->GetFrozen());
	EXPECT_TRUE(p->GetDrivebyAbility());
	EXPECT_FALSE(p->IsAdmin());
	EXPECT_FALSE(p->GetMuted());
	EXPECT_FALSE(p->GetSyncBlocked());
	EXPECT_FALSE(p->GetWeaponSyncBlocked());
	EXPECT_EQ(p->GetHealth(), 0);
	EXPECT_EQ(p->GetScore(), 0);
	EXPECT_EQ(p->GetCash(), 0);
	EXPECT_FALSE(p->GetSpawned());
	// Every per-player entry starts clear for every player slot, and every class skin starts
	// allowed.
	for (uint8_t n = 0; n < PLAYER_SLOTS; ++n) {
		EXPECT_FALSE(p->GetIgnored(n));
		EXPECT_FALSE(p->GetSyncBlockedTo(n));
		EXPECT_EQ(p->GetLastSyncTime(n), 0u);
	}
	for (uint8_t c = 0; c < SPAWN_CLASS_SLOTS; ++c)
		EXPECT_TRUE(p->GetSkinAllowed(c));
	// Count 1 is the table's own reference.
	EXPECT_EQ(p->GetRefCount(), 1);
}

TEST_F(PlayerPoolTest, IdsOutOfRangeAndOccupiedSlots)
{
	// Ids 50 and 255 are refused while 49 is accepted, so the table's ids run 0-49, and a refusal
	// leaves the count at 0.
	EXPECT_EQ(CPlayerPoolManager::New(50), nullptr);
	EXPECT_EQ(CPlayerPoolManager::New(255), nullptr);
	EXPECT_EQ(CPlayerPoolManager::Count(), 0);
	CPlayerPool* p = CPlayerPoolManager::New(49);
	ASSERT_NE(p, nullptr);
	// An occupied slot refuses a second record and keeps the first.
	EXPECT_EQ(CPlayerPoolManager::New(49), nullptr);
	EXPECT_EQ(CPlayerPoolManager::Find(49u), p);
	EXPECT_EQ(CPlayerPoolManager::Count(), 1);
	EXPECT_EQ(CPlayerPoolManager::Find(50u), nullptr);
	EXPECT_EQ(CPlayerPoolManager::Find(255u), nullptr);
	// Slot 0 was never filled, so it finds nothing even though 0 is in range.
	EXPECT_EQ(CPlayerPoolManager::Find(0u), nullptr);
}

TEST_F(PlayerPoolTest, IndexedListsIgnoreIndexesOutOfRange)
{
	CPlayerPool* p = CPlayerPoolManager::New(0);
	// Out-of-range indexes are ignored: 50 and 200 for player lists, 100 for classes. Index 99 is
	// the last class index that is stored.
	p->SetIgnored(50, true);
	p->SetSyncBlockedTo(200, true);
	p->SetSkinAllowed(100, false);
	p->SetLastSyncTime(50, 99);
	EXPECT_FALSE(p->GetIgnored(50));
	EXPECT_FALSE(p->GetSyncBlockedTo(200));
	EXPECT_FALSE(p->GetSkinAllowed(100));
	EXPECT_EQ(p->GetLastSyncTime(50), 0u);
	EXPECT_TRUE(p->GetSkinAllowed(99));
	p->SetSkinAllowed(99, false);
	EXPECT_FALSE(p->GetSkinAllowed(99));
	// An IP longer than the field is cut to its first 15 characters.
	p->SetIP("123.123.123.123.123");
	EXPECT_STREQ(p->GetIP(), "123.123.123.123");
}

TEST_F(PlayerPoolTest, FindByText)
{
	Add(2, "Alpha");
	Add(5, "player7");
	Add(9, "PLAYER77");
	struct Case {
		const char* szText;
		int iFind;      // id of Find(text), -1 for none
		int iFindExact; // id of FindExact(text)
	};
	const Case cases[] = {
		{"", 2, -1},          // every nick contains the empty text
		{"aY", 5, -1},        // any case, first by id
		{"PLAYER7", 5, 5},    // exact ignores case
		{"play", 5, -1},      // a part is not an exact match
		{"player77", 9, 9},
		{"alpha", 2, 2},
		{"zeta", -1, -1},
	};
	// Each case checks both lookups, and the streamed text names the failing case in the output.
	for (const Case& c : cases) {
		CPlayerPool* pFind = CPlayerPoolManager::Find(c.szText);
		CPlayerPool* pExact = CPlayerPoolManager::FindExact(c.szText);
		EXPECT_EQ(pFind ? pFind->GetID() : -1, c.iFind) << c.szText;
		EXPECT_EQ(pExact ? pExact->GetID() : -1, c.iFindExact) << c.szText;
	}
	// A null text finds nothing rather than being read.
	EXPECT_EQ(CPlayerPoolManager::Find(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(PlayerPoolTest, FindByAddressNeedsAddressAndPort)
{
	// Same address, different ports: each port finds its own record, and another address with a
	// known port finds none.
	CPlayerPool* a = Add(1, "a", {0x0100007F, 5000});
	CPlayerPool* b = Add(4, "b", {0x0100007F, 5001});
	EXPECT_EQ(CPlayerPoolManager::Find(PlayerID{0x0100007F, 5000}), a);
	EXPECT_EQ(CPlayerPoolManager::Find(PlayerID{0x0100007F, 5001}), b);
	EXPECT_EQ(CPlayerPoolManager::Find(PlayerID{0x0200007F, 5000}), nullptr);
}

TEST_F(PlayerPoolTest, RemoveForms)
{
	Add(1, "one", {1, 1});
	Add(2, "two", {2, 2});
	Add(3, "three", {3, 3});
	Add(4, "four", {4, 4});
	// Each of the four Remove forms takes one record: by id, by part of a nick as Find matches, by
	// address and port, and by pointer.
	EXPECT_TRUE(CPlayerPoolManager::Remove(static_cast<uint8_t>(1)));
	EXPECT_TRUE(CPlayerPoolManager::Remove("tw"));
	EXPECT_TRUE(CPlayerPoolManager::Remove(PlayerID{3, 3}));
	EXPECT_TRUE(CPlayerPoolManager::Remove(CPlayerPoolManager::Find(4u)));
	EXPECT_EQ(CPlayerPoolManager::Count(), 0);

	Add(5, "five", {5, 5});
	// Once removed, an id or key matches nothing; an id out of range and a null pointer also give
	// false, and record 5 is untouched.
	EXPECT_FALSE(CPlayerPoolManager::Remove(static_cast<uint8_t>(1)));
	EXPECT_FALSE(CPlayerPoolManager::Remove(static_cast<uint8_t>(50)));
	EXPECT_FALSE(CPlayerPoolManager::Remove("nobody"));
	EXPECT_FALSE(CPlayerPoolManager::Remove(PlayerID{6, 6}));
	EXPECT_FALSE(CPlayerPoolManager::Remove(static_cast<CPlayerPool*>(nullptr)));
	EXPECT_EQ(CPlayerPoolManager::Count(), 1);
}

TEST_F(PlayerPoolTest, LeavingPlayerIsClearedFromOthersLists)
{
	CPlayerPool* p3 = Add(3, "three");
	Add(7, "seven");
	// Player 3's lists name player 7, and also id 8, which no record holds.
	p3->SetIgnored(7, true);
	p3->SetSyncBlockedTo(7, true);
	p3->SetLastSyncTime(7, 1234);
	p3->SetIgnored(8, true);

	// Cleared as the record leaves its table, even while an event call still holds it.
	CPlayerPool* p7 = CPlayerPoolManager::Find(7u);
	p7->Grab();
	// Removing 7 while it is held clears 7 from player 3's ignore and sync-block lists. The last
	// sync time 1234 and the entry for 8 remain.
	EXPECT_TRUE(CPlayerPoolManager::Remove(static_cast<uint8_t>(7)));
	EXPECT_FALSE(p3->GetIgnored(7));
	EXPECT_FALSE(p3->GetSyncBlockedTo(7));
	EXPECT_EQ(p3->GetLastSyncTime(7), 1234u);
	EXPECT_TRUE(p3->GetIgnored(8));

	// A newcomer on the same id is not ignored; the old record's last Drop leaves it so.
	Add(7, "newcomer");
	// The old record's final Drop deletes it and does not put the ignore flag back, so the
	// newcomer on id 7 stays unignored.
	EXPECT_TRUE(p7->Drop());
	EXPECT_FALSE(p3->GetIgnored(7));
	EXPECT_STREQ(CPlayerPoolManager::Find(7u)->GetNick(), "newcomer");
}

TEST_F(PlayerPoolTest, HeldRecordOutlivesItsSlot)
{
	CPlayerPool* p = Add(12, "held");
	p->Grab();
	// The table's reference plus the test's Grab.
	EXPECT_EQ(p->GetRefCount(), 2);
	EXPECT_TRUE(CPlayerPoolManager::Remove(p));
	EXPECT_EQ(CPlayerPoolManager::Count(), 0);
	EXPECT_EQ(CPlayerPoolManager::Find(12u), nullptr);
	// Still readable: the table's reference is gone, the event's is not.
	EXPECT_EQ(p->GetRefCount(), 1);
	EXPECT_EQ(p->GetID(), 12);
	EXPECT_STREQ(p->GetNick(), "held");

	// A later player in the same slot is not removed through the old pointer.
	CPlayerPool* pNew = Add(12, "new");
	// Pointer removal checks that the slot holds that very record, so the old pointer cannot
	// remove the newcomer in slot 12.
	EXPECT_FALSE(CPlayerPoolManager::Remove(p));
	EXPECT_EQ(CPlayerPoolManager::Find(12u), pNew);
	EXPECT_TRUE(p->Drop()); // deleted here (AddressSanitizer checks no one reads it later)
}

TEST_F(PlayerPoolTest, DropDeletesAtZeroOnly)
{
	// Made outside any table, so only Grab and Drop change its count. It starts at 1, Grab raises
	// it to 2, the first Drop returns false, and the second deletes it.
	CPlayerPool* p = new CPlayerPool(0);
	p->Grab();
	EXPECT_FALSE(p->Drop());
	EXPECT_EQ(p->GetRefCount(), 1);
	EXPECT_TRUE(p->Drop());
}

TEST_F(PlayerPoolTest, RemoveAllEmptiesEverySlot)
{
	// Adds every seventh id from 0, so records are spread across the table with gaps between them.
	for (uint8_t id = 0; id < PLAYER_SLOTS; id += 7)
		Add(id, "x");
	CPlayerPoolManager::RemoveAll();
	EXPECT_EQ(CPlayerPoolManager::Count(), 0);
	for (uint32_t id = 0; id < PLAYER_SLOTS; ++id)
		EXPECT_EQ(CPlayerPoolManager::Find(id), nullptr);
	// Slot 0 accepts a new record again after RemoveAll.
	EXPECT_NE(CPlayerPoolManager::New(0), nullptr);
}

} // namespace
