#pragma once
#include <memory>

#include "platform/HandleObj.h"

struct ThreadState;

// A thread started on the handle's routine. The thread and the handle share the thread's state (its routine,
// platform thread and completion event), so closing the handle while the thread runs is safe: the state lives
// until both are done, and a closed handle that nobody joined detaches its thread.
class ThreadHandle : public HandleObj {
public:
    ThreadHandle(LPTHREAD_START_ROUTINE routine, void* argument);
    ~ThreadHandle() override;

    // Starts the platform thread; the result (0, or the platform error) is kept as the start result.
    int start();
    int startResult() const { return m_startResult; }

    bool close() override;                                  // true while the handle held its thread
    long wait_object(unsigned long milliseconds) override;  // waits for the routine's return

    // Joins the thread once; later calls give the first join's result.
    int join();
    // Round-robin scheduling with the given priority; the platform result (0 success).
    int setPriority(int priority);

private:
    std::shared_ptr<ThreadState> m_state;
    int m_startResult = -1;
};
