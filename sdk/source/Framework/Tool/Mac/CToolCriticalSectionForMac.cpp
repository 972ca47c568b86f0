/*
 * Takes the lock differently by thread: the main thread polls and runs its loop between attempts,
 * while other threads simply block.
 */
#include "Framework/Tool/Mac/CToolCriticalSectionForMac.h"

#include "host/RunLoop.h"
#include "host/Thread.h"

namespace {
constexpr double kMainThreadSlice = 0.005;
}

bool CToolCriticalSectionForMac::EnterCriticalSection()
{
    if (host::isMainThread()) {
        // For a thread already holding the recursive mutex, try_lock succeeds at once; each entry
        // needs its own leave.
        while (!m_mutex.try_lock())
            host::RunLoop::current().runFor(kMainThreadSlice);
        return true;
    }
    m_mutex.lock();
    return true;
}

bool CToolCriticalSectionForMac::LeaveCriticalSection()
{
    m_mutex.unlock();
    return true;
}
