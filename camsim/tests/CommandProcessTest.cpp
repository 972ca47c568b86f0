// The camsim command as other tools run it: its output lines and its commands on standard input.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "TestInitiator.h"
#include "ptp/Codes.h"
#include "testsupport/TempDir.h"

// POSIX leaves this declaration to the program; posix_spawn takes it so that the child gets this
// process's environment.
extern char** environ;

namespace camsim {
namespace {

// Runs the command as a child with one pipe on its standard input and another on its standard
// output. Standard error is not redirected, so text written there never reaches line().
class CamsimProcess {
public:
    explicit CamsimProcess(std::vector<std::string> args)
    {
        const char* path = CAMSIM_PATH;  // the built command
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child carries these actions out in the order added. It must also close the parent's
        // ends: while it held a write end of its own input, closing m_in could not give it end of
        // input.
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        // This comes before the pointers are taken, because inserting can move the strings that
        // argv points into.
        args.insert(args.begin(), path);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, path, &fa, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        // Once the parent has closed its copy of out[1], read() can report the end of output when
        // the child is gone.
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~CamsimProcess()
    {
        // Closing the input first lets a command that quits at end of input finish by itself. A
        // child still running after the wait in exitCode() is killed and reaped, so that it does
        // not outlive the test.
        if (m_in >= 0)
            close(m_in);
        if (m_pid > 0 && exitCode() == -2) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }

    // The next output line, or "<timeout>" / "<eof>".
    std::string line(std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        // The deadline is fixed once, so output that arrives in pieces without a newline does not
        // extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            auto nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string l = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return l;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1)
                return "<timeout>";
            // One read may bring part of a line or several lines. With "ok" and "5" in one read,
            // this call returns "ok" and the next finds "5" in m_buffer without polling.
            char buf[512];
            ssize_t n = read(m_out, buf, sizeof buf);
            if (n <= 0)
                return "<eof>";
            m_buffer.append(buf, std::size_t(n));
        }
    }
    void send(const std::string& text) { ASSERT_EQ(write(m_in, text.data(), text.size()), ssize_t(text.size())); }
    void closeInput()
    {
        close(m_in);
        // Keeps the destructor from closing the same number again, when it may already belong to
        // another descriptor.
        m_in = -1;
    }
    // The exit code once the process has ended within a few seconds; -2 while it still runs.
    int exitCode()
    {
        // A child can be reaped just once, so its result is kept for later calls, such as the
        // destructor's.
        if (m_exit != -2)
            return m_exit;
        // 100 tries, 50 ms apart, make the wait about five seconds.
        for (int k = 0; k < 100; ++k) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // A child ended by a signal gives -1, which cannot be mistaken for an exit code,
                // as those run from 0 to 255.
                m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return m_exit;
            }
            usleep(50000);
        }
        return -2;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    int m_exit = -2;
    std::string m_buffer;
};

TEST(CamsimCommand, PrintsReadyEventsAndRepliesAndQuitsAtEndOfInput)
{
    testsupport::TempDir dir;
    const std::string sock = dir.file("cam.sock");
    CamsimProcess p({"--usb", sock, "--model", "Q-M2", "--kind", "raw+jpeg"});
    ASSERT_EQ(p.line(), "ready");
    p.send("shoot\n");
    EXPECT_EQ(p.line(), "object-added 1 KRVL0001.RQX");
    EXPECT_EQ(p.line(), "object-added 2 KRVL0001.JPG");
    EXPECT_EQ(p.line(), "ok");
    // Four commands go out in one write; their replies are expected in the same order, one line
    // each.
    p.send("get 0xD16E\nset 0x5010 -33\nget 0x5010\nnonsense\n");
    EXPECT_EQ(p.line(), "5");
    EXPECT_EQ(p.line(), "ok");
    EXPECT_EQ(p.line(), "-33");
    EXPECT_EQ(p.line().rfind("error: ", 0), 0u);
    p.send("live-view\nbuffer-frames 1\nshoot\n");
    // The handle is 0x80000001, printed unsigned. The event line comes first, then the reply,
    // which is the handle itself instead of "ok".
    EXPECT_EQ(p.line(), "object-added 2147483649 LIVE0001.JPG");
    EXPECT_EQ(p.line(), "2147483649");
    EXPECT_EQ(p.line(), "ok");
    EXPECT_EQ(p.line(), "error: buffer full");  // the one frame holds shot 1

    std::string error;
    {
        // The connection lives in this block: leaving it destroys i, and the command is then
        // expected to report the closed session.
        auto i = test::connectUsb(sock, &error);
        ASSERT_TRUE(i) << error;
        ASSERT_EQ(i->openSession(), ptp::rc::OK);
        EXPECT_EQ(p.line(), "session-open");
        EXPECT_EQ(i->transact(ptp::op::DeleteObject, {1}).code, ptp::rc::OK);
        EXPECT_EQ(p.line(), "object-deleted 1");
    }
    EXPECT_EQ(p.line(), "session-closed");
    p.closeInput();
    EXPECT_EQ(p.exitCode(), 0);
    struct stat st {};
    EXPECT_NE(stat(sock.c_str(), &st), 0);  // the socket is removed on exit
}

TEST(CamsimCommand, ShootsOnATimerAndStopsOnQuit)
{
    testsupport::TempDir dir;
    CamsimProcess p({"--usb", dir.file("cam.sock"), "--shoot-every", "0.05"});
    ASSERT_EQ(p.line(), "ready");
    EXPECT_EQ(p.line(), "object-added 1 KRVL0001.JPG");
    EXPECT_EQ(p.line(), "object-added 2 KRVL0002.JPG");
    p.send("quit\n");
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(CamsimCommand, PeriodicShootingStopsAndChangesOnCommand)
{
    testsupport::TempDir dir;
    CamsimProcess p({"--usb", dir.file("cam.sock"), "--shoot-every", "0.05"});
    ASSERT_EQ(p.line(), "ready");
    EXPECT_EQ(p.line(), "object-added 1 KRVL0001.JPG");
    p.send("shoot-every 0\n");
    // A picture may still be on its way when the command arrives; after the reply none comes.
    std::string l;
    while ((l = p.line()).rfind("object-added", 0) == 0) {
    }
    EXPECT_EQ(l, "ok");
    // 400 ms is eight periods of the old 0.05 s timer, so a timer still running would show up
    // here.
    EXPECT_EQ(p.line(std::chrono::milliseconds(400)), "<timeout>");
    p.send("shoot-every 0.1\n");
    EXPECT_EQ(p.line(), "ok");
    EXPECT_EQ(p.line().rfind("object-added", 0), 0u);
    p.send("shoot-every 0.0x\n");
    EXPECT_EQ(p.line().rfind("error: ", 0), 0u);
    p.send("quit\n");
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(CamsimCommand, PrintsItsUsageWhenAskedAndRefusesBadArgumentsAndUnusableListeners)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--usb", "/tmp/x", "-h"}}) {
        CamsimProcess help(args);
        EXPECT_EQ(help.line(), "usage: camsim [--model NAME] [--serial TEXT] [--ptpip IPV4] [--usb SOCKET]");
        std::string text;
        for (std::string l = help.line(); l != "<eof>" && l != "<timeout>"; l = help.line())
            text += l + "\n";
        EXPECT_NE(text.find("  quit "), std::string::npos) << text;
        EXPECT_NE(text.find("\nThe models (--model NAME, Q-M1 unless given): Q-M1, Q-M2, "), std::string::npos) << text;
        EXPECT_EQ(help.exitCode(), 0);
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--kind", "png", "--usb", "/tmp/x"}, {"--usb", "/tmp/x", "--model", "nope"}}) {
        CamsimProcess bad(args);
        EXPECT_EQ(bad.line(), "<eof>");
        EXPECT_EQ(bad.exitCode(), 2);
    }
    testsupport::TempDir dir;
    // The arguments are well formed but the socket's folder does not exist, so the exit code is 1
    // and not the 2 of bad arguments.
    CamsimProcess unusable({"--usb", dir.file("missing-folder/cam.sock")});
    EXPECT_EQ(unusable.line(), "<eof>");
    EXPECT_EQ(unusable.exitCode(), 1);
}

}  // namespace
}  // namespace camsim
