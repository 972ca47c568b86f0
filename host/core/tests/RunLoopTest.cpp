/*
 * Checks the run loop and its timers: posting across threads, order, idle waiting, stopping,
 * nested runs and a driver that takes over the waiting. Blocks and timer callbacks run on the
 * thread that owns the loop, so many tests share plain variables with them without a lock. The
 * main loop is one object used by test after test, so work, timers, a stop or a driver left behind
 * would reach the next one. That is why tests drain it before they count or time anything, and
 * invalidate long timers and remove the driver at the end.
 */
#include "host/RunLoop.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/Thread.h"

namespace {

using host::RunLoop;
using host::Timer;

// The clock of the calling thread stands still while the thread sleeps, which tells a sleeping
// loop from a polling one.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the loop in short slices until done() holds, for at most 20 seconds.
template <typename Pred>
bool runUntil(RunLoop& loop, Pred done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit)
        loop.runFor(0.02);
    // Asked again after the loop, so a condition met in the last slice still counts.
    return done();
}

TEST(RunLoop, OneLoopPerThreadAndTheMainThreadsIsMain)
{
    EXPECT_TRUE(host::isMainThread());
    EXPECT_EQ(&RunLoop::current(), &RunLoop::main());
    RunLoop* a = nullptr;
    RunLoop* b = nullptr;
    bool workerIsMain = true;
    // The pointers are only compared as addresses after the thread has ended; they must not be
    // followed then.
    std::thread([&] {
        a = &RunLoop::current();
        b = &RunLoop::current();
        workerIsMain = host::isMainThread();
    }).join();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, &RunLoop::main());
    EXPECT_FALSE(workerIsMain);
}

TEST(RunLoop, RunsBlocksPostedFromOtherThreadsInOrder)
{
    constexpr int kThreads = 4, kEach = 200;
    // One list per posting thread, since order is promised among the blocks of one thread, while
    // those of different threads may mix.
    std::vector<std::vector<int>> seen(kThreads);
    int total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // t and i are captured by value, because the block runs later, when the loop variable
            // has moved on or is gone.
            for (int i = 0; i < kEach; ++i)
                RunLoop::main().post([&, t, i] {
                    EXPECT_TRUE(host::isMainThread());
                    seen[t].push_back(i);
                    ++total;
                });
        });
    // After the joins all 4 * 200 = 800 blocks have been posted, and the main loop has only to
    // work them off.
    for (auto& th : threads)
        th.join();
    ASSERT_TRUE(runUntil(RunLoop::main(), [&] { return total == kThreads * kEach; }));
    for (const auto& s : seen)
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(s[i], i);
}

TEST(RunLoop, RunForReturnsWhatItHandledAndRunsOnlyOnItsOwnThread)
{
    RunLoop& loop = RunLoop::main();
    // Clears work left by earlier tests, so that the count returned below covers just the two
    // blocks posted here.
    loop.drain();
    int ran = 0;
    loop.post([&] { ++ran; });
    loop.post([&] { ++ran; });
    // Another thread cannot run this thread's loop.
    int foreign = -1;
    std::thread([&] { foreign = loop.runFor(0.01); }).join();
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(ran, 0);
    // runFor returns the number of blocks it handled. Both are still there, so the foreign call
    // neither ran nor dropped them.
    EXPECT_EQ(loop.runFor(0.01), 2);
    EXPECT_EQ(ran, 2);
}

TEST(RunLoop, SleepsWhileIdle)
{
    RunLoop& loop = RunLoop::main();
    loop.drain();
    // A timer far beyond the deadline must not make the loop poll.
    auto far = Timer::schedule(loop, 3600, false, [] {});
    const double cpu = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    loop.runFor(0.5);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Removes the timer from the shared loop, where it would otherwise stay pending for later
    // tests.
    far->invalidate();
    EXPECT_GE(wall, 0.5);
    // Half a second of polling would burn close to 0.5 s of processor time; 0.1 s leaves room for
    // the setup.
    EXPECT_LT(threadCpuSeconds() - cpu, 0.1);
}

TEST(RunLoop, WakesForABlockPostedWhileIdle)
{
    // A worker's loop sleeps in a long runFor; a post from here must run long before its deadline.
    std::atomic<bool> ran{false};
    // Set by the worker once its loop exists, so it both hands over the address and tells this
    // thread that it may post.
    std::atomic<RunLoop*> workerLoop{nullptr};
    std::thread worker([&] {
        workerLoop = &RunLoop::current();
        while (!ran)
            RunLoop::current().runFor(60);
    });
    while (!workerLoop)
        std::this_thread::yield();
    // The block stops the loop, so the worker's runFor returns as soon as the block has run.
    const auto start = std::chrono::steady_clock::now();
    workerLoop.load()->post([&] {
        // Set before the stop, so the worker finds it true when runFor returns and does not start
        // another wait of 60 seconds.
        ran = true;
        RunLoop::current().stop();
    });
    worker.join();
    // A missed wake-up would show only when the 60 seconds of runFor are over, so half of that
    // separates the two outcomes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(ran);
}

