/*
 * Lets a thread wait for one expected event code. Preparing arms the object, receiving or
 * releasing sets the arrived flag under the mutex, and the wait checks that flag between short
 * slices. Nothing clears the flags again, so an object serves a single event.
 */
#include "Framework/Tool/Mac/CToolWaitPTPEventForMac.h"

#include <algorithm>
#include <chrono>

#include "host/RunLoop.h"
#include "host/Thread.h"

namespace {
constexpr auto kSlice = std::chrono::milliseconds(5);
}

bool CToolWaitPTPEventForMac::PrepareWaitPTPEvent(unsigned short code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first code stays: a later call changes nothing and still returns true.
    if (!m_armed) {
        m_expected = code;
        m_armed = true;
    }
    return true;
}

int CToolWaitPTPEventForMac::WaitPTPEvent(long timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs == WAIT_INFINITE || timeoutMs == -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    const bool mainThread = host::isMainThread();

    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Tested before the deadline, so an event that came early counts even with a time-out of
        // 0.
        if (m_arrived)
            return WAIT_SIGNALLED;
        const auto now = Clock::now();
        if (!infinite && now >= deadline)
            return WAIT_TIMEOUT;
        auto slice = infinite ? kSlice : std::min<Clock::duration>(kSlice, deadline - now);
        if (mainThread) {
            // Code run by the loop may call ReceivePTPEvent, which would deadlock on this mutex if
            // it were still held.
            lock.unlock();
            host::RunLoop::current().runFor(std::chrono::duration<double>(slice).count());
            lock.lock();
        } else {
            m_cond.wait_for(lock, slice);
        }
    }
}

bool CToolWaitPTPEventForMac::ReceivePTPEvent(unsigned short code)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_armed || code != m_expected)
            return true;
        m_received = code;
        m_arrived = true;
        // Notified under the lock: the waiter may destroy this object as soon as it sees the flag.
        m_cond.notify_all();
    }
    return true;
}

bool CToolWaitPTPEventForMac::ReleasePTPEventWait()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_armed)
            return true;
        m_received = m_expected;
        m_arrived = true;
        m_cond.notify_all();
    }
    return true;
}
