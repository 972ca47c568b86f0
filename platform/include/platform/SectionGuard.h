#pragma once
// Holds a lock object with EnterCriticalSection and LeaveCriticalSection for a scope, so that no return or
// exception leaves it taken.
#include "platform/RavelCriticalSection.h"

template <typename Lock>
class BasicSectionGuard {
public:
    explicit BasicSectionGuard(Lock& lock) : m_lock(lock) { m_lock.EnterCriticalSection(); }
    ~BasicSectionGuard() { m_lock.LeaveCriticalSection(); }
    BasicSectionGuard(const BasicSectionGuard&) = delete;
    BasicSectionGuard& operator=(const BasicSectionGuard&) = delete;

private:
    Lock& m_lock;
};

using SectionGuard = BasicSectionGuard<RavelCriticalSection>;
