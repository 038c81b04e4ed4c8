// Recursive POSIX mutex: a script may raise events and call back into the server
// while its own event call still holds the lock.
#include "Mutex.h"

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

void Mutex::Unlock()
{
	pthread_mutex_unlock(&m_hMutex);
}
