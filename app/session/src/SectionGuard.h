#pragma once
// Holds a session lock for a scope, so that no return or exception leaves it taken.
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

#include "platform/RavelCriticalSection.h"
using SectionGuard = BasicSectionGuard<RavelCriticalSection>;
