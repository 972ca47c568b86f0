// The SDK's platform tools: strings, waits, the exclusion on the main thread, named semaphores, threads and the
// module locations.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Framework/CSDKAPI.h"
#include "Framework/Tool/CToolString.h"
#include "Framework/Tool/Mac/CPlatformDependentForMac.h"
#include "Framework/Tool/Mac/CToolCriticalSectionForMac.h"
#include "Framework/Tool/Mac/CToolThreadForMac.h"
#include "Framework/Tool/Mac/CToolWaitPTPEventForMac.h"
#include "SdkTestSupport.h"
#include "host/Bundle.h"
#include "host/RunLoop.h"
#include "host/Thread.h"
#include "testsupport/TempDir.h"

using Clock = std::chrono::steady_clock;

namespace {

// Whole milliseconds, rounded down: 59.9 ms counts as 59, so a lower bound such as
// EXPECT_GE(elapsed, 60) passes only when the full time has gone by.
long msSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

TEST(ToolString, GetFieldSplitsAtSingleSeparators)
{
    // Indexes count from 0. The rows with length 0 show that the return value alone does not tell
    // an empty field from a missing one: ",x" at index 0 writes "", while index 3 of a line with
    // three fields leaves out as it was.
    struct Case {
        const char* line;
        unsigned int index;
        unsigned int length;
        const char* text;  // nullptr: out stays untouched
    } cases[] = {
        {"3,AB,CD", 1, 2, "AB"},    {"3,AB,CD", 0, 1, "3"}, {"3,AB,CD", 2, 2, "CD"},
        {"3,AB,CD", 3, 0, nullptr}, {",x", 0, 0, ""},       {"a,,b", 1, 0, ""},
    };
    CToolString tool;
    for (const auto& c : cases) {
        // Filled anew for every row, so that an untouched buffer can be told from one that
        // received an empty string.
        char out[16] = "untouched";
        EXPECT_EQ(tool.GetField(c.line, ',', c.index, out), c.length) << c.line << " " << c.index;
        EXPECT_STREQ(out, c.text == nullptr ? "untouched" : c.text) << c.line << " " << c.index;
    }
}

TEST(ToolString, CopiesNeverPassTheDestination)
{
    CToolString tool;
    // Four bytes leave room for three characters and the terminator, so "abcdef" ends as "abc".
    char small[4];
    tool.StrCopy(small, sizeof small, "abcdef");
    EXPECT_STREQ(small, "abc");

    char field[8];
    // The filler shows which bytes the next copy writes: with n = 5, bytes 0 and 1 get "ab", bytes
    // 2 to 4 become NUL and byte 5 keeps its 'x'.
    std::memset(field, 'x', sizeof field);
    tool.StrCopy(field, sizeof field, "ab", 5);  // shorter: padded with NUL up to n
    EXPECT_EQ(std::string(field, 6), std::string("ab\0\0\0x", 6));
    // Relies on the call before it: only bytes 0 to 2 are written, and the NUL found in byte 3 is
    // the padding left from there.
    tool.StrCopy(field, sizeof field, "abcdefgh", 3);  // longer: no terminator
    EXPECT_EQ(std::string(field, 4), std::string("abc\0", 4));

    char longField[8];
    // The second field has ten characters and the buffer eight bytes. The length returned is that
    // of the shortened text, 7, not that of the field.
    EXPECT_EQ(tool.GetField("k,0123456789,z", ',', 1, longField, sizeof longField), 7u);
    EXPECT_STREQ(longField, "0123456");

    char appended[6] = "ab";
    // The size is that of the whole buffer, not of the room left: two characters present, three
    // appended and the terminator fill the six bytes, and "fg" is dropped.
    tool.AppendStr(appended, sizeof appended, "cdefg");
    EXPECT_STREQ(appended, "abcde");
}

TEST(ToolWaitPTPEvent, TimesOutOnMeasuredTimeOffTheMainThread)
{
    CToolWaitPTPEventForMac waiter;
    waiter.PrepareWaitPTPEvent(0xC001);
    int result = -1;
    long elapsed = 0;
    // A thread of its own keeps the run loop out of this wait. The join also makes the plain
    // variables result and elapsed readable afterwards without atomics.
    std::thread([&] {
        auto start = Clock::now();
        result = waiter.WaitPTPEvent(60);
        elapsed = msSince(start);
    }).join();
    EXPECT_EQ(result, CToolWaitPTPEvent::WAIT_TIMEOUT);
    // Rounds of 5 ms that each counted as 10 ms would end after about half the time.
    EXPECT_GE(elapsed, 60);
}

TEST(ToolWaitPTPEvent, EndsOnlyForTheExpectedCodeOrARelease)
{
    CToolWaitPTPEventForMac waiter;
    waiter.PrepareWaitPTPEvent(0xC001);
    waiter.PrepareWaitPTPEvent(0xC002);  // an armed waiter keeps its code
    std::atomic<int> result{-1};
    std::thread worker([&] { result = waiter.WaitPTPEvent(CToolWaitPTPEvent::WAIT_INFINITE); });
    // May arrive before or after the worker starts to wait; in neither case may the wrong code end
    // the wait.
    waiter.ReceivePTPEvent(0xC002);
    // Gives a wrongly ended wait time to store its result. With an infinite wait, the -1 can only
    // be replaced once the wait has ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1);
    waiter.ReceivePTPEvent(0xC001);
    worker.join();
    EXPECT_EQ(result.load(), CToolWaitPTPEvent::WAIT_SIGNALLED);

    // This waiter never receives an event. Its release is reported as WAIT_SIGNALLED too, so a
    // caller cannot tell from the result which of the two ended the wait.
    CToolWaitPTPEventForMac released;
    released.PrepareWaitPTPEvent(0x4002);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        released.ReleasePTPEventWait();
    });
    // On the main thread the wait turns the run loop while it waits.
    int timerFired = 0;
    // Due after 5 ms, well before the release at 20 ms, so it can fire during the wait only if the
    // wait itself turns the main run loop. It does not repeat, hence the count of exactly 1 below.
    auto timer = host::Timer::schedule(host::RunLoop::main(), 0.005, false, [&] { ++timerFired; });
    EXPECT_EQ(released.WaitPTPEvent(5000), CToolWaitPTPEvent::WAIT_SIGNALLED);
    releaser.join();
    EXPECT_EQ(timerFired, 1);
}

