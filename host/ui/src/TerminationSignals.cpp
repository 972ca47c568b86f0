/*
 * Carries SIGTERM and SIGINT from the signal handler to a callback on Qt's loop through one pipe
 * for the whole process. Whichever of catchSignals() and the constructor comes first makes the
 * pipe, and the other finds it ready. onSignal() writes, the notifier wakes the loop, and
 * deliver() empties the pipe into the handler. The destructor undoes all of it, also what
 * catchSignals() set up.
 */
#include "TerminationSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "host/Log.h"

namespace host::ui {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
std::mutex g_pipeLock;
int g_pipe[2] = {-1, -1};
// Kept apart from g_pipe because onSignal() cannot take g_pipeLock: a signal that interrupts the
// thread holding it would wait for itself.
std::atomic<int> g_writeEnd{-1};

void onSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] ssize_t written = write(fd, &number, 1);  // a full pipe already holds a wake-up
    }
    errno = saved;
}

void setActions(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

// The read end of the pipe, with the catcher installed; -1 when no pipe could be made.
int installCatcher()
{
    std::lock_guard<std::mutex> hold(g_pipeLock);
    if (g_pipe[0] < 0) {
        if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            host::log("termination signals: no pipe (%d); SIGTERM and SIGINT keep their default action", errno);
            g_pipe[0] = g_pipe[1] = -1;
            return -1;
        }
        // Set before the actions, so that the first signal caught already finds the pipe.
        g_writeEnd = g_pipe[1];
        setActions(onSignal);
    }
    return g_pipe[0];
}

void removeCatcher()
{
    std::lock_guard<std::mutex> hold(g_pipeLock);
    if (g_pipe[0] < 0)
        return;
    // Actions first, then the write end, then the descriptors: a signal that comes later is not
    // written to a closed number.
    setActions(SIG_DFL);
    g_writeEnd = -1;
    for (int& fd : g_pipe) {
        close(fd);
        fd = -1;
    }
}

}  // namespace

void TerminationSignals::catchSignals() { installCatcher(); }

TerminationSignals::TerminationSignals(std::function<void(int signal)> handler) : m_handler(std::move(handler))
{
    const int readEnd = installCatcher();
    if (readEnd < 0)
        return;
    // A signal that came before this point is in the pipe: the notifier reports it on the loop's next turn.
    m_notifier = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { deliver(); });
}

TerminationSignals::~TerminationSignals()
{
    m_notifier.reset();
    removeCatcher();
}

void TerminationSignals::setHandler(std::function<void(int signal)> handler) { m_handler = std::move(handler); }

void TerminationSignals::deliver()
{
    int readEnd = -1;
    {
        std::lock_guard<std::mutex> hold(g_pipeLock);
        readEnd = g_pipe[0];
    }
    unsigned char number = 0;
    // The pipe does not block, so read() gives -1 once it is empty and the loop ends. Without a
    // handler the numbers are read and dropped.
    while (readEnd >= 0 && read(readEnd, &number, 1) == 1)
        if (m_handler)
            m_handler(number);
}

}  // namespace host::ui
