// The main run loop is Qt's event loop while the UI layer is up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "RunUntil.h"
#include "host/Dispatch.h"
#include "host/RunLoop.h"
#include "host/Thread.h"
#include "host/ui/Application.h"
#include "platform/RavelCriticalSection.h"

namespace {

using Clock = std::chrono::steady_clock;
using host::RunLoop;
using host::ui::Application;

// Qt's exec() with a watchdog, so that a fault ends the test instead of hanging it.
void execWithWatchdog()
{
    // Lives on the stack, so it is gone when exec() returns and cannot quit a later loop.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "Qt's loop was not ended by the host block";
        QCoreApplication::quit();
    });
    watchdog.start(10000);
    QApplication::exec();
}

TEST(Application, WithoutADisplayRunsOnTheOffscreenPlatform)
{
    ASSERT_NE(Application::instance(), nullptr);
    // The suite's environment cleared the display variables before it made this application, so
    // the platform seen here was chosen by the layer.
    EXPECT_EQ(Application::instance()->platformName(), "offscreen");

    // The first three fields stand for environment variables, with null for unset. Any one of them
    // with a value, or the platform argument, is enough to rule out the offscreen platform: ":0"
    // alone does, while three empty strings do not.
    struct Case {
        const char* qpa;
        const char* display;
        const char* wayland;
        bool platformArgument;
        bool offscreen;
    } cases[] = {
        {nullptr, nullptr, nullptr, false, true}, {"", "", "", false, true},  // set but empty counts as unset
        {nullptr, ":0", nullptr, false, false},   {nullptr, nullptr, "wayland-0", false, false},
        {"xcb", nullptr, nullptr, false, false},  // the user's choice stands
        {nullptr, nullptr, nullptr, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Application::wantsOffscreen(c.qpa, c.display, c.wayland, c.platformArgument), c.offscreen)
            << (c.qpa ? c.qpa : "-") << " " << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-")
            << " " << c.platformArgument;
}

TEST(MainLoop, ABlockPostedFromAnotherThreadWakesQtsLoop)
{
    std::atomic<bool> inExec{false};
    std::thread other([&] {
        while (!inExec)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // Qt's loop is asleep by now
        host::dispatch::async(host::dispatch::mainQueue(), [] { QCoreApplication::quit(); });
    });
    // A zero timer fires only once the loop turns, so the flag tells the other thread that exec()
    // has really begun.
    QTimer::singleShot(0, [&] { inExec = true; });
    const auto start = Clock::now();
    execWithWatchdog();
    other.join();
    // Half the watchdog's 10 s, so a loop that only the watchdog ended fails here too.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST(MainLoop, QtsLoopServicesTheMainQueueAndTimers)
{
    std::atomic<bool> inExec{false};
    bool queuedRan = false, afterRan = false;
    int firings = 0;
    // Nothing turns the loop before exec(), and the zero timer below is due long before 10 ms, so
    // inExec is already set at the first firing.
    auto timer = host::Timer::schedule(RunLoop::main(), 0.01, true, [&] {
        EXPECT_TRUE(inExec);
        ++firings;
    });
    host::dispatch::after(host::dispatch::mainQueue(), 0.03, [&] { afterRan = true; });
    // Holds its block back until exec() is running, so that it tests posting to a live loop and
    // not a block left from before.
    std::thread other([&] {
        while (!inExec)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host::dispatch::async(host::dispatch::mainQueue(), [&] {
            EXPECT_TRUE(host::isMainThread());
            queuedRan = true;
        });
    });
    // The last step ends Qt's loop from a host timer once everything else has run.
    auto checker = host::Timer::schedule(RunLoop::main(), 0.005, true, [&] {
        // Three firings at 10 ms and the 30 ms block put the end at about 30 ms. Quitting earlier
        // would leave one of the checks below unmet.
        if (queuedRan && afterRan && firings >= 3)
            QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] { inExec = true; });
    execWithWatchdog();
    inExec = false;
    other.join();
    // Both timers repeat and refer to locals of this test, so they must stop before it returns.
    timer->invalidate();
    checker->invalidate();
    EXPECT_TRUE(queuedRan);
    EXPECT_TRUE(afterRan);
    EXPECT_GE(firings, 3);
}

TEST(MainLoop, RunForOnTheMainThreadProcessesQtEvents)
{
    bool singleShot = false, invoked = false;
    QTimer::singleShot(5, [&] { singleShot = true; });
    std::thread other([&] {
        QMetaObject::invokeMethod(
            qApp, [&] { invoked = true; }, Qt::QueuedConnection);
    });
    // Can be joined before the loop turns, since a queued invocation only posts an event to qApp's
    // thread and does not wait for it.
    other.join();
    EXPECT_TRUE(runUntil([&] { return singleShot && invoked; }));

    // Idle, runFor sleeps to its deadline and then returns.
    const auto start = Clock::now();
    RunLoop::main().runFor(0.1);
    const auto took = Clock::now() - start;
    // The lower bound is the 0.1 s asked for: a return as soon as the loop is idle would fail. The
    // upper bound is wide, to allow for a loaded machine.
    EXPECT_GE(took, std::chrono::milliseconds(100));
    EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(MainLoop, BlocksRunInOrderAndANestedRunForSeesTheRest)
{
    std::vector<int> order;
    bool nestedSawSecond = false;
    auto& main = host::dispatch::mainQueue();
    host::dispatch::async(main, [&] {
        order.push_back(1);
        RunLoop::main().runFor(0.05);  // runs the blocks queued behind this one
        // Counts its own 1 and the two blocks behind it. Were those left until this block
        // returned, the size would be 1 here, yet the final order would still be 1, 2, 3; only
        // this flag shows the difference.
        nestedSawSecond = order.size() == 3;
    });
    host::dispatch::async(main, [&] { order.push_back(2); });
    host::dispatch::async(main, [&] { order.push_back(3); });
    EXPECT_TRUE(runUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    RunLoop::main().runFor(0.06);
    EXPECT_TRUE(nestedSawSecond);
}

TEST(MainLoop, QuitFromAnotherThreadEndsRun)
{
    bool ran = false;
    // Queued before run() starts; it must be kept and run once the loop turns.
    host::dispatch::async(host::dispatch::mainQueue(), [&] { ran = true; });
    std::thread other([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Application::instance()->quit();
    });
    const auto start = Clock::now();
    // Blocks the main thread until the quit, sent from the other thread after 30 ms, reaches it.
    Application::instance()->run();
    other.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// The main thread waits for a section whose holder lets go only after the main thread has run a Qt
// event and a queued block. A wait that merely blocked would run neither; the holder's 10 s limit
// turns that into failed checks instead of a deadlock.
TEST(MainLoop, MainThreadCriticalSectionKeepsQtAndTheMainQueueTurning)
{
    RavelCriticalSection section;
    std::atomic<bool> held{false}, qtRan{false}, queuedRan{false};
    std::thread holder([&] {
        section.EnterCriticalSection();
        held = true;
        // Held until the waiting main thread has run a Qt event and a main-queue block (or 10 s have passed).
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (!(qtRan && queuedRan) && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        section.LeaveCriticalSection();
    });
    // Without this the main thread could enter first and would never have to wait.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The main thread turns no loop between here and EnterCriticalSection() below, so the timer
    // and the block can only run inside that wait.
    QTimer::singleShot(5, [&] { qtRan = true; });
    RavelCriticalSection inner;
    host::dispatch::async(host::dispatch::mainQueue(), [&] {
        // A block run while the main thread waits may take another section.
        inner.EnterCriticalSection();
        queuedRan = true;
        inner.LeaveCriticalSection();
    });
    section.EnterCriticalSection();
    // Checked at once after entering, before anything else could turn the loop.
    EXPECT_TRUE(qtRan);
    EXPECT_TRUE(queuedRan);
    section.LeaveCriticalSection();
    holder.join();
}

TEST(Application, TerminationSignalsReachTheHandlerOnTheMainThreadAlsoWhenTheyCameBeforeIt)
{
    // Caught from the first moment: a signal that comes before any handler exists waits for one.
    Application::catchTerminationSignals();
    // Sent to the test's own process. Had the signals not been caught on the line before,
    // SIGTERM's default action would end the suite here.
    kill(getpid(), SIGTERM);
    std::vector<int> received;
    // Called from the loop and not from the signal handler, so it may use the vector and the test
    // macros freely.
    Application::instance()->setTerminationHandler([&](int signal) {
        EXPECT_TRUE(host::isMainThread());
        received.push_back(signal);
    });
    EXPECT_TRUE(runUntil([&] { return received == std::vector<int>{SIGTERM}; }));
    for (int signal : {SIGTERM, SIGINT}) {
        kill(getpid(), signal);
        EXPECT_TRUE(runUntil([&] { return !received.empty() && received.back() == signal; })) << signal;
    }
    Application::instance()->setTerminationHandler(nullptr);
    struct sigaction current {};
    // With a null new action, sigaction() only reads the present one.
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << "without a handler the signal ends the process again";
    // One from before the handler was set and two from the loop, in the order sent and none twice.
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGTERM, SIGINT}));
}

}  // namespace
