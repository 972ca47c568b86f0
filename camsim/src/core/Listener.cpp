/*
 * A thread polls the listening socket and a pipe; stop() writes to the pipe to end it. m_listenFd
 * doubles as the running flag, -1 meaning stopped.
 */
#include "Listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace camsim {

bool Listener::start(int listenFd, std::function<void(int)> onAccept)
{
    stop();
    // Ownership has already passed, so a failure here must close listenFd.
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(listenFd);
        return false;
    }
    m_listenFd = listenFd;
    m_thread = std::thread([this, onAccept = std::move(onAccept)] {
        for (;;) {
            pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Tested before accepting, so a stop wins over a waiting connection.
            if (fds[1].revents)
                return;
            if (fds[0].revents & POLLIN) {
                int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    onAccept(fd);
            }
        }
    });
    return true;
}

void Listener::stop()
{
    if (m_listenFd < 0)
        return;
    char b = 1;
    (void)!::write(m_wake[1], &b, 1);
    // The thread still polls these descriptors, so they close only after the join; onAccept must
    // therefore not call stop().
    m_thread.join();
    ::close(m_listenFd);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_listenFd = -1;
}

}  // namespace camsim
