#pragma once
// One run loop per thread: posted blocks and due timers run inside runFor. A thread's loop is made on first use.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "host/Export.h"

namespace host {

class Timer;

class HOST_API RunLoop {
public:
    using Block = std::function<void()>;

    static RunLoop& current();
    static RunLoop& main();

    // Queues a block; any thread may post. Blocks run in the order posted.
    void post(Block block);
    // Runs posted blocks and due timers until the deadline, sleeping while idle (never spins). Only the loop's own
    // thread runs it. Returns the number of blocks and timer firings handled.
    int runFor(double seconds);
    // Runs until stop() is called (from any thread). A stop ends the outermost run() or runFor() of the loop: one
    // nested inside a block (a wait that keeps the loop turning) runs to its deadline and leaves the stop to it. A
    // stop that comes while the loop is not running ends the next one at once, so that a stop sent just before
    // run() starts is not lost. A loop run from another thread than its own returns at once.
    void run();
    void stop();

    // The UI toolkit can take over the main loop: while a driver is set, runFor on the main thread hands the
    // waiting to it (it must process toolkit events and call drain() regularly). wake() is called, from any thread
    // and with the loop's lock held, when a block or timer arrives: it must only make runFor return or drain soon.
    struct Driver {
        virtual ~Driver() = default;
        virtual void runFor(double seconds) = 0;
        virtual void wake() = 0;
    };
    void setDriver(Driver* driver);
    int drain();  // runs what is due now without waiting
    // Whether a run of the loop is under way inside another on its thread's stack: a block waits with the loop
    // turning. Only the loop's own thread asks.
    bool isNested() const;
    // Seconds until the loop has work: 0 while blocks are queued, else the time to the earliest timer; nullopt
    // when nothing is queued or scheduled. A driver sets its toolkit timer by it after each drain().
    std::optional<double> secondsUntilWork();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;
    ~RunLoop();

private:
    friend class Timer;
    RunLoop();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A one-shot or repeating timer on a run loop. Its block runs on the loop's thread. The loop keeps a scheduled
// timer: dropping the returned pointer does not stop it, invalidate() (from any thread) does. After invalidate()
// returns, no new firing starts. A repeating interval is at least 0.1 ms; late firings are not caught up.
class HOST_API Timer : public std::enable_shared_from_this<Timer> {
public:
    static std::shared_ptr<Timer> schedule(RunLoop& loop, double intervalSeconds, bool repeats,
                                           std::function<void()> block);
    void invalidate();
    bool isValid() const;

    ~Timer();

private:
    friend class RunLoop;
    Timer() = default;
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace host
