/*
 * Starts real programs through run and launch. run waits for the child and returns its exit status
 * and, on request, its output; launch returns a process id at once and leaves the child to be
 * reaped in the background. The launch tests watch /proc, where a child keeps its entry until it
 * has been reaped, and so never wait for the child themselves, which would hide a missing reaper.
 */
#include "host/Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testsupport/TempDir.h"

namespace {

using host::process::launch;
using host::process::run;

TEST(Process, RunCapturesOutputAndExitStatus)
{
    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        // A child ended by a signal is reported as 128 plus the signal number, as shells do:
        // SIGTERM is 15, which gives 143.
        int status;
        std::string output;
    } cases[] = {
        {"/bin/sh", {"-c", "printf 'out\\n'; exit 3"}, 3, "out\n"},
        {"/bin/sh", {"-c", "kill -TERM $$"}, 128 + 15, ""},
        // Arguments reach the program as they are: no shell expands them.
        {"/bin/echo", {"a b", "$HOME", "*", "'q'"}, 0, "a b $HOME * 'q'\n"},
        {"echo", {"found in PATH"}, 0, "found in PATH\n"},
        {"/bin/false", {}, 1, ""},
    };
    for (const Case& c : cases) {
        auto r = run(c.executable, c.arguments, true);
        ASSERT_TRUE(r) << c.executable;
        EXPECT_EQ(r->exitStatus, c.status) << c.executable;
        EXPECT_EQ(r->output, c.output) << c.executable;
    }
}

TEST(Process, RunCapturesLargeOutputWithoutBlocking)
{
    // More than a pipe holds: the reader must drain it while the child writes.
    auto r = run("/bin/sh", {"-c", "head -c 1000000 /dev/zero"}, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitStatus, 0);
    // The output consists of zero bytes, so it has to be kept by length; treated as a C string it
    // would have length 0.
    EXPECT_EQ(r->output.size(), 1000000u);
}

TEST(Process, RunWithoutCaptureStillWaits)
{
    testsupport::TempDir dir;
    // The first argument after the script becomes $0 in the shell, so the path needs no quoting
    // inside the script text.
    auto r = run("/bin/sh", {"-c", "echo done > \"$0\"", dir.file("marker")}, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitStatus, 0);
    EXPECT_EQ(r->output, "");
    // Read straight after run returns, so the text is there only if run waited for the child.
    EXPECT_EQ(testsupport::readFile(dir.file("marker")), "done\n");
}

TEST(Process, MissingExecutableIsNotStarted)
{
    // A program that could not be started gives no result at all, which sets it apart from one
    // that ran and failed, such as /bin/false with status 1.
    EXPECT_FALSE(run("/no/such/program", {}, true));
    EXPECT_FALSE(run("no-such-program-in-path", {}, false));
    EXPECT_FALSE(run("", {}, false));
    EXPECT_EQ(launch("/no/such/program", {}), -1);
}

TEST(Process, ChildInheritsNoOtherDescriptor)
{
    const int fd = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(fd, 0);
    // The shell looks up the same descriptor number in its own /proc entry, so the answer tells
    // what the child holds, not the parent.
    const std::string check = "[ -e /proc/self/fd/" + std::to_string(fd) + " ] && echo open || echo closed";
    auto r = run("/bin/sh", {"-c", check}, true);
    ::close(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, "closed\n");
}

TEST(Process, LaunchReturnsAtOnceAndReapsTheChild)
{
    testsupport::TempDir dir;
    const std::string marker = dir.file("marker");
    const pid_t pid = launch("/bin/sh", {"-c", "sleep 0.2; echo done > \"$0\"", marker});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(testsupport::readFile(marker), "");  // still sleeping: launch did not wait

    // A zombie keeps its /proc entry; a reaped child has none.
    const std::string proc = "/proc/" + std::to_string(pid);
    // The deadline turns a child that is never reaped into a failed check instead of an endless
    // loop.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::filesystem::exists(proc) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(std::filesystem::exists(proc));
    EXPECT_EQ(testsupport::readFile(marker), "done\n");
}

// The threads of this process.
std::size_t threadCount()
{
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

bool reaped(pid_t pid)
{
    return !std::filesystem::exists("/proc/" + std::to_string(pid));  // a zombie keeps its entry
}

TEST(Process, OneReaperForEveryLaunchAndAChildThatStaysOpenHoldsUpNoOther)
{
    // Started first and still running throughout, so a reaper that waited for its children one
    // after the other would get stuck on it.
    const pid_t stays = launch("/bin/sleep", {"30"});
    ASSERT_GT(stays, 0);
    // Counted after the first launch, so a reaper thread started by it is already included and the
    // next twenty launches must not raise the number.
    const std::size_t before = threadCount();
    std::vector<pid_t> quick;
    for (int i = 0; i < 20; ++i) {
        quick.push_back(launch("/bin/sleep", {"0.2"}));
        ASSERT_GT(quick.back(), 0);
    }
    EXPECT_LE(threadCount(), before) << "a thread per launch";
    // Shorter than the 30 seconds of the first child, so a reaper stuck on that child is not
    // rescued by its natural end.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto allReaped = [&] {
        for (pid_t pid : quick)
            if (!reaped(pid))
                return false;
        return true;
    };
    while (!allReaped() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(allReaped()) << "children that ended stay zombies while another runs";
    // Proves that the short children were reaped while this one was still running.
    EXPECT_FALSE(reaped(stays));
    ::kill(stays, SIGTERM);
    // The signal has ended the child, and now it has to be reaped too. The deadline is the one set
    // above, shared by both waits.
    while (!reaped(stays) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(reaped(stays));
}

}  // namespace
