#pragma once
// The time base of the wait for a firmware update: the monotonic clock and the utility tool's pause in the
// product; tests put in a clock of their own so that the update's time limit passes without waiting for it.
class CPlatformDependent;

class CFirmwareUpdateClock {
public:
    virtual ~CFirmwareUpdateClock() = default;
    // Seconds on a clock that only moves forward.
    virtual double NowSeconds() = 0;
    virtual void Pause(CPlatformDependent& platform, unsigned int ms) = 0;

    // The clock the updates use: the installed one, or the monotonic clock when none is installed.
    static CFirmwareUpdateClock& Current();
    // NULL puts the monotonic clock back. The clock must outlive every update that runs while it is installed.
    static void Install(CFirmwareUpdateClock* clock);
};
