#pragma once
#include <semaphore.h>

// System-wide named semaphores that mark an open camera.
class CToolMutex {
public:
    virtual ~CToolMutex() = default;
    virtual int CreateMutex(const char* name, sem_t** semaphore) = 0;
    virtual int ReleaseMutex(sem_t* semaphore) = 0;
};
