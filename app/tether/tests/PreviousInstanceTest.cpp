// Only a process of this user running this executable is ended; other programs and this process never are.
#include "tether/PreviousInstance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A child running this executable that waits; with ignoreTerm it survives SIGTERM. Returns once it is ready.
pid_t forkWaitingChild(bool ignoreTerm)
{
    // The child writes one byte here once its SIGTERM handling is in place, so the parent cannot
    // send a signal too early.
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (ignoreTerm)
            signal(SIGTERM, SIG_IGN);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    char byte = 0;
    // The parent closes its own write end so that read returns 0 if the child dies before writing,
    // instead of blocking for good.
    close(ready[1]);
    if (pid > 0 && read(ready[0], &byte, 1) != 1)
        ADD_FAILURE() << "the child did not start";
    close(ready[0]);
    return pid;
}

// Waits for the child, which also reaps it, and returns the signal that ended it, or 0 for a
// normal exit.
int endSignal(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(PreviousInstance, EndsAnEarlierInstanceWithTermThenKill)
{
    const pid_t polite = forkWaitingChild(false);
    ASSERT_GT(polite, 0);
    EXPECT_TRUE(IsProcessOfThisProgram(polite));
    // The ended child stays a zombie until endSignal reaps it, yet its pidfd already polls as
    // readable, so no SIGKILL follows.
    EXPECT_TRUE(TerminateProcessOfThisProgram(polite, 5, 1000));
    EXPECT_EQ(endSignal(polite), SIGTERM);

    const pid_t stubborn = forkWaitingChild(true);
    ASSERT_GT(stubborn, 0);
    // The ignored SIGTERM costs one wait of 200 ms, after which the first SIGKILL ends the child.
    EXPECT_TRUE(TerminateProcessOfThisProgram(stubborn, 5, 200));
    EXPECT_EQ(endSignal(stubborn), SIGKILL);
}

TEST(PreviousInstance, NeverSignalsAnotherProgramThisProcessOrNobody)
{
    std::string sleepPath = "/bin/sleep", seconds = "30";
    char* argv[] = {sleepPath.data(), seconds.data(), nullptr};
    pid_t other = -1;
    ASSERT_EQ(posix_spawn(&other, sleepPath.c_str(), nullptr, nullptr, argv, environ), 0);
    EXPECT_FALSE(IsProcessOfThisProgram(other));
    EXPECT_FALSE(TerminateProcessOfThisProgram(other, 1, 10));
    // With WNOHANG, 0 means the child exists and has not ended.
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0) << "another program was signalled";
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);

    // Were this process not excluded, the call would end the test run itself.
    EXPECT_FALSE(TerminateProcessOfThisProgram(getpid(), 1, 10));
    EXPECT_FALSE(TerminateProcessOfThisProgram(0, 1, 10));
    EXPECT_FALSE(TerminateProcessOfThisProgram(-1, 1, 10));
}

}  // namespace
