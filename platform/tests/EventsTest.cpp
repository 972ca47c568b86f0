/*
 * Checks events through the handle functions: how setting, resetting and closing an event affect
 * the threads that wait on it, and how the calls answer to handles that are not events. Threads
 * count or store their results in atomics, and the main thread pauses briefly so that they are
 * inside the wait before it acts. Loops with a deadline and bounded calls keep some failures from
 * hanging the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Handles.h"
#include "testsupport/Bounded.h"

namespace {

using Clock = std::chrono::steady_clock;

// Owns one unset event and closes it at the end of the scope, also when an ASSERT leaves the test
// early.
struct Event {
    explicit Event(bool manualReset) : handle(CreateEvent(nullptr, manualReset, FALSE, nullptr)) {}
    ~Event() { CloseHandle(handle); }
    HANDLE handle;
};

TEST(Event, AutoResetIsConsumedByOneWaitManualResetStaysSet)
{
    Event automatic(false);
    EXPECT_EQ(WaitForSingleObject(automatic.handle, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(automatic.handle));
    EXPECT_EQ(WaitForSingleObject(automatic.handle, 0), WAIT_OBJECT_0);
    // The successful wait just before reset the event, so this one finds it unset.
    EXPECT_EQ(WaitForSingleObject(automatic.handle, 0), WAIT_TIMEOUT);

    Event manual(true);
    ASSERT_TRUE(SetEvent(manual.handle));
    EXPECT_EQ(WaitForSingleObject(manual.handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual.handle, 10), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(manual.handle));
    EXPECT_EQ(WaitForSingleObject(manual.handle, 0), WAIT_TIMEOUT);
}

TEST(Event, TimedWaitLastsAtLeastItsTimeOut)
{
    Event event(false);
    for (unsigned long ms : {1UL, 30UL, 120UL}) {
        auto begin = Clock::now();
        EXPECT_EQ(WaitForSingleObject(event.handle, ms), WAIT_TIMEOUT);
        // Only the lower bound is checked, since a busy machine may wake the thread late.
        EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(ms)) << ms;
    }
}

// Two threads wait on one event; returns how many of them were released by one SetEvent once the released ones
// have had ample time to leave.
int waitersReleasedByOneSet(bool manualReset, unsigned long timeout)
{
    Event event(manualReset);
    std::atomic<int> entered{0}, released{0};
    auto waiter = [&] {
        ++entered;
        if (WaitForSingleObject(event.handle, timeout) == WAIT_OBJECT_0)
            ++released;
    };
    std::thread a(waiter), b(waiter);
    // The counter rises just before each wait starts, so reaching 2 does not yet prove that both
    // threads are waiting.
    while (entered < 2)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // both are inside the wait
    SetEvent(event.handle);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // Leaves as soon as the expected number is out; the limit ends the loop if a release never
    // comes.
    while (released < (manualReset ? 2 : 1) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Gives a wrongly released second waiter time to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Read before the next SetEvent, which would raise an auto-reset count from 1 to 2.
    int result = released;
    SetEvent(event.handle);  // lets an auto-reset event's other waiter go
    a.join();
    b.join();
    return result;
}

TEST(Event, ManualResetReleasesEveryWaiterAutoResetExactlyOne)
{
    // Untimed and timed waits are both covered. 20000 ms outlasts the helper's pauses, about 5.2 s
    // at most, so no waiter should leave by timing out.
    EXPECT_EQ(waitersReleasedByOneSet(true, INFINITE), 2);
    EXPECT_EQ(waitersReleasedByOneSet(true, 20000), 2);
    EXPECT_EQ(waitersReleasedByOneSet(false, INFINITE), 1);
    EXPECT_EQ(waitersReleasedByOneSet(false, 20000), 1);
}

TEST(Event, BothWidthsOfInfiniteWaitUntilSet)
{
    for (unsigned long infinite : {INFINITE, INFINITE_32}) {
        Event event(false);
        // -2 stands for a wait that has not returned yet.
        std::atomic<long> result{-2};
        std::thread waiter([&] { result = WaitForSingleObject(event.handle, infinite); });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(result, -2) << "an infinite wait ended before the event was set";
        SetEvent(event.handle);
        waiter.join();
        EXPECT_EQ(result, WAIT_OBJECT_0);
    }
}

TEST(Event, CloseReleasesItsWaitersWithAFailureBeforeItGoes)
{
    // A plain handle instead of the Event wrapper, whose destructor would close it a second time.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> waiting{0};
    std::atomic<long> untimed{-2}, timed{-2};
    std::thread first([&] {
        ++waiting;
        untimed = WaitForSingleObject(event, INFINITE);
    });
    std::thread second([&] {
        ++waiting;
        // The 60000 ms limit is far beyond the 5 s allowed for the close, so a prompt return comes
        // from the close and not from a time-out.
        timed = WaitForSingleObject(event, 60000);
    });
    while (waiting < 2)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    testsupport::returnsWithin(std::chrono::seconds(5), "the close under its waiters",
                               [&] { EXPECT_EQ(CloseHandle(event), TRUE); });
    first.join();
    second.join();
    EXPECT_EQ(untimed, WAIT_FAILED);
    EXPECT_EQ(timed, WAIT_FAILED);
}

TEST(Event, NullAndWrongHandles)
{
    EXPECT_EQ(CloseHandle(nullptr), 0);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(ResetEvent(nullptr));

    // A valid handle of another kind: the event calls must look at the type, not just for null.
    HANDLE file = CreateFile("/dev/null", FILE_ACCESS_READ_ONLY, 0, nullptr, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(file));
    EXPECT_EQ(CloseHandle(file), TRUE);

    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(CloseHandle(event), TRUE);
}

}  // namespace
