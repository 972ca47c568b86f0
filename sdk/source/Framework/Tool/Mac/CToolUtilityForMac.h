#pragma once
#include "Framework/Tool/CToolUtility.h"

class CToolUtilityForMac : public CToolUtility {
public:
    // bundle is a host::Bundle*.
    bool GetVersionString(void* bundle, char* version, char* path) override;
    // Waits ms milliseconds of monotonic time, running the current thread's run loop meanwhile.
    void Wait(unsigned int ms) override;
    // Waits at least ms milliseconds, with a 10 ms pause between run-loop rounds.
    void WaitSub(unsigned int ms) override;
};
