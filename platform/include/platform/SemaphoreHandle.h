#pragma once
#include <semaphore.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/HandleObj.h"

// A system-wide named semaphore, created for the current user only (0600). A NULL name means "/sem".
class SemaphoreHandle : public HandleObj {
public:
    SemaphoreHandle(const char* name, long initialCount);
    ~SemaphoreHandle() override;

    // Releases this process's waiters (their waits fail), closes the semaphore and removes its name. Returns false.
    bool close() override;
    long wait_object(unsigned long milliseconds) override;  // honours the time-out
    bool release();

    const std::string& name() const { return m_name; }

private:
    sem_t* m_sem = nullptr;
    std::string m_name;
    bool m_closed = false;
    // The waiters inside wait_object, so that close can let them leave before the object goes.
    std::mutex m_waitersMutex;
    std::condition_variable m_waitersLeft;
    int m_waiters = 0;
};
