/*
 * Implements a manual-reset or auto-reset event with a flag under a pthread mutex, one condition
 * variable for waiters and another for a closing thread. set and reset both go through store,
 * which changes the flag and wakes waiters; wait_object sleeps until the flag is set, the time
 * runs out or the event is closed. close invalidates the event and lets every counted waiter
 * leave, after which the destructor may destroy the primitives.
 */
#include "platform/EventHandle.h"

#include <errno.h>

#include "WaitDeadline.h"

EventHandle::EventHandle(bool manualReset) : HandleObj(HANDLE_TYPE_EVENT), m_manualReset(manualReset)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Timed waits pass a monotonic deadline, so m_cond must measure by the same clock. m_left is
    // only waited on without a time limit and keeps the default.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    bool mutexMade = pthread_mutex_init(&m_mutex, nullptr) == 0;
    bool condMade = pthread_cond_init(&m_cond, &attributes) == 0;
    bool leftMade = pthread_cond_init(&m_left, nullptr) == 0;
    pthread_condattr_destroy(&attributes);
    if (mutexMade && condMade && leftMade) {
        m_made = true;
        m_valid = true;
        return;
    }
    // After a partial failure m_made stays false and the destructor skips its cleanup, so whatever
    // was made is destroyed here.
    if (mutexMade)
        pthread_mutex_destroy(&m_mutex);
    if (condMade)
        pthread_cond_destroy(&m_cond);
    if (leftMade)
        pthread_cond_destroy(&m_left);
}

EventHandle::~EventHandle()
{
    close();
    if (m_made) {
        pthread_cond_destroy(&m_left);
        pthread_cond_destroy(&m_cond);
        pthread_mutex_destroy(&m_mutex);
    }
}

bool EventHandle::close()
{
    if (!m_made || pthread_mutex_lock(&m_mutex) != 0)
        return false;
    // A repeated close, such as the destructor's after an explicit one, finds this false and
    // returns false.
    const bool wasValid = m_valid;
    m_valid = false;
    // The threads still waiting leave with a failure before the primitives they sleep on can go.
    pthread_cond_broadcast(&m_cond);
    // The wait gives up m_mutex while it sleeps, which the waiters need in order to count
    // themselves off.
    while (m_waiters > 0)
        pthread_cond_wait(&m_left, &m_mutex);
    pthread_mutex_unlock(&m_mutex);
    return wasValid;
}

long EventHandle::wait_object(unsigned long milliseconds)
{
    if (!m_made)
        return WAIT_FAILED;
    int error = pthread_mutex_lock(&m_mutex);
    if (error != 0) {
        errno = error;
        return WAIT_FAILED;
    }
    if (!m_valid) {
        pthread_mutex_unlock(&m_mutex);
        return WAIT_FAILED;
    }
    // Counted under the mutex before any sleep, so close cannot overlook this thread.
    ++m_waiters;
    // The flag decides, never the wake-up itself: a wake-up without the flag waits on, and a deadline that
    // passes while the flag is set still counts as signalled.
    long result = WAIT_OBJECT_0;
    // Zero milliseconds only polls the flag: the result is WAIT_OBJECT_0 or WAIT_TIMEOUT without
    // sleeping.
    if (!m_signalled && milliseconds != 0) {
        bool infinite = platform::isInfiniteWait(milliseconds);
        timespec deadline = infinite ? timespec{} : platform::monotonicDeadline(milliseconds);
        while (!m_signalled && m_valid) {
            error = infinite ? pthread_cond_wait(&m_cond, &m_mutex)
                             : pthread_cond_timedwait(&m_cond, &m_mutex, &deadline);
            if (error == ETIMEDOUT)
                break;
            if (error != 0 && error != EINTR)
                break;
        }
    }
    if (!m_valid || (error != 0 && error != ETIMEDOUT && error != EINTR)) {
        result = WAIT_FAILED;
    } else if (m_signalled) {
        // Cleared under the same mutex, so one set lets one wait through; a second woken waiter
        // finds the flag false and sleeps on.
        if (!m_manualReset)
            m_signalled = false;
    } else {
        result = WAIT_TIMEOUT;
    }
    if (--m_waiters == 0)
        pthread_cond_broadcast(&m_left);
    pthread_mutex_unlock(&m_mutex);
    // Only locals are used after the unlock, because close may have returned by now and the object
    // may be gone.
    if (result == WAIT_FAILED && error != 0 && error != ETIMEDOUT && error != EINTR)
        errno = error;
    return result;
}

bool EventHandle::set() { return store(true); }

bool EventHandle::reset() { return store(false); }

bool EventHandle::store(bool signalled)
{
    if (!m_made) {
        errno = EINVAL;
        return false;
    }
    int error = pthread_mutex_lock(&m_mutex);
    if (error != 0) {
        errno = error;
        return false;
    }
    if (!m_valid) {
        pthread_mutex_unlock(&m_mutex);
        errno = EINVAL;
        return false;
    }
    // The flag stays set when nobody waits, so a later wait returns at once; two sets before one
    // auto-reset wait count as one.
    m_signalled = signalled;
    // A manual-reset event releases every waiter; an auto-reset event is consumed by one wait.
    if (signalled)
        error = m_manualReset ? pthread_cond_broadcast(&m_cond) : pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&m_mutex);
    if (error != 0) {
        errno = error;
        return false;
    }
    return true;
}
