#include "platform/ThreadHandle.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <mutex>

#include "platform/EventHandle.h"

// What the thread and its handle share. The handle's reference goes with CloseHandle, the thread's when its
// routine has returned and the completion event is set.
struct ThreadState {
    LPTHREAD_START_ROUTINE routine = nullptr;
    void* argument = nullptr;
    pthread_t thread{};
    EventHandle completion{true};

    std::mutex mutex;      // guards the flags below
    std::mutex joinMutex;  // one join at a time
    bool running = false;  // pthread_create succeeded
    bool joining = false;
    bool joined = false;
    bool detached = false;
    int joinResult = 0;
};

namespace {

// The platform thread's body: runs the routine, then signals completion.
void* ThreadFunc(void* start)
{
    auto* holder = static_cast<std::shared_ptr<ThreadState>*>(start);
    std::shared_ptr<ThreadState> state = std::move(*holder);
    delete holder;
    unsigned long result = state->routine(state->argument);
    state->completion.set();
    return reinterpret_cast<void*>(static_cast<uintptr_t>(result));
}

}  // namespace

ThreadHandle::ThreadHandle(LPTHREAD_START_ROUTINE routine, void* argument)
    : HandleObj(HANDLE_TYPE_THREAD), m_state(std::make_shared<ThreadState>())
{
    m_state->routine = routine;
    m_state->argument = argument;
}

ThreadHandle::~ThreadHandle() { close(); }

int ThreadHandle::start()
{
    if (!m_state->routine) {
        m_startResult = EINVAL;
        return m_startResult;
    }
    auto* holder = new std::shared_ptr<ThreadState>(m_state);
    m_startResult = pthread_create(&m_state->thread, nullptr, ThreadFunc, holder);
    if (m_startResult != 0)
        delete holder;
    else
        m_state->running = true;
    return m_startResult;
}

bool ThreadHandle::close()
{
    if (!m_state)
        return false;
    // A thread whose routine has returned is only finishing its exit: join it, so that once its handle is closed
    // none of its code runs any more (a caller that waited for the thread may unload the module it runs in).
    if (m_state->completion.wait_object(0) == WAIT_OBJECT_0)
        join();
    {
        // Nobody can join through this handle any more: let the thread clean up after itself. A join in progress
        // on another thread finishes the thread's resources instead.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->running && !m_state->joined && !m_state->joining && !m_state->detached) {
            pthread_detach(m_state->thread);
            m_state->detached = true;
        }
    }
    m_state.reset();
    return true;
}

long ThreadHandle::wait_object(unsigned long milliseconds)
{
    if (!m_state)
        return WAIT_FAILED;
    return m_state->completion.wait_object(milliseconds);
}

int ThreadHandle::join()
{
    if (!m_state)
        return EINVAL;
    std::shared_ptr<ThreadState> state = m_state;
    std::lock_guard<std::mutex> joinLock(state->joinMutex);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->running)
            return ESRCH;
        if (state->joined || state->detached)
            return state->joinResult;
        state->joining = true;
    }
    int result = pthread_join(state->thread, nullptr);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->joining = false;
    if (result == 0) {
        state->joined = true;
        state->joinResult = 0;
    }
    return result;
}

int ThreadHandle::setPriority(int priority)
{
    if (!m_state)
        return EINVAL;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->running || m_state->joined)
        return ESRCH;
    sched_param parameter{};
    parameter.sched_priority = priority;
    return pthread_setschedparam(m_state->thread, SCHED_RR, &parameter);
}
