#pragma once
// Deadlines of timed waits, on the monotonic clock so that changes of the wall clock do not move them.
#include <time.h>

#include "platform/WinTypes.h"

namespace platform {

inline bool isInfiniteWait(unsigned long milliseconds)
{
    return milliseconds == INFINITE || milliseconds == INFINITE_32;
}

inline timespec deadlineOn(clockid_t clock, unsigned long milliseconds)
{
    timespec now{};
    clock_gettime(clock, &now);
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec = now.tv_nsec + static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

inline timespec monotonicDeadline(unsigned long milliseconds) { return deadlineOn(CLOCK_MONOTONIC, milliseconds); }

}  // namespace platform
