#pragma once
#include "Framework/Tool/CToolMutex.h"

class CToolMutexForMac : public CToolMutex {
public:
    // Creates the named semaphore (exclusively, mode 0600, value 1) and stores the result in *semaphore, which is
    // SEM_FAILED when the name exists already or cannot be a semaphore name. Always 0. Names are never removed.
    int CreateMutex(const char* name, sem_t** semaphore) override;
    // Closes a semaphore that CreateMutex opened; SEM_FAILED and NULL are ignored. Always 0.
    int ReleaseMutex(sem_t* semaphore) override;
};
