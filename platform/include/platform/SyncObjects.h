#pragma once
#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

extern "C" {

// A new free mutex; WaitForSingleObject takes it. The arguments are not used.
RAVEL_EXPORT HANDLE CreateMutex(void* attributes, BOOL initialOwner, const char* name);
RAVEL_EXPORT BOOL ReleaseMutex(HANDLE mutex);
// A named semaphore with the initial count (the maximum is not used); a NULL name means "/sem".
RAVEL_EXPORT HANDLE CreateSemaphore(void* attributes, long initialCount, long maximumCount, const char* name);
// One post; the further arguments are not used.
RAVEL_EXPORT BOOL ReleaseSemaphore(HANDLE semaphore, long releaseCount, long* previousCount);
}
