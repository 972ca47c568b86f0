#pragma once
#include "platform/CriticalSection.h"

// A recursive lock object over a critical section; the bridge and the application keep all their locks in these.
class RAVEL_EXPORT RavelCriticalSection {
public:
    RavelCriticalSection();
    ~RavelCriticalSection();
    RavelCriticalSection(const RavelCriticalSection&) = delete;
    RavelCriticalSection& operator=(const RavelCriticalSection&) = delete;

    void EnterCriticalSection();
    void LeaveCriticalSection();

private:
    CRITICAL_SECTION m_section;
};
