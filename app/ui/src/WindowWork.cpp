/*
 * Counts the blocks handed to the global queue so that WaitForWindowWork can wait until none is
 * left; RunWindowWork raises g_running and finishOne lowers it, both under g_lock.
 */
#include "ui/WindowWork.h"

#include <condition_variable>
#include <mutex>

#include "host/Dispatch.h"
#include "ui/MainLoopWait.h"

namespace {

std::mutex g_lock;
std::condition_variable g_idle;
int g_running = 0;

void finishOne()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (--g_running == 0)
        g_idle.notify_all();
}

}  // namespace

void RunWindowWork(std::function<void()> block)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Counted before the block is queued, so a wait that begins right after this call already
        // includes it.
        ++g_running;
    }
    host::dispatch::async(host::dispatch::globalQueue(), [block = std::move(block)] {
        struct Finish {
            // As a destructor this also runs when the block throws, so the count cannot stay
            // raised.
            ~Finish() { finishOne(); }
        } finish;
        block();
    });
}

void WaitForWindowWork()
{
    std::unique_lock<std::mutex> hold(g_lock);
    WaitTurningMainLoop(hold, g_idle, [] { return g_running == 0; });
}
