/*
 * Carries a signal from its handler to a waiting thread through a pipe: onSignal writes the
 * signal's number as one byte, Run reads it and waits on the condition variable for Answered or
 * Uninstall. When neither comes within the grace time, Run ends the process. A plain handler has
 * no object to work on, so the pipe's write end and the earlier handlers lie at file scope.
 */
#include "TerminationWatchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
// No signal has the number 0, so this byte cannot be taken for one.
constexpr char kStop = 0;

std::atomic<int> g_wakeEnd{-1};
struct sigaction g_previous[std::size(kSignals)];

// Async-signal-safe: one byte for the watchdog's thread, then the handling that was there before.
void onSignal(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    if (const int fd = g_wakeEnd.load(); fd >= 0) {
        const char number = static_cast<char>(signal);
        [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction& before = g_previous[i];
        if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
            before.sa_handler(signal);
    }
    errno = saved;
}

void writeLine(const std::string& line)
{
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

TerminationWatchdog::TerminationWatchdog(std::chrono::milliseconds grace) : m_grace(grace) {}

TerminationWatchdog::~TerminationWatchdog() { Uninstall(); }

bool TerminationWatchdog::Install()
{
    // O_NONBLOCK keeps the handler from hanging on a full pipe.
    if (m_thread.joinable() || pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_thread = std::thread([this] { Run(); });
    g_wakeEnd = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The handling there is known before the handler that passes signals on to it is in place.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], nullptr, &g_previous[i]);
        sigaction(kSignals[i], &action, nullptr);
    }
    return true;
}

void TerminationWatchdog::Uninstall()
{
    if (!m_thread.joinable())
        return;
    // The handlers go first: a signal from here on must not write to a pipe about to be closed.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_wakeEnd = -1;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    // A full pipe also ends this loop; its unread bytes wake the thread, which then finds
    // m_stopping set.
    while (write(m_pipe[1], &kStop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    for (int& fd : m_pipe) {
        close(fd);
        fd = -1;
    }
}

void TerminationWatchdog::Answered()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_answered = true;
    }
    m_changed.notify_all();
}

void TerminationWatchdog::Run()
{
    for (;;) {
        pollfd wake{m_pipe[0], POLLIN, 0};
        if (poll(&wake, 1, -1) < 0 && errno != EINTR)
            return;
        char number = kStop;
        if (read(m_pipe[0], &number, 1) != 1)
            continue;
        std::unique_lock<std::mutex> hold(m_lock);
        if (number == kStop || m_stopping)
            return;
        // m_answered is not set back, so after one answer later signals pass here without waiting.
        if (m_changed.wait_for(hold, m_grace, [this] { return m_answered || m_stopping; }))
            continue;
        const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(m_grace).count());
        const std::string name = number == SIGINT ? "SIGINT" : "SIGTERM";
        writeLine("panelhost: the main thread did not answer " + name + " within " + std::to_string(seconds) +
                  " s; ending with status 1\n");
        // Unlike exit, _exit runs no static destructors, which could need what the stuck main
        // thread holds.
        _exit(1);
    }
}