TEST(ToolCriticalSection, MainThreadWaitKeepsTheRunLoopTurning)
{
    // The timer below runs on the main run loop, so the test means something only if the thread
    // that waits is the main one.
    ASSERT_TRUE(host::isMainThread());
    CToolCriticalSectionForMac exclusion;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread worker([&] {
        exclusion.EnterCriticalSection();
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        exclusion.LeaveCriticalSection();
    });
    // The worker must own the exclusion first; otherwise the main thread could enter at once and
    // never have to wait.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int fired = 0;
    // The worker lets go only after the third firing, and the timer fires only while the main run
    // loop turns. If EnterCriticalSection blocked without turning the loop, this test would hang
    // rather than fail.
    auto timer = host::Timer::schedule(host::RunLoop::main(), 0.01, true, [&] {
        if (++fired == 3)
            release = true;
    });
    exclusion.EnterCriticalSection();
    EXPECT_GE(fired, 3);
    exclusion.LeaveCriticalSection();
    // The timer repeats and its callback refers to local variables, so it has to stop before they
    // go out of scope.
    timer->invalidate();
    worker.join();
}

TEST(ToolUtility, WaitWaitsOffTheMainThread)
{
    CToolUtilityForMac utility;
    long elapsed = 0, elapsedSub = 0;
    std::thread([&] {
        auto start = Clock::now();
        utility.Wait(120);
        elapsed = msSince(start);
        start = Clock::now();
        utility.WaitSub(30);
        elapsedSub = msSince(start);
    }).join();
    EXPECT_GE(elapsed, 120);
    // The upper bound catches a wrong unit: a wait ten times too long would take 1200 ms.
    EXPECT_LT(elapsed, 1000);
    EXPECT_GE(elapsedSub, 30);
}

