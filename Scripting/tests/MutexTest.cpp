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