TEST(RunLoop, OneShotTimersFireOnceInDueOrder)
{
    RunLoop& loop = RunLoop::main();
    std::vector<int> order;
    // The later timer is scheduled first, so the order seen can come only from the due times.
    auto late = Timer::schedule(loop, 0.15, false, [&] { order.push_back(2); });
    auto early = Timer::schedule(loop, 0.03, false, [&] { order.push_back(1); });
    auto cancelled = Timer::schedule(loop, 0.06, false, [&] { order.push_back(99); });
    cancelled->invalidate();
    EXPECT_FALSE(cancelled->isValid());
    EXPECT_TRUE(early->isValid());
    ASSERT_TRUE(runUntil(loop, [&] { return order.size() >= 2; }));
    // Runs on for a while to catch a one-shot timer that fires again. The cancelled timer, had it
    // fired, would show up as 99 between 1 and 2.
    loop.runFor(0.2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(early->isValid());
    EXPECT_FALSE(late->isValid());
}

TEST(RunLoop, TimerKeepsRunningWhenItsPointerIsDropped)
{
    RunLoop& loop = RunLoop::main();
    bool fired = false;
    // The returned pointer is dropped at once, so the loop itself has to keep the timer alive
    // until it fires.
    Timer::schedule(loop, 0.01, false, [&] { fired = true; });
    EXPECT_TRUE(runUntil(loop, [&] { return fired; }));
}

TEST(RunLoop, RepeatingTimerStopsWhenInvalidatedFromAnotherThread)
{
    RunLoop& loop = RunLoop::main();
    std::atomic<int> fired{0};
    auto timer = Timer::schedule(loop, 0.01, true, [&] { ++fired; });
    ASSERT_TRUE(runUntil(loop, [&] { return fired >= 3; }));
    std::thread([&] { timer->invalidate(); }).join();
    // The invalidation is complete after the join, and the loop runs only on this thread, so no
    // firing can slip in before the count is read.
    const int atInvalidate = fired;
    loop.runFor(0.1);
    EXPECT_EQ(fired, atInvalidate);
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoop, TimerInvalidatesItselfFromItsBlock)
{
    RunLoop& loop = RunLoop::main();
    int fired = 0;
    // Declared first and captured by reference, because the block needs the pointer that schedule
    // has yet to return. The block cannot run before the loop does, and by then the pointer is
    // set.
    std::shared_ptr<Timer> timer;
    timer = Timer::schedule(loop, 0.005, true, [&] {
        if (++fired == 2)
            timer->invalidate();
    });
    ASSERT_TRUE(runUntil(loop, [&] { return fired == 2; }));
    // Time for about ten more periods of 5 ms, in which a timer still alive would show.
    loop.runFor(0.05);
    EXPECT_EQ(fired, 2);
}

TEST(RunLoop, NestedRunForKeepsPostedWorkGoing)
{
    // As a wait on the main thread does: a block runs the loop itself until a later block has run.
    RunLoop& loop = RunLoop::main();
    bool inner = false, outerDone = false, timerFired = false;
    // Both start as the opposite of what is expected, so a block that never ran cannot pass the
    // checks.
    bool nestedInside = false, nestedOutside = true;
    loop.post([&] {
        // Read before this block runs the loop itself, so it reports the state of the outermost
        // run.
        nestedOutside = loop.isNested();
        auto t = Timer::schedule(loop, 0.01, false, [&] { timerFired = true; });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The second block and the timer can run only through the inner runFor, since the outer
        // run is held up by this very block.
        while (!(inner && timerFired) && std::chrono::steady_clock::now() < limit)
            loop.runFor(0.005);
        outerDone = true;
    });
    loop.post([&] {
        inner = true;
        nestedInside = loop.isNested();
    });
    ASSERT_TRUE(runUntil(loop, [&] { return outerDone; }));
    EXPECT_TRUE(inner);
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(nestedOutside) << "a block of the outermost run";
    EXPECT_TRUE(nestedInside) << "a block run by the wait";
    EXPECT_FALSE(loop.isNested());
}

TEST(RunLoop, StopEndsRunFromAnotherThreadAndIsNotLostBeforeRun)
{
    RunLoop& loop = RunLoop::main();
    // A stop that comes before run has to be remembered; if it were dropped, the next line would
    // not return.
    loop.stop();
    loop.run();  // returns at once: the stop came first

    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.post([] {});
        loop.stop();
    });
    loop.run();
    stopper.join();

    // The stop was consumed: a later runFor runs to its deadline.
    const auto start = std::chrono::steady_clock::now();
    loop.runFor(0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(RunLoop, StopDuringANestedWaitEndsTheOuterRun)
{
    // A block that waits the way the main thread does for a lock, while a shutdown stops the loop.
    std::atomic<bool> returned{false};
    std::atomic<RunLoop*> loop{nullptr};
    std::thread owner([&] {
        RunLoop& own = RunLoop::current();
        loop = &own;
        own.post([&own] {
            // The stop is meant for the outer run, so the three nested runFor calls below must not
            // use it up.
            own.stop();
            for (int i = 0; i < 3; ++i)
                own.runFor(0.01);
        });
        own.run();
        returned = true;
    });
    // The test polls a flag before it joins, because a lost stop would make the join hang instead
    // of failing.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!returned && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(returned) << "the stop was lost in the nested wait";
    if (!returned)
        loop.load()->stop();  // lets the thread end all the same
    owner.join();
}

// A stand-in for the UI toolkit's event loop: it waits on its own condition and drains the host loop.
class FakeDriver : public RunLoop::Driver {
public:
    explicit FakeDriver(RunLoop& loop) : m_loop(loop) {}
    void runFor(double seconds) override
    {
        ++calls;
        std::unique_lock lock(m_mutex);
        // Waits on a flag and not on the bare notification, so a wake that comes before the wait
        // ends it at once.
        m_woken.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_wake; });
        m_wake = false;
        // Released before draining: a block run by drain may post more work, and if that calls
        // wake on this thread, it would lock the same mutex a second time.
        lock.unlock();
        m_loop.drain();
    }
    void wake() override
    {
        ++wakes;
        // The flag changes under the lock, so a waiter cannot miss it between testing the flag and
        // going to sleep.
        std::lock_guard lock(m_mutex);
        m_wake = true;
        m_woken.notify_all();
    }
    // Atomic because wake can come from a posting thread while the loop's own thread is in runFor.
    std::atomic<int> calls{0}, wakes{0};

