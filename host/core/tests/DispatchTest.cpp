/*
 * Exercises async, sync and after on the main queue and the global queue. Blocks on the main queue
 * run only while the main run loop turns, so those tests turn it themselves through runMainUntil;
 * blocks on the global queue run on pool threads, so those tests merely sleep and poll through
 * waitUntil. Results travel from a block to the test through locals captured by reference, with an
 * atomic flag or count set last where another thread does the waiting. The last test shuts the
 * pool down and starts it again, judging by the number of threads.
 */
#include "host/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/RunLoop.h"
#include "host/Thread.h"

namespace {

using namespace host::dispatch;
using Clock = std::chrono::steady_clock;

// Must be called on the main thread, since a run loop does nothing when another thread calls
// runFor on it. The condition is asked between slices of 20 ms.
template <typename Pred>
bool runMainUntil(Pred done)
{
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (!done() && Clock::now() < limit)
        host::RunLoop::main().runFor(0.02);
    // Asked once more, so that a condition met during the last slice still counts.
    return done();
}

// Only sleeps and never turns the main loop, so it suits pool work; a block on the main queue
// would not run during this wait.
template <typename Pred>
bool waitUntil(Pred done)
{
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (!done() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

// Linux lists one directory per thread of the process here.
std::size_t threadCount()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST(Dispatch, MainQueueAsyncRunsOnTheMainLoop)
{
    std::atomic<bool> ran{false};
    bool onMain = false;
    // Joined before the check below, so the block is certainly queued by then and the check cannot
    // pass merely because it came too early.
    std::thread([&] {
        async(mainQueue(), [&] {
            onMain = host::isMainThread();
            ran = true;
        });
    }).join();
    EXPECT_FALSE(ran);  // nothing runs until the main loop does
    ASSERT_TRUE(runMainUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onMain);
}

TEST(Dispatch, MainQueueSyncWaitsFromWorkersAndRunsInlineOnMain)
{
    int inlineRan = 0;
    // On the main thread sync has to run the block in place: a wait for the loop would never end,
    // since the loop cannot turn while this call blocks.
    sync(mainQueue(), [&] { ++inlineRan; });
    EXPECT_EQ(inlineRan, 1);

    std::atomic<bool> workerDone{false};
    int value = 0;
    std::thread worker([&] {
        sync(mainQueue(), [&] { value = host::isMainThread() ? 7 : -1; });
        EXPECT_EQ(value, 7);  // sync returned only after the block ran
        workerDone = true;
    });
    // The worker stays blocked in sync until the main loop turns, so the loop must run before the
    // join; the other way round both threads would wait for good.
    ASSERT_TRUE(runMainUntil([&] { return workerDone.load(); }));
    worker.join();
}

TEST(Dispatch, SyncPassesTheBlocksExceptionBack)
{
    // The block runs on a pool thread, so the exception has to be carried over and thrown again in
    // the caller.
    EXPECT_THROW(sync(globalQueue(), [] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(Dispatch, MainQueueAfterWaitsAtLeastTheDelayAndKeepsOrder)
{
    std::vector<int> order;
    const auto start = Clock::now();
    Clock::time_point firstAt{};
    // The longer delay is submitted first, so the order 1, 2 can come only from the due times, not
    // from the order of submission.
    after(mainQueue(), 0.12, [&] { order.push_back(2); });
    after(mainQueue(), 0.04, [&] {
        firstAt = Clock::now();
        order.push_back(1);
    });
    ASSERT_TRUE(runMainUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Only a lower bound is checked, because a busy machine may run the block late but must not
    // run it early.
    EXPECT_GE(firstAt - start, std::chrono::milliseconds(40));
}

TEST(Dispatch, GlobalQueueRunsBlocksConcurrentlyOffTheMainThread)
{
    // Two blocks that each wait for the other can only finish on two threads at once.
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> done{0};
    std::atomic<bool> anyOnMain{false};
    for (int i = 0; i < 2; ++i)
        async(globalQueue(), [&] {
            anyOnMain = anyOnMain || host::isMainThread();
            std::unique_lock lock(m);
            ++arrived;
            cv.notify_all();
            // The wait gives up the lock, which lets the second block in. On a queue that ran one
            // block at a time, the first would time out with arrived at 1 and not count itself, so
            // done could not reach 2.
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == 2; });
            if (arrived == 2)
                ++done;
        });
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_FALSE(anyOnMain);
}

TEST(Dispatch, GlobalQueueSyncWaitsAndNestedSyncRunsInline)
{
    std::thread::id ranOn;
    sync(globalQueue(), [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_NE(ranOn, std::this_thread::get_id());

    // More nested syncs than the pool has threads: each runs inline, so none waits for a free thread.
    std::atomic<int> finished{0};
    for (int i = 0; i < 8; ++i)
        async(globalQueue(), [&] { sync(globalQueue(), [&] { sync(globalQueue(), [&] { ++finished; }); }); });
    EXPECT_TRUE(waitUntil([&] { return finished == 8; }));
}

TEST(Dispatch, GlobalQueueAfterRunsLaterOnThePool)
{
    std::atomic<bool> ran{false};
    // Starts as true, so the check below fails unless the block has run and cleared it.
    std::atomic<bool> onMain{true};
    const auto start = Clock::now();
    std::atomic<Clock::rep> elapsed{0};
    after(globalQueue(), 0.05, [&] {
        // Kept as a bare tick count so that it fits an atomic; the check below turns it back into
        // a duration. It is stored before ran, so it is in place once the waiter sees the flag.
        elapsed = (Clock::now() - start).count();
        onMain = host::isMainThread();
        ran = true;
    });
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_FALSE(onMain);
    EXPECT_GE(Clock::duration(elapsed.load()), std::chrono::milliseconds(50));
}

TEST(Dispatch, ShutdownJoinsThePoolAndALaterSubmissionRestartsIt)
{
    // One round first, so that threads the runtime starts along with the first one (a sanitizer's) are counted.
    sync(globalQueue(), [] {});
    shutdownGlobalQueue();
    // Taken while the pool is down, as the level to which the count must fall back.
    const std::size_t before = threadCount();
    std::atomic<int> ran{0};
    std::atomic<bool> delayedRan{false};
    sync(globalQueue(), [&] { ++ran; });
    // An hour away, so it is still pending at the shutdown, which has to drop it and neither wait
    // for it nor run it.
    after(globalQueue(), 3600, [&] { delayedRan = true; });
    EXPECT_GT(threadCount(), before);

    shutdownGlobalQueue();
    // Every pool thread has ended (the kernel may list a joined thread for a moment longer).
    EXPECT_TRUE(waitUntil([&] { return threadCount() <= before; }));
    EXPECT_FALSE(delayedRan);

    // Submitting after a shutdown has to start the pool again; otherwise this sync would never
    // return.
    sync(globalQueue(), [&] { ++ran; });
    EXPECT_EQ(ran, 2);
    shutdownGlobalQueue();
}

}  // namespace
