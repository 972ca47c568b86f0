#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/Dispatch.h"
#include "host/RunLoop.h"
#include "host/Thread.h"
#include "platform/CriticalSection.h"
#include "platform/RavelCriticalSection.h"

namespace {

using Clock = std::chrono::steady_clock;

bool waitFor(const std::atomic<bool>& flag, std::chrono::seconds limit)
{
    auto deadline = Clock::now() + limit;
    while (!flag && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return flag;
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    RavelCriticalSection section;
    section.EnterCriticalSection();
    section.EnterCriticalSection();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        section.EnterCriticalSection();
        entered = true;
        section.LeaveCriticalSection();
    });
    section.LeaveCriticalSection();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << "entered while the section was still held once";
    section.LeaveCriticalSection();
    EXPECT_TRUE(waitFor(entered, std::chrono::seconds(5)));
    other.join();
}

TEST(CriticalSection, MainThreadKeepsItsRunLoopTurningWhileItWaits)
{
    // gtest runs tests on the process's first thread, which is the main thread.
    ASSERT_TRUE(host::isMainThread());
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);

    std::atomic<bool> held{false}, blockRan{false}, nestedEntry{false};
    std::atomic<int> timerFirings{0};
    std::thread holder([&] {
        EnterCriticalSection(&section);
        held = true;
        // Hold the section until the main thread has run both a posted block and a timer while it waits (or give
        // up after a while, so that a failure cannot hang the test).
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!(blockRan && timerFirings >= 2) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        LeaveCriticalSection(&section);
    });
    ASSERT_TRUE(waitFor(held, std::chrono::seconds(5)));

    host::dispatch::async(host::dispatch::mainQueue(), [&] { blockRan = true; });
    auto timer = host::Timer::schedule(host::RunLoop::main(), 0.01, true, [&] { ++timerFirings; });
    EnterCriticalSection(&section);
    EXPECT_TRUE(blockRan);
    EXPECT_GE(timerFirings, 2);

    // A block run by the main loop may enter the section the main thread already holds.
    host::dispatch::async(host::dispatch::mainQueue(), [&] {
        EnterCriticalSection(&section);
        nestedEntry = true;
        LeaveCriticalSection(&section);
    });
    host::RunLoop::main().runFor(0.05);
    EXPECT_TRUE(nestedEntry);

    LeaveCriticalSection(&section);
    timer->invalidate();
    holder.join();
    DeleteCriticalSection(&section);
}

}  // namespace
