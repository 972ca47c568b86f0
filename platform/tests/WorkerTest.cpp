/*
 * Checks that a Worker runs a function on a thread of its own, passes it a stop token and joins it
 * in WaitForEnd or on destruction. The tests keep step with the run through Flag objects and read
 * its results after a join or after a Flag the run sets last. Elapsed times have wide margins,
 * which still tell a wait ended by a stop from one that ran its full sixty seconds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Worker.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::Worker;

// Far longer than any wait here takes, even on a loaded machine.
constexpr auto kLong = 60s;
// What a wait that a stop ends must stay below.
constexpr auto kWokenWithin = 30s;

// A flag one thread sets and another waits for.
class Flag {
public:
    void Set()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_set = true;
        // Notified under the lock, so a waiter cannot return and destroy the Flag while notify_all
        // is still running.
        m_changed.notify_all();
    }
    // Returns false on timeout. The flag is not cleared again, so a Set that comes before the wait
    // is not lost.
    bool WaitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, timeout, [this] { return m_set; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = false;
};

TEST(Worker, ABoundedWaitLastsItsTimeoutWithoutAStopAndEndsAtOnceWithOne)
{
    std::stop_source source;
    auto begun = Clock::now();
    EXPECT_FALSE(Worker::WaitForStop(source.get_token(), 50ms));
    EXPECT_GE(Clock::now() - begun, 50ms);
    EXPECT_FALSE(Worker::WaitForStop(std::stop_token{}, 1ms)) << "a token that cannot be stopped only times out";

    source.request_stop();
    begun = Clock::now();
    EXPECT_TRUE(Worker::WaitForStop(source.get_token(), kLong));
    // A zero timeout must still report a stop requested earlier.
    EXPECT_TRUE(Worker::WaitForStop(source.get_token(), 0ms));
    EXPECT_LT(Clock::now() - begun, kWokenWithin);
}

TEST(Worker, AStopRequestWakesTheRunsBoundedWaitAndWaitForEndJoinsIt)
{
    Worker worker;
    EXPECT_FALSE(worker.StopRequested());
    EXPECT_TRUE(worker.WaitForEnd(0ms)) << "nothing started";
    Flag waiting;
    std::atomic<bool> stopped{false};
    const auto begun = Clock::now();
    worker.Start([&](std::stop_token stop) {
        waiting.Set();
        stopped = Worker::WaitForStop(stop, kLong);
    });
    ASSERT_TRUE(waiting.WaitFor(kLong));
    EXPECT_FALSE(worker.StopRequested());
    EXPECT_FALSE(worker.WaitForEnd(20ms)) << "the run waits for its stop";
    worker.RequestStop();
    EXPECT_TRUE(worker.StopRequested());
    ASSERT_TRUE(worker.WaitForEnd(kLong));
    EXPECT_TRUE(stopped);
    EXPECT_LT(Clock::now() - begun, kWokenWithin);

    // The next run has a stop token of its own.
    std::atomic<bool> stoppedAtStart{true};
    // stoppedAtStart begins as true, so the check fails if the run did not happen or inherited the
    // earlier stop.
    worker.Start([&](std::stop_token stop) { stoppedAtStart = stop.stop_requested(); });
    ASSERT_TRUE(worker.WaitForEnd(kLong));
    EXPECT_FALSE(stoppedAtStart);
}

TEST(Worker, DestroyingTheWorkerAsksItsRunToStopAndJoinsIt)
{
    // Declared outside the block because the run writes them until the worker's destructor has
    // joined it.
    std::atomic<bool> stopped{false}, returned{false};
    const auto begun = Clock::now();
    {
        Worker worker;
        worker.Start([&](std::stop_token stop) {
            stopped = Worker::WaitForStop(stop, kLong);
            // Still running when the destructor has asked for the stop: only a join waits for what follows.
            std::this_thread::sleep_for(20ms);
            returned = true;
        });
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(returned);
    EXPECT_LT(Clock::now() - begun, kWokenWithin);
}

TEST(Worker, ARunStartsTheNextFromItsOwnThreadAndBothAreJoined)
{
    std::atomic<int> returned{0};
    // Plain ids suffice: each is written by one run and compared only after both runs have been
    // joined.
    std::thread::id first, second;
    Flag secondRuns;
    {
        Worker worker;
        worker.Start([&](std::stop_token) {
            first = std::this_thread::get_id();
            // The inner lambda refers to the test's locals, not to the outer lambda's frame, so it
            // can go on after the outer run has returned.
            worker.Start([&](std::stop_token stop) {
                second = std::this_thread::get_id();
                secondRuns.Set();
                Worker::WaitForStop(stop, kLong);
                ++returned;
            });
            ++returned;
        });
        ASSERT_TRUE(secondRuns.WaitFor(kLong));
        EXPECT_FALSE(worker.WaitForEnd(20ms)) << "the second run waits for its stop";
        worker.RequestStop();
        EXPECT_TRUE(worker.WaitForEnd(kLong));
        EXPECT_EQ(returned.load(), 2);
    }
    EXPECT_NE(first, second);
}

TEST(Worker, ARunThatDestroysItsWorkerGoesOnAlone)
{
    // Shared with the run, which outlives this test's frame for the little it does after its last step.
    struct Steps {
        Flag started, goOn, finished;
        std::atomic<bool> stopRequested{false};
    };
    auto steps = std::make_shared<Steps>();
    auto* worker = new Worker();
    // The run keeps its own share of steps. Its closure and token are still used after the delete,
    // so neither may depend on the worker being alive.
    worker->Start([worker, steps](std::stop_token stop) {
        steps->started.Set();
        steps->goOn.WaitFor(kLong);
        delete worker;
        steps->stopRequested = stop.stop_requested();
        steps->finished.Set();
    });
    ASSERT_TRUE(steps->started.WaitFor(kLong));
    // The run deletes the worker only after this point, when Start has already returned to this
    // thread.
    steps->goOn.Set();
    ASSERT_TRUE(steps->finished.WaitFor(kLong));
    EXPECT_TRUE(steps->stopRequested) << "the destructor asks the run to stop, and its token outlives the worker";
}

}  // namespace
