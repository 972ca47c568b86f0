#include "platform/EventHandle.h"

#include <errno.h>

#include "WaitDeadline.h"

EventHandle::EventHandle(bool manualReset) : HandleObj(HANDLE_TYPE_EVENT), m_manualReset(manualReset)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    bool mutexMade = pthread_mutex_init(&m_mutex, nullptr) == 0;
    bool condMade = pthread_cond_init(&m_cond, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
    if (mutexMade && condMade) {
        m_valid = true;
        return;
    }
    if (mutexMade)
        pthread_mutex_destroy(&m_mutex);
    if (condMade)
        pthread_cond_destroy(&m_cond);
}

EventHandle::~EventHandle()
{
    close();
}

bool EventHandle::close()
{
    if (!m_valid)
        return false;
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
    m_valid = false;
    return true;
}

long EventHandle::wait_object(unsigned long milliseconds)
{
    if (!m_valid)
        return WAIT_FAILED;
    int error = pthread_mutex_lock(&m_mutex);
    if (error != 0) {
        errno = error;
        return WAIT_FAILED;
    }
    // The flag decides, never the wake-up itself: a wake-up without the flag waits on, and a deadline that
    // passes while the flag is set still counts as signalled.
    long result = WAIT_OBJECT_0;
    if (!m_signalled && milliseconds != 0) {
        bool infinite = platform::isInfiniteWait(milliseconds);
        timespec deadline = infinite ? timespec{} : platform::monotonicDeadline(milliseconds);
        while (!m_signalled) {
            error = infinite ? pthread_cond_wait(&m_cond, &m_mutex)
                             : pthread_cond_timedwait(&m_cond, &m_mutex, &deadline);
            if (error == ETIMEDOUT)
                break;
            if (error != 0 && error != EINTR) {
                pthread_mutex_unlock(&m_mutex);
                errno = error;
                return WAIT_FAILED;
            }
        }
    }
    if (m_signalled) {
        if (!m_manualReset)
            m_signalled = false;
    } else {
        result = WAIT_TIMEOUT;
    }
    pthread_mutex_unlock(&m_mutex);
    return result;
}

bool EventHandle::set()
{
    return store(true);
}

bool EventHandle::reset()
{
    return store(false);
}

bool EventHandle::store(bool signalled)
{
    if (!m_valid) {
        errno = EINVAL;
        return false;
    }
    int error = pthread_mutex_lock(&m_mutex);
    if (error != 0) {
        errno = error;
        return false;
    }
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
