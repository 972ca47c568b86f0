#include "platform/SemaphoreHandle.h"

#include <errno.h>
#include <fcntl.h>

#include <chrono>

#include "WaitDeadline.h"

namespace {
constexpr mode_t kSemaphoreMode = 0600;  // the current user's processes only
}

SemaphoreHandle::SemaphoreHandle(const char* name, long initialCount)
    : HandleObj(HANDLE_TYPE_SEMAPHORE), m_name(name ? name : "/sem")
{
    // A semaphore that cannot be opened is not reported here; its waits and posts fail.
    unsigned int count = initialCount > 0 ? static_cast<unsigned int>(initialCount) : 0;
    sem_t* sem = sem_open(m_name.c_str(), O_CREAT, kSemaphoreMode, count);
    m_sem = sem == SEM_FAILED ? nullptr : sem;
}

SemaphoreHandle::~SemaphoreHandle()
{
    close();
}

bool SemaphoreHandle::close()
{
    std::unique_lock<std::mutex> lock(m_waitersMutex);
    if (m_closed)
        return false;
    m_closed = true;
    if (m_sem) {
        // Post until this process's waiters have left (another process may take a post first), so that the
        // object is not deleted under a thread still inside wait_object.
        sem_post(m_sem);
        while (m_waiters > 0) {
            if (!m_waitersLeft.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_waiters == 0; }))
                sem_post(m_sem);
        }
        sem_close(m_sem);
        sem_unlink(m_name.c_str());
        m_sem = nullptr;
    }
    return false;
}

long SemaphoreHandle::wait_object(unsigned long milliseconds)
{
    sem_t* sem;
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        if (m_closed || !m_sem)
            return WAIT_FAILED;
        sem = m_sem;
        ++m_waiters;
    }
    int result;
    int error = 0;
    if (milliseconds == 0) {
        result = sem_trywait(sem);
    } else if (platform::isInfiniteWait(milliseconds)) {
        while ((result = sem_wait(sem)) != 0 && errno == EINTR) {
        }
    } else {
        timespec deadline = platform::monotonicDeadline(milliseconds);
        while ((result = sem_clockwait(sem, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
        }
    }
    if (result != 0)
        error = errno;

    std::lock_guard<std::mutex> lock(m_waitersMutex);
    long outcome = WAIT_OBJECT_0;
    if (m_closed)
        outcome = WAIT_FAILED;
    else if (result != 0)
        outcome = (error == EAGAIN || error == ETIMEDOUT) ? WAIT_TIMEOUT : WAIT_FAILED;
    if (--m_waiters == 0)
        m_waitersLeft.notify_all();
    if (outcome == WAIT_FAILED && error != 0)
        errno = error;
    return outcome;
}

bool SemaphoreHandle::release()
{
    std::lock_guard<std::mutex> lock(m_waitersMutex);
    return !m_closed && m_sem && sem_post(m_sem) == 0;
}
