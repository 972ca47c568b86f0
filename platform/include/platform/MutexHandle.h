#pragma once
#include <pthread.h>

#include "platform/HandleObj.h"

// A mutex (default attributes) that waits take and ReleaseMutex gives back.
class MutexHandle : public HandleObj {
public:
    MutexHandle();
    ~MutexHandle() override;

    bool close() override;                                  // true the first time
    long wait_object(unsigned long milliseconds) override;  // honours the time-out
    bool release();

private:
    pthread_mutex_t m_mutex;
    bool m_valid = false;
};