TEST(ToolThread, TerminateAsksTheBodyToStopAndJoinsIt)
{
    // Hands the thread body the tool whose stop request it polls. It lives on the test's stack, so
    // the thread has to be joined before the test returns.
    struct Body {
        CToolThread* tool;
        std::atomic<bool> ended{false};
    } body;
    CToolThreadForMac thread;
    // Set before CreateThread, because the body reads the pointer as soon as it runs.
    body.tool = &thread;
    ASSERT_TRUE(thread.CreateThread(
        [](void* arg) -> unsigned int {
            auto* b = static_cast<Body*>(arg);
            while (!b->tool->IsStopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            b->ended = true;
            return 0;
        },
        &body));
    EXPECT_FALSE(thread.CreateThread([](void*) -> unsigned int { return 0; }, nullptr));  // one at a time
    EXPECT_TRUE(thread.TerminateThread());
    EXPECT_TRUE(body.ended);  // joined: the body has finished when TerminateThread returns
    // The first call already ended and joined the thread, so there is nothing left to terminate.
    EXPECT_FALSE(thread.TerminateThread());
}

TEST(ToolMutex, NamedSemaphoresAreExclusiveAndPrivate)
{
    // The process id keeps test runs that go on at the same time from meeting in one semaphore
    // name.
    const std::string name = "ombrix-test-" + std::to_string(getpid());
    CToolMutexForMac tool;
    sem_t* first = nullptr;
    sem_t* second = nullptr;
    EXPECT_EQ(tool.CreateMutex(name.c_str(), &first), 0);
    ASSERT_NE(first, SEM_FAILED);
    struct stat st {};
    // glibc keeps a named semaphore as the file sem.<name> in /dev/shm, which is where its
    // permissions can be read.
    ASSERT_EQ(stat(("/dev/shm/sem." + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The call returns 0 although the name is taken. Only SEM_FAILED in the out parameter tells
    // the caller that another holder exists, so the return value must not be used for that.
    EXPECT_EQ(tool.CreateMutex(name.c_str(), &second), 0);
    EXPECT_EQ(second, SEM_FAILED);
    EXPECT_EQ(tool.ReleaseMutex(second), 0);  // the failure value is not closed
    EXPECT_EQ(tool.ReleaseMutex(first), 0);
    // Named semaphores outlast the process until they are unlinked, so the name is removed here
    // whatever the calls above left.
    sem_unlink(name.c_str());

    sem_t* pathLike = nullptr;
    // Used as part of a file name, this text would lead out of the semaphore folder.
    tool.CreateMutex("../../tmp/x:1", &pathLike);
    EXPECT_EQ(pathLike, SEM_FAILED);
}

TEST(ToolExternalModule, ModulesLieBesideTheSdkBundle)
{
    testsupport::TempDir dir;
    // Spelled in another case than QVLMAPI.bundle on purpose; the last checkLibName call depends
    // on it.
    const std::string bundlePath = dir.file("qvlmapi.BUNDLE");
    std::filesystem::create_directories(bundlePath + "/Contents/MacOS");
    std::filesystem::copy_file(sdktest::stubModulePath(), dir.file("KTLPTP.dylib"));
    host::Bundle* bundle = host::Bundle::open(bundlePath);
    ASSERT_NE(bundle, nullptr);

    CToolExternalModuleForMac tool;
    EXPECT_EQ(tool.LoadKTLPTPLibrary(nullptr), nullptr);  // no SDK instance yet: no SDK bundle, no main bundle
    EXPECT_FALSE(tool.checkLibName());

    CSDKAPI* first = CSDKAPI::InitInstance();
    // From here on the tool can find the SDK bundle through the first instance, and with it the
    // folder that holds the modules.
    first->m_hBundle = bundle;
    void* module = tool.LoadKTLPTPLibrary(nullptr);
    ASSERT_NE(module, nullptr);
    link_map* map = nullptr;
    // Asks the loader which file it really mapped, since a module of the same name from another
    // folder would also give a non-null handle.
    ASSERT_EQ(dlinfo(module, RTLD_DI_LINKMAP, &map), 0);
    EXPECT_EQ(std::filesystem::path(map->l_name), std::filesystem::path(dir.file("KTLPTP.dylib")));
    EXPECT_NE(tool.GetProcAddress(module, "KTL_Init"), nullptr);
    EXPECT_EQ(tool.GetProcAddress(module, "KTL_NoSuchName"), nullptr);
    tool.UnloadLibrary(module);
    // Only KTLPTP.dylib was copied into the folder, so this load has no file to find.
    EXPECT_EQ(tool.LoadKTLPTPLibrary("KTLPTPIP.dylib"), nullptr);
    EXPECT_TRUE(tool.checkLibName());  // the name compares without regard to case

    // A model name is never a path.
    std::filesystem::create_directories(dir.file("evil/xAPI.bundle/Contents"));
    // The folder evil/xAPI.bundle exists, so the null result comes from refusing the name and not
    // from a missing bundle.
    EXPECT_EQ(tool.LoadModelDependentSDK("evil/x"), nullptr);
    EXPECT_EQ(tool.LoadModelDependentSDK("../x"), nullptr);
    EXPECT_EQ(tool.LoadModelDependentSDK(""), nullptr);
    std::filesystem::create_directories(dir.file("KV0000API.bundle/Contents"));
    // The bundle's name is the model name followed by "API.bundle". It holds nothing but an empty
    // Contents folder, so a non-null result does not mean that there is code to call.
    void* model = tool.LoadModelDependentSDK("KV0000");
    EXPECT_NE(model, nullptr);
    tool.UnloadLibrary(model);

    // The instance goes first, because its m_hBundle still points at the bundle released next.
    CSDKAPI::ExitInstance();
    bundle->release();
}

TEST(ToolUtility, VersionStringNamesTheBundleVersionAndDate)
{
    testsupport::TempDir dir;
    const std::string contents = dir.file("X.bundle/Contents");
    std::filesystem::create_directories(contents + "/MacOS");
    testsupport::writeFile(contents + "/Info.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>CFBundleExecutable</key><string>X</string>"
                           "<key>CFBundleShortVersionString</key><string>1.2.0</string></dict></plist>\n");
    // The content does not matter: the version text takes only the date of this file, so it need
    // not be loadable.
    testsupport::writeFile(contents + "/MacOS/X", "not a library");
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0, so month 2 is March and the expected
    // text has 2021/03/15.
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    // Noon keeps the local date at the 15th even if daylight saving shifts the time by an hour.
    tm.tm_hour = 12;
    time_t when = mktime(&tm);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (contents + "/MacOS/X").c_str(), times, 0), 0);
    host::Bundle* bundle = host::Bundle::open(dir.file("X.bundle"));
    ASSERT_NE(bundle, nullptr);
    CToolUtilityForMac utility;
    char version[256] = {};
    char path[1024] = {};
    EXPECT_TRUE(utility.GetVersionString(bundle, version, path));
    EXPECT_STREQ(version, "1.2.0 2021/03/15");
    // The path comes back as a file URL, not as a plain path.
    EXPECT_EQ(std::string(path), "file://" + contents + "/MacOS/X");
    // Without a bundle the call still succeeds: the version part is empty, which leaves the
    // leading blank, and the date is all zeros. The path argument may be null.
    EXPECT_TRUE(utility.GetVersionString(nullptr, version, nullptr));
    EXPECT_STREQ(version, " 0000/00/00");
    bundle->release();
}
