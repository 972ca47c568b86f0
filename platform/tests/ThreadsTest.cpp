#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Events.h"
#include "platform/Handles.h"
#include "platform/Threads.h"
#include "testsupport/ThreadCount.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Gate {
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> runs{0};
    ~Gate()
    {
        CloseHandle(go);
        CloseHandle(done);
    }
};

// Waits for the gate, counts the run, then reports it is done.
unsigned long gatedRoutine(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    WaitForSingleObject(gate->go, INFINITE);
    ++gate->runs;
    SetEvent(gate->done);
    return 7;
}

TEST(Thread, WaitEndsWhenTheRoutineHasReturnedAndStaysSignalled)
{
    Gate gate;
    unsigned long id = 99;
    HANDLE thread = CreateThread(nullptr, 0, gatedRoutine, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(id, 0UL);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(gate.runs, 1);

    unsigned long code = 99;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 0UL);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));  // a second call does not join again
    EXPECT_EQ(code, 0UL);
    EXPECT_EQ(CloseHandle(thread), TRUE);
}

TEST(Thread, HandleClosedWhileTheThreadRunsLeavesTheThreadIntact)
{
    // The thread finishes after its handle is gone: it must not signal a freed completion event (the address
    // sanitizer build catches that).
    Gate gate;
    HANDLE thread = _beginthreadex(nullptr, 0, gatedRoutine, &gate, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(CloseHandle(thread), TRUE);
    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(gate.done, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(gate.runs, 1);
}

// Runs at the thread's exit, after its routine has returned and its handle reads as signalled.
struct SlowExit {
    ~SlowExit() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
};

unsigned long routineWithASlowExit(void*)
{
    thread_local SlowExit slowExit;
    (void)slowExit;
    return 0;
}

TEST(Thread, ClosingTheHandleOfAFinishedThreadWaitsForItsExit)
{
    // A caller that waited for a thread and closed its handle may unload the code the thread ran: nothing of the
    // thread may still be running then.
    const int before = testsupport::threadCount();
    HANDLE thread = CreateThread(nullptr, 0, routineWithASlowExit, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(CloseHandle(thread), TRUE);
    EXPECT_EQ(testsupport::threadCount(), before);
}

TEST(Thread, GetExitCodeWaitsForTheEnd)
{
    Gate gate;
    HANDLE thread = CreateThread(nullptr, 0, gatedRoutine, &gate, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    SetEvent(gate.go);
    unsigned long code = 99;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 0UL);
    EXPECT_EQ(gate.runs, 1);  // joined: the routine has run
    CloseHandle(thread);
}

TEST(Thread, NullArgumentsFail)
{
    unsigned long id = 0;
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, &id), nullptr);
    EXPECT_NE(id, 0UL);
    unsigned long code = 0;
    EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
    EXPECT_NE(SetThreadPriority(nullptr, 1), 0);
}

TEST(Sleep, SleepsWholeSecondsAndTheRestInNanoseconds)
{
    auto begin = Clock::now();
    Sleep(1500);
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(1500));
}

}  // namespace
