#include "TerminationSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace host::ui {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
std::atomic<int> g_writeEnd{-1};

void onSignal(int signal)
{
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] ssize_t written = write(fd, &number, 1);  // a full pipe already holds a wake-up
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> handler) : m_handler(std::move(handler))
{
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { deliver(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
    g_writeEnd = -1;
    m_notifier.reset();
    for (int fd : m_pipe)
        if (fd >= 0)
            close(fd);
}

void TerminationSignals::deliver()
{
    unsigned char number = 0;
    while (read(m_pipe[0], &number, 1) == 1)
        if (m_handler)
            m_handler(number);
}

} // namespace host::ui
