/*
 * Keeps one process-wide pointer to a replacement clock; while it is null, callers get the static
 * monotonic one.
 */
#include "camera/Common/Command/CFirmwareUpdateClock.h"

#include <atomic>
#include <chrono>

#include "Framework/CPlatformDependent.h"

namespace {

class MonotonicClock : public CFirmwareUpdateClock {
public:
    double NowSeconds() override
    {
        // The epoch of steady_clock is unspecified, so only the difference between two readings
        // has a meaning.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // The utility tool's wait keeps the thread's run loop turning while it pauses.
    void Pause(CPlatformDependent& platform, unsigned int ms) override { platform.GetToolUtility()->Wait(ms); }
};

MonotonicClock st_monotonic;
std::atomic<CFirmwareUpdateClock*> st_installed{nullptr};

}  // namespace

CFirmwareUpdateClock& CFirmwareUpdateClock::Current()
{
    // Loaded once, so a concurrent Install cannot make the pointer null between test and use.
    CFirmwareUpdateClock* clock = st_installed.load();
    return clock != nullptr ? *clock : st_monotonic;
}

void CFirmwareUpdateClock::Install(CFirmwareUpdateClock* clock) { st_installed.store(clock); }
