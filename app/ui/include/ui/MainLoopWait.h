#pragma once
// A wait that may be waited out on the main thread: what it waits for (a listener, a block on the global queue)
// may itself need the main thread, so there the main run loop keeps turning instead of blocking.
#include <condition_variable>
#include <mutex>

#include "host/RunLoop.h"
#include "host/Thread.h"

// Waits with lock held until done() holds; changed is notified whenever done() may have become true.
template <typename Done>
void WaitTurningMainLoop(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Done done)
{
    while (!done()) {
        if (!host::isMainThread()) {
            changed.wait(lock, done);
            return;
        }
        lock.unlock();
        host::RunLoop::main().runFor(0.005);
        lock.lock();
    }
}
