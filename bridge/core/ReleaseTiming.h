#pragma once
// Time for the release wrappers and the retry family: microseconds of a monotonic clock, so that a change of the
// wall clock during a long exposure cannot shorten or stretch a wait.
#include <chrono>
#include <cstdint>

inline std::int64_t releaseClockMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
