#pragma once
// The shared state behind a run loop and its timers. A timer refers to its loop weakly, so that invalidating a
// timer whose thread has ended is harmless.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/RunLoop.h"

namespace host::detail {

using Clock = std::chrono::steady_clock;

struct LoopCore;

struct TimerSlot {
    // Shared so that a firing can run the block outside the loop's lock while another thread invalidates.
    std::shared_ptr<const std::function<void()>> block;  // guarded by the loop's mutex
    Clock::duration interval{};
    bool repeats = false;
    Clock::time_point due{};  // guarded by the loop's mutex
    std::uint64_t order = 0;  // ties between equal due times go by scheduling order
    std::atomic<bool> valid{true};
    std::weak_ptr<LoopCore> loop;
};

struct LoopCore {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<RunLoop::Block> posted;
    std::vector<std::shared_ptr<TimerSlot>> timers;
    RunLoop::Driver* driver = nullptr;
    bool stopRequested = false;
    int depth = 0;  // invocations of the loop running now, nested ones included; touched by the owner only
    std::uint64_t nextOrder = 0;
    pid_t owner = 0;  // the thread that runs this loop

    // Wakes a waiting runFor (and the toolkit, when it drives the loop). Called with mutex held.
    void wakeLocked()
    {
        changed.notify_all();
        if (driver)
            driver->wake();
    }
    // The valid timer that is due first, or nullptr. Called with mutex held.
    std::shared_ptr<TimerSlot> earliestLocked() const;
    void removeLocked(const TimerSlot* slot);
};

}  // namespace host::detail

namespace host {
struct RunLoop::Impl {
    std::shared_ptr<detail::LoopCore> core = std::make_shared<detail::LoopCore>();
};
}  // namespace host
