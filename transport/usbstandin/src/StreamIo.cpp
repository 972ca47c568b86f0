/*
 * Moves bytes over a non-blocking stream socket under a deadline. readSome and writeAll try the
 * transfer first and call waitFor to poll when the socket is not ready; readExact repeats readSome
 * until its count is met. The deadline is a fixed point in time, so retries and partial transfers
 * share one limit. Byte counts are valid on failure too, letting callers resume or report partial
 * progress.
 */
#include "StreamIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace usbstandin {

int Deadline::pollMs() const
{
    if (!m_end)
        return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_end - Clock::now()).count();
    // Rounding up avoids spinning on zero time-outs: 0.4 ms left gives 1. Waits are capped at a
    // minute, so 90 s gives 60000 and waitFor polls again.
    return left <= 0 ? 0 : left > 60000 ? 60000 : static_cast<int>(left);
}

namespace {

// Waits for events on fd (and for input on wakeFd); Done when fd is ready.
Io waitFor(int fd, short events, int wakeFd, const Deadline& deadline)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, deadline.pollMs());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Io::Closed;
        if (n == 0) {
            if (deadline.passed())
                return Io::TimedOut;
            continue;  // the minute-long slice of a wait without a limit
        }
        // The socket wins when both are ready, and the wake signal stays pending for a later wait.
        // Errors and hang-ups count as ready too; the following recv or send reports them.
        if (fds[0].revents)
            return Io::Done;
        std::uint64_t drained;
        // Empties the descriptor so one signal does not wake the next wait as well. It must be
        // non-blocking, or the last read would hang.
        while (::read(wakeFd, &drained, sizeof drained) > 0) {
        }
        return Io::Woken;
    }
}

}  // namespace

// Bytes already waiting are returned even after the deadline or with a wake-up pending. n must be
// above zero, as recv can return 0 for an empty request, which reads as Closed here.
Io readSome(int fd, int wakeFd, void* dst, std::size_t n, const Deadline& deadline, std::size_t& got)
{
    got = 0;
    for (;;) {
        ssize_t r = ::recv(fd, dst, n, MSG_DONTWAIT);
        if (r > 0) {
            got = static_cast<std::size_t>(r);
            return Io::Done;
        }
        if (r == 0)
            return Io::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Io::Closed;
        Io w = waitFor(fd, POLLIN, wakeFd, deadline);
        if (w != Io::Done)
            return w;
    }
}

Io readExact(int fd, void* dst, std::size_t n, const Deadline& deadline, std::size_t& got)
{
    got = 0;
    auto* out = static_cast<std::uint8_t*>(dst);
    while (got < n) {
        std::size_t k = 0;
        Io io = readSome(fd, -1, out + got, n - got, deadline, k);
        got += k;
        if (io != Io::Done)
            return io;
    }
    return Io::Done;
}

Io writeAll(int fd, const void* src, std::size_t n, const Deadline& deadline, std::size_t& put)
{
    put = 0;
    const auto* in = static_cast<const std::uint8_t*>(src);
    while (put < n) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error, instead of a SIGPIPE that
        // would by default end the host process.
        ssize_t r = ::send(fd, in + put, n - put, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (r > 0) {
            put += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Io::Closed;
        Io w = waitFor(fd, POLLOUT, -1, deadline);
        if (w != Io::Done)
            return w;
    }
    return Io::Done;
}

int connectUnix(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for a terminating zero, which the zeroed address supplies.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    // Stays blocking until connected, so connect does not return early with the connection
    // pending.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Returns at once and takes no bytes, so a close shows even while unread data remains.
bool peerClosed(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

}  // namespace usbstandin
