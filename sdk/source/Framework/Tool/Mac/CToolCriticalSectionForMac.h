#pragma once
#include <mutex>

#include "Framework/Tool/CToolCriticalSection.h"

// On the main thread the wait keeps the main run loop turning in 5 ms slices.
class CToolCriticalSectionForMac : public CToolCriticalSection {
public:
    bool EnterCriticalSection() override;
    bool LeaveCriticalSection() override;

private:
    std::recursive_mutex m_mutex;
};
