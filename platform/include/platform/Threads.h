#pragma once
#include <cstddef>

#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

extern "C" {

// Starts routine(argument) on a new thread and returns its handle; threadId, when given, receives the start result
// (0 when started, else the platform error). NULL when the thread cannot be started. Attributes, stack size and
// flags are not used.
RAVEL_EXPORT HANDLE CreateThread(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine, void* argument,
                                 unsigned long flags, unsigned long* threadId);
RAVEL_EXPORT HANDLE _beginthreadex(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine, void* argument,
                                   unsigned long flags, unsigned long* threadId);
// The platform result of setting round-robin scheduling (0 success; unprivileged processes get EPERM).
RAVEL_EXPORT int SetThreadPriority(HANDLE thread, int priority);
// Waits for the thread to end (joins it) and stores the join result (0 on success) in code.
RAVEL_EXPORT BOOL GetExitCodeThread(HANDLE thread, unsigned long* code);
// Suspends the calling thread for the given time (0 yields).
RAVEL_EXPORT void Sleep(unsigned long milliseconds);
}
