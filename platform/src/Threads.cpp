/*
 * A flat C interface over ThreadHandle: CreateThread hands the object itself out as a HANDLE, and
 * the later calls turn it back through HandleObj::as and test the result for null before using it.
 */
#include "platform/Threads.h"

#include <errno.h>
#include <time.h>

#include "platform/ThreadHandle.h"

extern "C" {

HANDLE CreateThread(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine, void* argument,
                    unsigned long flags, unsigned long* threadId)
{
    auto* thread = new ThreadHandle(routine, argument);
    int result = thread->start();
    if (threadId)
        *threadId = static_cast<unsigned long>(result);
    // After a failed start no thread uses the object, so it is deleted here and the caller gets
    // null.
    if (result != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

HANDLE _beginthreadex(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine, void* argument,
                      unsigned long flags, unsigned long* threadId)
{
    return CreateThread(attributes, stackSize, routine, argument, flags, threadId);
}

int SetThreadPriority(HANDLE handle, int priority)
{
    ThreadHandle* thread = HandleObj::as<ThreadHandle>(handle, HANDLE_TYPE_THREAD);
    return thread ? thread->setPriority(priority) : EINVAL;
}

BOOL GetExitCodeThread(HANDLE handle, unsigned long* code)
{
    ThreadHandle* thread = HandleObj::as<ThreadHandle>(handle, HANDLE_TYPE_THREAD);
    if (!thread)
        return FALSE;
    // Blocks until the routine has returned, unless an earlier join already finished the thread.
    int result = thread->join();
    if (code)
        *code = static_cast<unsigned long>(result);
    return TRUE;
}

void Sleep(unsigned long milliseconds)
{
    timespec remaining{};
    // 1500 ms becomes 1 s and 500000000 ns; the split keeps tv_nsec below the full second that
    // nanosleep rejects.
    remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // A signal handler that interrupts the sleep does not shorten it.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
}
