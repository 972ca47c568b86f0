/*
 * Runs the Win32-style mutex and semaphore calls within one process, with extra threads competing
 * for the same handle. The semaphore tests take a handle through waits and a release or straight
 * to its close, and one looks at the backing file to see its mode and its removal. Names with the
 * process id keep parallel runs apart, except in the test on the fixed default name.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Handles.h"
#include "platform/SemaphoreHandle.h"
#include "platform/SyncObjects.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string uniqueSemaphoreName(const char* what)
{
    return "/ombrix-platform-test-" + std::to_string(getpid()) + "-" + what;
}

TEST(Mutex, WaitTakesItAndOtherThreadsTimeOut)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    std::thread other([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
        auto begin = Clock::now();
        EXPECT_EQ(WaitForSingleObject(mutex, 60), WAIT_TIMEOUT);
        // The steady clock keeps changes of the system time out of the measured 60 ms.
        EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(60));
    });
    other.join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    std::thread taker([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0);
        // The taker releases the mutex itself, so it is free again when the handle is closed.
        EXPECT_TRUE(ReleaseMutex(mutex));
    });
    taker.join();
    EXPECT_EQ(CloseHandle(mutex), TRUE);
    EXPECT_FALSE(ReleaseMutex(nullptr));
}

TEST(Semaphore, CountsAndTimesOut)
{
    std::string name = uniqueSemaphoreName("count");
    HANDLE semaphore = CreateSemaphore(nullptr, 1, 1, name.c_str());
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    auto begin = Clock::now();
    EXPECT_EQ(WaitForSingleObject(semaphore, 60), WAIT_TIMEOUT);
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(60));
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
    // The release above put the count back to 1, so this returns; had the post been lost, INFINITE
    // would hang the test.
    EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(CloseHandle(semaphore), FALSE);
}

TEST(Semaphore, IsCreatedForTheCurrentUserOnlyAndItsNameRemovedOnClose)
{
    // A NULL name is the fixed name "/sem"; Linux keeps named semaphores as /dev/shm/sem.<name>. One left over by
    // an interrupted run would keep its old mode, so it goes first.
    sem_unlink("/sem");
    HANDLE semaphore = CreateSemaphore(nullptr, 0, 1, nullptr);
    auto* object = static_cast<SemaphoreHandle*>(semaphore);
    EXPECT_EQ(object->name(), "/sem");
    struct stat st {};
    ASSERT_EQ(stat("/dev/shm/sem.sem", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CloseHandle(semaphore);
    EXPECT_NE(stat("/dev/shm/sem.sem", &st), 0);
}

TEST(Semaphore, CloseReleasesAWaiterWithAFailure)
{
    std::string name = uniqueSemaphoreName("close");
    HANDLE semaphore = CreateSemaphore(nullptr, 0, 1, name.c_str());
    std::atomic<bool> waiting{false};
    std::atomic<long> result{-2};
    std::thread waiter([&] {
        waiting = true;
        result = WaitForSingleObject(semaphore, INFINITE);
    });
    while (!waiting)
        std::this_thread::yield();
    // Without the pause the handle might be closed before the thread has begun to wait on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    CloseHandle(semaphore);
    waiter.join();
    // The count was 0 and nothing released it, so the waiter can leave only through the close,
    // which must not look like a successful wait.
    EXPECT_EQ(result, WAIT_FAILED);
}

} // namespace
