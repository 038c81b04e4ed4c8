/* A test plug-in for the real server with a thread of its own that calls the table in a loop
   (GetPlayerCount), without a pause or with WORKER_PAUSE_US between calls. Initialize waits until
   the thread's first call has come back; Shutdown asks the table once more, then stops the thread
   and joins it, as a plug-in must before its library is closed, and prints what it saw. Built
   with WORKER_REFUSE, Initialize refuses the load once its thread runs. */
#include <pthread.h>
#include <stdatomic.h>
#include <time.h>

#include "plugin.h"

#ifndef WORKER_PAUSE_US
#define WORKER_PAUSE_US 0
#endif
#ifdef WORKER_REFUSE
#define WORKER_VERDICT 1
#else
#define WORKER_VERDICT 0
#endif

static ServerFuncTable* server;
static pthread_t thread;
static int started;
static atomic_int running;
static atomic_long calls;

static void Pause(long us)
{
    struct timespec t = {us / 1000000, (us % 1000000) * 1000};
    nanosleep(&t, NULL);
}

static void* Work(void* unused)
{
    (void)unused;
    while (atomic_load(&running)) {
        uint8_t count = 0;
        server->GetPlayerCount(&count);
        atomic_fetch_add(&calls, 1);
        if (WORKER_PAUSE_US)
            Pause(WORKER_PAUSE_US);
    }
    return NULL;
}

int Initialize(ServerFuncTable* table)
{
    int waited = 0;
    server = table;
    atomic_store(&calls, 0);
    atomic_store(&running, 1);
    started = pthread_create(&thread, NULL, Work, NULL) == 0;
    /* Only a guard against a server that holds its lock here: the line then says so. */
    while (started && atomic_load(&calls) == 0 && waited++ < 10000)
        Pause(1000);
    server->PrintC("WORKER", 3, "%s thread %s", WORKER_NAME, atomic_load(&calls) ? "running" : "never came back");
    return WORKER_VERDICT;
}

void Shutdown(void)
{
    uint8_t count = 255; /* a closed table leaves it */
    server->GetPlayerCount(&count);
    atomic_store(&running, 0);
    if (started)
        pthread_join(thread, NULL);
    started = 0;
    server->PrintC("WORKER", 3, "%s thread joined after %s calls, table %s", WORKER_NAME,
                   atomic_load(&calls) ? "some" : "no", count == 255 ? "closed" : "open");
}
