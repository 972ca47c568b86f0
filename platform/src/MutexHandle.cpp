/*
 * Wraps a pthread mutex as a waitable handle. wait_object locks it, release unlocks it, and
 * m_valid makes both fail once close has destroyed the mutex or when its initialisation failed.
 */
#include "platform/MutexHandle.h"

#include <errno.h>

#include "WaitDeadline.h"

// ThreadSanitizer does not know pthread_mutex_clocklock and would report every unlock after it as a fault; its
// builds take the wall-clock timed lock instead.
#if defined(__SANITIZE_THREAD__)
#define PLATFORM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLATFORM_THREAD_SANITIZER 1
#endif
#endif

namespace {

int lockWithin(pthread_mutex_t* mutex, unsigned long milliseconds)
{
#ifdef PLATFORM_THREAD_SANITIZER
    timespec deadline = platform::deadlineOn(CLOCK_REALTIME, milliseconds);
    return pthread_mutex_timedlock(mutex, &deadline);
#else
    // The deadline must be on the clock the lock call measures against; the monotonic one keeps
    // wall-clock changes from stretching or cutting the wait.
    timespec deadline = platform::monotonicDeadline(milliseconds);
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

}  // namespace

MutexHandle::MutexHandle() : HandleObj(HANDLE_TYPE_MUTEX) { m_valid = pthread_mutex_init(&m_mutex, nullptr) == 0; }

MutexHandle::~MutexHandle() { close(); }

bool MutexHandle::close()
{
    if (!m_valid)
        return false;
    // Nobody may hold or wait for the mutex at this point; destroying a locked one is undefined.
    pthread_mutex_destroy(&m_mutex);
    m_valid = false;
    return true;
}

long MutexHandle::wait_object(unsigned long milliseconds)
{
    if (!m_valid)
        return WAIT_FAILED;
    int error;
    if (milliseconds == 0) {
        error = pthread_mutex_trylock(&m_mutex);
    } else if (platform::isInfiniteWait(milliseconds)) {
        error = pthread_mutex_lock(&m_mutex);
    } else {
        error = lockWithin(&m_mutex, milliseconds);
    }
    if (error == 0)
        return WAIT_OBJECT_0;
    // EBUSY comes from the single try at 0 milliseconds, ETIMEDOUT from the timed lock.
    if (error == EBUSY || error == ETIMEDOUT)
        return WAIT_TIMEOUT;
    // pthread calls return their error instead of setting errno, so it is passed on here.
    errno = error;
    return WAIT_FAILED;
}

bool MutexHandle::release() { return m_valid && pthread_mutex_unlock(&m_mutex) == 0; }
