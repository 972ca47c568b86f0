#include "host/RunLoop.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "RunLoopCore.h"
#include "host/Thread.h"

namespace host {

using detail::Clock;
using detail::LoopCore;
using detail::TimerSlot;

namespace detail {

std::shared_ptr<TimerSlot> LoopCore::earliestLocked() const
{
    std::shared_ptr<TimerSlot> best;
    for (const auto& t : timers)
        if (!best || t->due < best->due || (t->due == best->due && t->order < best->order))
            best = t;
    return best;
}

void LoopCore::removeLocked(const TimerSlot* slot)
{
    timers.erase(std::remove_if(timers.begin(), timers.end(), [slot](const auto& t) { return t.get() == slot; }),
                 timers.end());
}

}  // namespace detail

namespace {

// Runs the blocks that are queued now and the timers due now, each once. Blocks are taken one at a time, so a
// nested runFor inside a block sees the rest of the queue.
int drainCore(LoopCore& core)
{
    int handled = 0;
    std::unique_lock lock(core.mutex);
    for (std::size_t n = core.posted.size(); n > 0 && !core.posted.empty(); --n) {
        RunLoop::Block block = std::move(core.posted.front());
        core.posted.pop_front();
        lock.unlock();
        if (block)
            block();
        ++handled;
        block = nullptr;  // destroyed outside the lock: its captures may post
        lock.lock();
    }
    const Clock::time_point now = Clock::now();
    // Each timer that is due fires once per drain, even when it is late by several intervals.
    std::vector<TimerSlot*> fired;
    for (;;) {
        std::shared_ptr<TimerSlot> t = core.earliestLocked();
        if (!t || t->due > now || std::find(fired.begin(), fired.end(), t.get()) != fired.end())
            break;
        std::shared_ptr<const std::function<void()>> block = t->block;
        if (t->repeats) {
            t->due += t->interval;
            if (t->due <= now)
                t->due = now + t->interval;
            fired.push_back(t.get());
        } else {
            t->valid = false;
            t->block.reset();
            core.removeLocked(t.get());
        }
        lock.unlock();
        if (block && *block)
            (*block)();
        ++handled;
        block.reset();
        lock.lock();
    }
    return handled;
}

// Runs the loop until the deadline (none: until stopped). A stop request ends the outermost invocation only: a
// nested one (a wait on the main thread that keeps the loop turning) runs to its deadline and leaves the stop to
// the loop it runs inside, which would otherwise never hear of it.
int runCore(LoopCore& core, std::optional<Clock::time_point> deadline)
{
    int handled = 0;
    // Only the owner thread runs the loop; a block that throws leaves the count right too.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(core.depth);
    const bool outermost = core.depth == 1;
    for (;;) {
        handled += drainCore(core);
        std::unique_lock lock(core.mutex);
        if (core.stopRequested && outermost) {
            core.stopRequested = false;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (deadline && now >= *deadline)
            break;
        std::optional<Clock::time_point> wakeAt = deadline;
        if (auto t = core.earliestLocked())
            wakeAt = wakeAt ? std::min(*wakeAt, t->due) : t->due;
        if (!core.posted.empty() || (wakeAt && *wakeAt <= now))
            continue;
        if (RunLoop::Driver* driver = core.driver) {
            // The toolkit waits for events meanwhile; it calls drain() and returns when woken or after the time.
            const double seconds = wakeAt ? std::chrono::duration<double>(*wakeAt - now).count() : 3600.0;
            lock.unlock();
            driver->runFor(seconds);
            continue;
        }
        if (wakeAt)
            core.changed.wait_until(lock, *wakeAt);
        else
            core.changed.wait(lock);
    }
    return handled;
}

// Seconds to a deadline, bounded so that the clock arithmetic cannot overflow (about 115 days at most).
Clock::time_point deadlineAfter(double seconds)
{
    if (!(seconds > 0))
        seconds = 0;
    seconds = std::min(seconds, 1e7);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

bool onOwnThread(const LoopCore& core) { return gettid() == core.owner; }

}  // namespace

RunLoop::RunLoop() : m_impl(std::make_unique<Impl>()) { m_impl->core->owner = gettid(); }

RunLoop::~RunLoop()
{
    // Timers still scheduled on a loop whose thread ends never fire; their blocks are released here.
    std::vector<std::shared_ptr<TimerSlot>> timers;
    std::deque<Block> posted;
    {
        std::lock_guard lock(m_impl->core->mutex);
        timers.swap(m_impl->core->timers);
        posted.swap(m_impl->core->posted);
        for (auto& t : timers) {
            t->valid = false;
            t->block.reset();
        }
    }
}

RunLoop& RunLoop::main()
{
    // Never destroyed: other threads may post to it while the process exits.
    static RunLoop* loop = [] {
        auto* l = new RunLoop();
        l->m_impl->core->owner = getpid();
        return l;
    }();
    return *loop;
}

RunLoop& RunLoop::current()
{
    if (isMainThread())
        return main();
    thread_local std::unique_ptr<RunLoop> loop(new RunLoop());
    return *loop;
}

void RunLoop::post(Block block)
{
    LoopCore& core = *m_impl->core;
    std::lock_guard lock(core.mutex);
    core.posted.push_back(std::move(block));
    core.wakeLocked();
}

int RunLoop::runFor(double seconds)
{
    LoopCore& core = *m_impl->core;
    if (!onOwnThread(core))
        return 0;
    return runCore(core, deadlineAfter(seconds));
}

void RunLoop::run()
{
    LoopCore& core = *m_impl->core;
    if (onOwnThread(core))
        runCore(core, std::nullopt);
}

void RunLoop::stop()
{
    LoopCore& core = *m_impl->core;
    std::lock_guard lock(core.mutex);
    core.stopRequested = true;
    core.wakeLocked();
}

void RunLoop::setDriver(Driver* driver)
{
    LoopCore& core = *m_impl->core;
    std::lock_guard lock(core.mutex);
    core.driver = driver;
    core.changed.notify_all();
}

int RunLoop::drain()
{
    LoopCore& core = *m_impl->core;
    if (!onOwnThread(core))
        return 0;
    return drainCore(core);
}

bool RunLoop::isNested() const { return m_impl->core->depth > 1; }

std::optional<double> RunLoop::secondsUntilWork()
{
    LoopCore& core = *m_impl->core;
    std::lock_guard lock(core.mutex);
    if (!core.posted.empty())
        return 0.0;
    std::shared_ptr<TimerSlot> t = core.earliestLocked();
    if (!t)
        return std::nullopt;
    return std::max(0.0, std::chrono::duration<double>(t->due - Clock::now()).count());
}

}  // namespace host
