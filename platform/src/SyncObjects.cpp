/*
 * Creates mutexes and semaphores as handle objects and releases them after a type check; a handle
 * of another kind gives FALSE.
 */
#include "platform/SyncObjects.h"

#include "platform/MutexHandle.h"
#include "platform/SemaphoreHandle.h"

extern "C" {

HANDLE CreateMutex(void* attributes, BOOL initialOwner, const char* name) { return new MutexHandle(); }

BOOL ReleaseMutex(HANDLE handle)
{
    MutexHandle* mutex = HandleObj::as<MutexHandle>(handle, HANDLE_TYPE_MUTEX);
    return mutex && mutex->release() ? TRUE : FALSE;
}

HANDLE CreateSemaphore(void* attributes, long initialCount, long maximumCount, const char* name)
{
    // The constructor turns a negative count into 0, and sem_open ignores the count when the named
    // semaphore already exists.
    return new SemaphoreHandle(name, initialCount);
}

BOOL ReleaseSemaphore(HANDLE handle, long releaseCount, long* previousCount)
{
    SemaphoreHandle* semaphore = HandleObj::as<SemaphoreHandle>(handle, HANDLE_TYPE_SEMAPHORE);
    return semaphore && semaphore->release() ? TRUE : FALSE;
}
}
