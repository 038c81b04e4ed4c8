// The world lock: recursive for its holder, exclusive against other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Scripting.h"

TEST(WorldLock, RecursiveForItsHolderExclusiveForOthers)
{
	Mutex& world = CScripting::GetMutex();
	std::atomic<bool> entered{false};
	world.Lock();
	CScripting::PushFunction("onNested"); // an event raised while the lock is held
	CScripting::CallFunction();
	std::thread other([&] {
		ScopedLock lock(world);
		entered = true;
	});
	std::this_thread::yield();
	EXPECT_FALSE(entered) << "another thread got in while the lock was held";
	world.Unlock();
	other.join();
	EXPECT_TRUE(entered);
}

// The stop's wait for the lock: its holder takes it again at once, another thread gives up.
TEST(WorldLock, TryLockForGivesUpOnlyWhileAnotherThreadHoldsIt)
{
	Mutex& world = CScripting::GetMutex();
	ASSERT_TRUE(world.TryLockFor(10));
	EXPECT_TRUE(world.TryLockFor(10));
	bool bOtherGot = true;
	std::thread([&] { bOtherGot = world.TryLockFor(20); }).join();
	EXPECT_FALSE(bOtherGot);
	world.Unlock();
	world.Unlock();
	std::thread([&] {
		bOtherGot = world.TryLockFor(20);
		if (bOtherGot)
			world.Unlock();
	}).join();
	EXPECT_TRUE(bOtherGot);
}
