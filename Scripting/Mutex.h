// The recursive lock whose one instance is the script lock, which is also the world lock.
#pragma once

#include <pthread.h>

#include <mutex>

class Mutex {
public:
	Mutex();
	~Mutex();
	Mutex(const Mutex&) = delete;
	Mutex& operator=(const Mutex&) = delete;

	void Lock();
	// False when the lock is still another thread's after iMs milliseconds.
	bool TryLockFor(int iMs);
	void Unlock();

private:
	pthread_mutex_t m_hMutex;
};

// Holds a Mutex for the life of a scope.
class ScopedLock {
public:
	explicit ScopedLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
	// A lock already taken (TryLockFor), released at the end of the scope.
	ScopedLock(Mutex& mutex, std::adopt_lock_t) : m_mutex(mutex) {}
	~ScopedLock() { m_mutex.Unlock(); }
	ScopedLock(const ScopedLock&) = delete;
	ScopedLock& operator=(const ScopedLock&) = delete;

private:
	Mutex& m_mutex;
};
