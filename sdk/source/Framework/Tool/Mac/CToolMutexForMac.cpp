/*
 * Creates and closes named semaphores; O_EXCL makes creation fail when the name already exists.
 */
#include "Framework/Tool/Mac/CToolMutexForMac.h"

#include <fcntl.h>

#include <cstring>

namespace {
// sem_open names are one file name under /dev/shm with a "sem." prefix.
constexpr std::size_t kMaxSemaphoreName = 250;
}  // namespace

int CToolMutexForMac::CreateMutex(const char* name, sem_t** semaphore)
{
    if (semaphore == nullptr)
        return 0;
    *semaphore = SEM_FAILED;
    // Refused names leave *semaphore at SEM_FAILED; the bounded strnlen reads at most 251
    // characters.
    if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr ||
        strnlen(name, kMaxSemaphoreName + 1) > kMaxSemaphoreName)
        return 0;
    *semaphore = sem_open(name, O_CREAT | O_EXCL, 0600, 1);
    // The return is 0 either way, so callers must compare *semaphore with SEM_FAILED.
    return 0;
}

int CToolMutexForMac::ReleaseMutex(sem_t* semaphore)
{
    // Accepts the result of a failed CreateMutex without closing anything.
    if (semaphore != nullptr && semaphore != SEM_FAILED)
        sem_close(semaphore);
    return 0;
}
