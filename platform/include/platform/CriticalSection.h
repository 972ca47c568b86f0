#pragma once
#include <pthread.h>

#include "ravel/RavelExport.h"

// A critical section is a recursive platform mutex.
typedef pthread_mutex_t CRITICAL_SECTION;

extern "C" {

RAVEL_EXPORT void InitializeCriticalSection(CRITICAL_SECTION* section);
RAVEL_EXPORT void DeleteCriticalSection(CRITICAL_SECTION* section);
// Off the main thread a plain lock. On the main thread the main run loop keeps running in steps of 0.01 s
// between attempts, so the user interface stays alive while the main thread waits.
RAVEL_EXPORT void EnterCriticalSection(CRITICAL_SECTION* section);
RAVEL_EXPORT void LeaveCriticalSection(CRITICAL_SECTION* section);
}
