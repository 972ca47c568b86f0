#include "platform/CriticalSection.h"

#include <errno.h>

#include "host/RunLoop.h"
#include "host/Thread.h"

namespace {
constexpr double kMainThreadStepSeconds = 0.01;
}

extern "C" {

void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(section, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(section); }

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    if (!host::isMainThread()) {
        pthread_mutex_lock(section);
        return;
    }
    // The main thread keeps its run loop turning while it waits; a block that runs inside the loop may enter a
    // section the main thread already holds, which the recursive mutex allows.
    while (pthread_mutex_trylock(section) == EBUSY)
        host::RunLoop::main().runFor(kMainThreadStepSeconds);
}

void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(section); }
}
