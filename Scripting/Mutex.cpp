// Recursive POSIX mutex: a script may raise events and call back into the server
// while its own event call still holds the lock.
#include "Mutex.h"

#include <ctime>

Mutex::Mutex()
{
	pthread_mutexattr_t attr;
	pthread_mutexattr_init(&attr);
	pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init(&m_hMutex, &attr);
	pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
	pthread_mutex_destroy(&m_hMutex);
}

void Mutex::Lock()
{
	pthread_mutex_lock(&m_hMutex);
}

bool Mutex::TryLockFor(int iMs)
{
	timespec deadline;
	clock_gettime(CLOCK_REALTIME, &deadline);
	deadline.tv_sec += iMs / 1000;
	deadline.tv_nsec += static_cast<long>(iMs % 1000) * 1000000L;
	if (deadline.tv_nsec >= 1000000000L) {
		deadline.tv_sec += 1;
		deadline.tv_nsec -= 1000000000L;
	}
	return pthread_mutex_timedlock(&m_hMutex, &deadline) == 0;
}

void Mutex::Unlock()
{
	pthread_mutex_unlock(&m_hMutex);
}
