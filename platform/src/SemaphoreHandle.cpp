#include "platform/SemaphoreHandle.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "WaitDeadline.h"

namespace {

constexpr mode_t kSemaphoreMode = 0600;  // the current user's processes only
// A wait without a time-out looks at the handle's state this often: close ends it without further posts.
constexpr unsigned long kWaitSliceMs = 20;

// Linux keeps the semaphore "/NAME" as /dev/shm/sem.NAME.
bool ownedByThisUser(const std::string& name)
{
    const std::string file = "/dev/shm/sem." + (name.empty() || name[0] != '/' ? name : name.substr(1));
    struct stat st {};
    return lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

SemaphoreHandle::SemaphoreHandle(const char* name, long initialCount)
    : HandleObj(HANDLE_TYPE_SEMAPHORE), m_name(name ? name : "/sem")
{
    // A semaphore that cannot be opened is not reported here; its waits and posts fail. One of the same name that
    // another user made is not joined.
    unsigned int count = initialCount > 0 ? static_cast<unsigned int>(initialCount) : 0;
    sem_t* sem = sem_open(m_name.c_str(), O_CREAT, kSemaphoreMode, count);
    if (sem != SEM_FAILED && !ownedByThisUser(m_name)) {
        sem_close(sem);
        sem = SEM_FAILED;
    }
    m_sem = sem == SEM_FAILED ? nullptr : sem;
}

SemaphoreHandle::~SemaphoreHandle() { close(); }

bool SemaphoreHandle::close()
{
    std::unique_lock<std::mutex> lock(m_waitersMutex);
    if (m_closed)
        return false;
    m_closed = true;
    if (m_sem) {
        // One post releases a waiter at once; the others notice the close within a slice of their wait. No more
        // posts go out: the count is shared with other processes.
        sem_post(m_sem);
        m_waitersLeft.wait(lock, [this] { return m_waiters == 0; });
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
    } else {
        const bool infinite = platform::isInfiniteWait(milliseconds);
        const timespec end = infinite ? timespec{} : platform::monotonicDeadline(milliseconds);
        for (;;) {
            timespec slice = platform::monotonicDeadline(kWaitSliceMs);
            const bool last = !infinite && (slice.tv_sec > end.tv_sec ||
                                            (slice.tv_sec == end.tv_sec && slice.tv_nsec >= end.tv_nsec));
            if (last)
                slice = end;
            while ((result = sem_clockwait(sem, CLOCK_MONOTONIC, &slice)) != 0 && errno == EINTR) {
            }
            if (result == 0 || errno != ETIMEDOUT || last)
                break;
            std::lock_guard<std::mutex> lock(m_waitersMutex);
            if (m_closed)
                break;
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
