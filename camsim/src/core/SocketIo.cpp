/*
 * Blocking stream-socket primitives that report plain success or failure. The full-transfer loops
 * hide short transfers and interrupted calls, and appending and discarding run on the read loop in
 * bounded steps. After a false result the position in the stream is unknown, so the connection
 * cannot carry further framed messages. The listener builders check the address, then create, bind
 * and listen; they return a descriptor the caller owns, or -1 with the reason in error, which must
 * not be null.
 */
#include "SocketIo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace camsim::net {

bool readFull(int fd, void* buffer, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        // recv may deliver less than asked, so the loop advances by what came. Zero means the peer
        // ended the stream; an n of 0 succeeds without touching the socket.
        ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeFull(int fd, const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool readAppend(int fd, std::vector<std::uint8_t>& out, std::uint64_t n)
{
    // Steps of 1 MiB: an n of 2.5 MiB grows out by 1, 1 and 0.5 MiB. On failure out keeps the
    // whole last step, including bytes that were not received.
    constexpr std::uint64_t kStep = 1 << 20;
    while (n > 0) {
        const std::size_t part = static_cast<std::size_t>(std::min(n, kStep));
        const std::size_t at = out.size();
        out.resize(at + part);
        if (!readFull(fd, out.data() + at, part))
            return false;
        n -= part;
    }
    return true;
}

bool discard(int fd, std::uint64_t n)
{
    std::vector<std::uint8_t> sink(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1 << 20)));
    while (n > 0) {
        std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(n, sink.size()));
        if (!readFull(fd, sink.data(), part))
            return false;
        n -= part;
    }
    return true;
}

int listenTcp(const std::string& ipv4, std::uint16_t port, std::string* error)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, ipv4.c_str(), &addr.sin_addr) != 1) {
        *error = "not an IPv4 address: " + ipv4;
        return -1;
    }
    // The simulator serves loopback only: it is a test camera, never a device on a real network.
    if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
        *error = "not a loopback address (127.0.0.0/8): " + ipv4;
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // Lets a restarted simulator bind the port while old connections linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        *error = "cannot listen on " + ipv4 + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

int listenUnix(const std::string& path, std::string* error)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminating zero must fit too, so a path exactly as long as sun_path is refused.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        *error = "socket path empty or too long: " + path;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Replace only a stale socket of ours, never another kind of file.
    struct stat st {};
    // lstat does not follow symbolic links, so a link at path is refused even if it leads to a
    // socket.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
            *error = "path exists and is not our socket: " + path;
            return -1;
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace camsim::net