private:
    RunLoop& m_loop;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_wake = false;
};

TEST(RunLoop, DriverTakesOverTheWaiting)
{
    RunLoop& loop = RunLoop::main();
    FakeDriver driver(loop);
    loop.setDriver(&driver);
    std::atomic<bool> ran{false};
    bool timerFired = false;
    auto timer = Timer::schedule(loop, 0.02, false, [&] { timerFired = true; });
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loop.post([&] { ran = true; });
    });
    // Kept in a variable and checked at the end, because a failed assertion here would leave the
    // test with the thread still to be joined and the loop still pointing at a driver about to be
    // destroyed.
    const bool done = runUntil(loop, [&] { return ran && timerFired; });
    poster.join();
    loop.setDriver(nullptr);
    EXPECT_TRUE(done);
    EXPECT_GT(driver.calls, 0);
    EXPECT_GT(driver.wakes, 0);
}

TEST(RunLoop, SecondsUntilWorkTellsADriverWhenToDrain)
{
    RunLoop& loop = RunLoop::current();
    loop.drain();
    // No answer means that there is neither a waiting block nor a timer, so a driver may sleep
    // until it is woken.
    EXPECT_EQ(loop.secondsUntilWork(), std::nullopt);
    auto later = Timer::schedule(loop, 5.0, false, [] {});
    auto sooner = Timer::schedule(loop, 0.5, false, [] {});
    // The nearest timer decides: 0.5 s here, not 5.0 s. The value can only shrink as time passes,
    // so 0.5 is a firm upper limit, while 0.3 allows for a slow machine.
    auto due = loop.secondsUntilWork();
    ASSERT_TRUE(due);
    EXPECT_GT(*due, 0.3);
    EXPECT_LE(*due, 0.5);
    loop.post([] {});
    // A waiting block outranks the timers and gives zero, which means drain now.
    EXPECT_EQ(loop.secondsUntilWork(), 0.0);
    loop.drain();
    // Invalidated timers no longer count as work, so the answer is empty again.
    sooner->invalidate();
    later->invalidate();
    EXPECT_EQ(loop.secondsUntilWork(), std::nullopt);
}

}  // namespace
