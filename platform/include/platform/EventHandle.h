#pragma once
#include <pthread.h>

#include "platform/HandleObj.h"

// An event: a flag under a mutex with a condition (on the monotonic clock) that waiters sleep on. Setting a
// manual-reset event wakes every waiter and the flag stays set until reset; setting an auto-reset event lets
// exactly one wait succeed, which clears the flag. Closing releases the waiters (their waits fail) and waits
// until they have left; the mutex and conditions go with the object.
class EventHandle : public HandleObj {
public:
    explicit EventHandle(bool manualReset);
    ~EventHandle() override;

    bool close() override;  // true the first time
    long wait_object(unsigned long milliseconds) override;

    // false with errno set when a platform call fails
    bool set();
    bool reset();

    bool manualReset() const { return m_manualReset; }

private:
    bool store(bool signalled);

    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    pthread_cond_t m_left;  // a waiter left: what close waits for
    bool m_made = false;    // the mutex and the conditions exist (until the destructor)
    bool m_valid = false;   // open: made and not closed; under the mutex
    int m_waiters = 0;      // threads inside wait_object; under the mutex
    bool m_signalled = false;
    bool m_manualReset;
};
