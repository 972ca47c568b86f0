#include "platform/MutexHandle.h"

#include <errno.h>

#include "WaitDeadline.h"

MutexHandle::MutexHandle() : HandleObj(HANDLE_TYPE_MUTEX)
{
    m_valid = pthread_mutex_init(&m_mutex, nullptr) == 0;
}

MutexHandle::~MutexHandle()
{
    close();
}

bool MutexHandle::close()
{
    if (!m_valid)
        return false;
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
        timespec deadline = platform::monotonicDeadline(milliseconds);
        error = pthread_mutex_clocklock(&m_mutex, CLOCK_MONOTONIC, &deadline);
    }
    if (error == 0)
        return WAIT_OBJECT_0;
    if (error == EBUSY || error == ETIMEDOUT)
        return WAIT_TIMEOUT;
    errno = error;
    return WAIT_FAILED;
}

bool MutexHandle::release()
{
    return m_valid && pthread_mutex_unlock(&m_mutex) == 0;
}
