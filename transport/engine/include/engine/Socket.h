#pragma once
// A stream socket with every wait bounded by a deadline (non-blocking descriptor and poll). Results are the
// modules' error numbers: 0, KTL_ERR_TIMEOUT, KTL_ERR_DEVICE_LOST (closed, reset or shut down), ...
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Deadline.h"

namespace ktl {

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;

    // Connects to an IPv4 address (4 bytes, first octet first) and port, with TCP_NODELAY.
    static int connectTcp(const std::uint8_t ipv4[4], std::uint16_t port, const Deadline& deadline, Socket& out);
    static int connectUnix(const std::string& path, const Deadline& deadline, Socket& out);

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Reads exactly n bytes. *got (when given) receives the bytes read, also on failure.
    int readExact(void* buffer, std::size_t n, const Deadline& deadline, std::size_t* got = nullptr);
    // Reads what is there, at least one byte, at most n.
    int readSome(void* buffer, std::size_t n, const Deadline& deadline, std::size_t& got);
    int writeAll(const void* buffer, std::size_t n, const Deadline& deadline);
    // Waits until the socket can be read (or has closed); KTL_ERR_TIMEOUT when the deadline passes first.
    int waitReadable(const Deadline& deadline);

    // Ends both directions so that a read or write blocked in another thread returns at once. Safe to call from
    // any thread while the socket is in use; the descriptor itself is closed by the destructor.
    void shutdown();
    bool isShutDown() const { return m_shutDown.load(); }

    // The local IPv4 address of a connected TCP socket (first octet first); false when unknown.
    bool localAddress(std::uint8_t out[4]) const;

private:
    int wait(short events, const Deadline& deadline);
    int m_fd = -1;
    std::atomic<bool> m_shutDown{false};
};

}  // namespace ktl
