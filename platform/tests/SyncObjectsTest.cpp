/*
 * Drives the Win32-style mutex and semaphore calls from several threads and checks what they do to
 * the named POSIX semaphore underneath. A handle goes from its create call through
 * WaitForSingleObject and the matching release to CloseHandle, which for a semaphore also ends a
 * pending wait with WAIT_FAILED and removes the name. Some tests reach the same semaphore through
 * sem_open or its file under /dev/shm to see what the calls leave behind, which ties them to
 * Linux.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Handles.h"
#include "platform/SemaphoreHandle.h"
#include "platform/SyncObjects.h"

namespace {

using Clock = std::chrono::steady_clock;

// Semaphore names are system-wide: the process id keeps parallel runs apart, the suffix the tests
// of one run.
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
        // Only a lower bound is checked, so a loaded machine cannot fail the test while an early
        // return does.
        EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(60));
    });
    other.join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    std::thread taker([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0);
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
    EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
    // FALSE is the expected result for a semaphore, while closing the mutex above returns TRUE, so
    // the return value cannot be read alike for both.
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
    // The flag is set just before the wait, so it proves only that the thread runs; the pause
    // gives it time to block, so that the close meets a real waiter.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    CloseHandle(semaphore);
    waiter.join();
    EXPECT_EQ(result, WAIT_FAILED);
}

TEST(Semaphore, CloseGivesOtherProcessesNoMoreThanItsOnePost)
{
    // Other processes hold the same semaphore and wait on it too; this process's waiter must leave at the close
    // without the count being raised again and again until it happens to get a post.
    for (int round = 0; round < 3; ++round) {
        std::string name = uniqueSemaphoreName(("shared" + std::to_string(round)).c_str());
        HANDLE semaphore = CreateSemaphore(nullptr, 0, 1, name.c_str());
        // A second reference to the same semaphore, opened before the close removes the name. It
        // stays usable afterwards, which the final count needs.
        sem_t* foreign = sem_open(name.c_str(), 0);
        ASSERT_NE(foreign, SEM_FAILED);
        std::atomic<int> foreignTook{0};
        std::vector<std::thread> others;
        for (int i = 0; i < 4; ++i)
            others.emplace_back([&] {
                timespec until{};
                clock_gettime(CLOCK_REALTIME, &until);
                // sem_timedwait takes an absolute time with tv_nsec below 10^9: 0.9 s plus 0.3 s
                // is 1200000000 ns, carried into one second and 200000000 ns.
                until.tv_nsec += 300000000L;
                if (until.tv_nsec >= 1000000000L) {
                    until.tv_sec += 1;
                    until.tv_nsec -= 1000000000L;
                }
                while (sem_timedwait(foreign, &until) == 0)
                    ++foreignTook;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::atomic<long> result{-2};
        std::thread waiter([&] { result = WaitForSingleObject(semaphore, INFINITE); });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        CloseHandle(semaphore);
        waiter.join();
        for (auto& t : others)
            t.join();
        EXPECT_EQ(result, WAIT_FAILED);
        int left = -1;
        ASSERT_EQ(sem_getvalue(foreign, &left), 0);
        // The count starts at 0, so the posts taken by the others plus those left are all posts
        // except what the waiter took. One post at the close gives 1 or 0; repeated posts would
        // push the sum higher.
        EXPECT_LE(foreignTook + left, 1) << "posts beyond the one of the close";
        sem_close(foreign);
    }
}

TEST(Semaphore, OneOfAnotherUserIsNotJoined)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a semaphore of another user needs root";
    std::string name = uniqueSemaphoreName("theirs");
    sem_t* theirs = sem_open(name.c_str(), O_CREAT | O_EXCL, 0666, 0);
    ASSERT_NE(theirs, SEM_FAILED);
    ASSERT_EQ(chown(("/dev/shm/sem." + name.substr(1)).c_str(), 65534, 65534), 0);
    HANDLE semaphore = CreateSemaphore(nullptr, 0, 1, name.c_str());
    // Root could open the semaphore whatever its mode, so the refusal must rest on the owner; it
    // shows as failing calls on the handle.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_FAILED);
    int value = -1;
    ASSERT_EQ(sem_getvalue(theirs, &value), 0);
    EXPECT_EQ(value, 0) << "posted into their semaphore";
    CloseHandle(semaphore);
    sem_close(theirs);
    sem_unlink(name.c_str());
}

}  // namespace
