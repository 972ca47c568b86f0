/*
 * Wraps a non-blocking stream socket, TCP over IPv4 or Unix domain, and bounds its waits by a
 * deadline. Reads and writes try the system call first, poll only when it would block, and then
 * try again. A shutdown from another thread sets a flag and shuts the connection down, which ends
 * a running poll; the descriptor is closed only by the destructor or a move assignment. System
 * errors are turned into KTL codes.
 */
#include "engine/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ktl/KTLErrors.h"

namespace ktl {

namespace {

int lostOrInternal(int err)
{
    switch (err) {
    case ECONNRESET:
    case EPIPE:
    case ENOTCONN:
    case ECONNABORTED:
    case ESHUTDOWN:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    // A Unix socket path that does not exist ends up here, so a missing endpoint counts as a lost
    // device.
    case ENOENT:
    case EBADF: return KTL_ERR_DEVICE_LOST;
    case ENOMEM:
    case ENOBUFS:
    case EMFILE:
    case ENFILE: return KTL_ERR_NO_RESOURCE;
    default: return KTL_ERR_DEVICE_LOST;
    }
}

// Waits for events on fd until the deadline; a shutdown flag that is set ends the wait.
int pollFor(int fd, short events, const Deadline& deadline, const std::atomic<bool>* shutDown)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // Checked before each poll. A shutdown during the poll ends it through the hang-up on the
        // descriptor.
        if (shutDown && *shutDown)
            return KTL_ERR_DEVICE_LOST;
        int r = ::poll(&p, 1, deadline.pollMs());
        // After a signal the next pass asks the deadline again for the time to wait.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return KTL_ERR_INTERNAL;
        if (r == 0)
            return KTL_ERR_TIMEOUT;
        return KTL_ERR_NONE;  // ready, or closed: the next call tells which
    }
}

// Finishes a non-blocking connect within the deadline.
int finishConnect(int fd, const sockaddr* addr, socklen_t len, const Deadline& deadline)
{
    if (::connect(fd, addr, len) == 0)
        return KTL_ERR_NONE;
    if (errno != EINPROGRESS && errno != EAGAIN)
        return lostOrInternal(errno);
    // No flag is passed, as the socket is still local to the connecting function and no other
    // thread can shut it down.
    if (int err = pollFor(fd, POLLOUT, deadline, nullptr))
        return err;
    // A failed connect makes the socket writable too, so SO_ERROR has to tell the outcome.
    int soErr = 0;
    socklen_t soLen = sizeof soErr;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &soLen) != 0)
        return KTL_ERR_INTERNAL;
    return soErr == 0 ? KTL_ERR_NONE : lostOrInternal(soErr);
}

}  // namespace

Socket::~Socket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so its destructor closes nothing. The flag is copied by hand because
// an atomic cannot be moved.
Socket::Socket(Socket&& other) noexcept : m_fd(other.m_fd), m_shutDown(other.m_shutDown.load()) { other.m_fd = -1; }

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without this test, a self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_shutDown = other.m_shutDown.load();
        other.m_fd = -1;
    }
    return *this;
}

int Socket::connectTcp(const std::uint8_t ipv4[4], std::uint16_t port, const Deadline& deadline, Socket& out)
{
    // The deadlines rest on SOCK_NONBLOCK: a blocking recv or send could outlast them.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return KTL_ERR_NO_RESOURCE;
    // Owns fd from here on, so a failed connect closes it on return.
    Socket s(fd);
    // Turns off Nagle's algorithm, which can hold back small packets until earlier ones are
    // acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // The four bytes are already in network order, so unlike the port they are not swapped.
    std::memcpy(&addr.sin_addr.s_addr, ipv4, 4);
    int err = finishConnect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr, deadline);
    if (err)
        return err;
    out = std::move(s);
    return KTL_ERR_NONE;
}

int Socket::connectUnix(const std::string& path, const Deadline& deadline, Socket& out)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for a terminating zero, which the cleared addr provides: on Linux
    // sun_path has 108 bytes, so 107 fit.
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return KTL_ERR_INVALID_ARGUMENT;
    std::memcpy(addr.sun_path, path.data(), path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return KTL_ERR_NO_RESOURCE;
    Socket s(fd);
    int err = finishConnect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr, deadline);
    if (err)
        return err;
    out = std::move(s);
    return KTL_ERR_NONE;
}

int Socket::wait(short events, const Deadline& deadline) { return pollFor(m_fd, events, deadline, &m_shutDown); }

int Socket::waitReadable(const Deadline& deadline)
{
    // poll ignores a negative descriptor and would just sit out the deadline.
    if (m_fd < 0)
        return KTL_ERR_DEVICE_LOST;
    return wait(POLLIN, deadline);
}

int Socket::readSome(void* buffer, std::size_t n, const Deadline& deadline, std::size_t& got)
{
    got = 0;
    if (m_fd < 0 || m_shutDown)
        return KTL_ERR_DEVICE_LOST;
    for (;;) {
        ssize_t r = ::recv(m_fd, buffer, n, 0);
        if (r > 0) {
            got = static_cast<std::size_t>(r);
            return KTL_ERR_NONE;
        }
        // End of stream from the peer. n must not be 0, since recv would then give 0 as well.
        if (r == 0)
            return KTL_ERR_DEVICE_LOST;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return lostOrInternal(errno);
        if (int err = wait(POLLIN, deadline))
            return err;
    }
}

// got is set on failure too: a timeout after 3 of 8 bytes gives 3, which tells a cut record from
// an untouched stream. With n 0 the socket is not touched.
int Socket::readExact(void* buffer, std::size_t n, const Deadline& deadline, std::size_t* got)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    int err = KTL_ERR_NONE;
    while (done < n) {
        std::size_t chunk = 0;
        err = readSome(p + done, n - done, deadline, chunk);
        if (err)
            break;
        done += chunk;
    }
    if (got)
        *got = done;
    return err;
}

// After an error an unknown part of the buffer may have been sent, so the caller cannot resume the
// stream.
int Socket::writeAll(const void* buffer, std::size_t n, const Deadline& deadline)
{
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    if (m_fd < 0)
        return KTL_ERR_DEVICE_LOST;
    while (done < n) {
        // Needed on each pass, because a write that never blocks never reaches the check in wait.
        if (m_shutDown)
            return KTL_ERR_DEVICE_LOST;
        // MSG_NOSIGNAL gives EPIPE on a closed connection; the default SIGPIPE would end the
        // process.
        ssize_t r = ::send(m_fd, p + done, n - done, MSG_NOSIGNAL);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return lostOrInternal(errno);
        if (int err = wait(POLLOUT, deadline))
            return err;
    }
    return KTL_ERR_NONE;
}

void Socket::shutdown()
{
    m_shutDown = true;
    // Not closed here, so the descriptor number cannot be reused while another thread is still in
    // a call on it.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

bool Socket::localAddress(std::uint8_t out[4]) const
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
        return false;
    std::memcpy(out, &addr.sin_addr.s_addr, 4);
    return true;
}

}  // namespace ktl
