#pragma once
// Reads and writes on the simulated camera's socket with libusb's time-outs (milliseconds, 0: no limit); a read
// may also be woken through a second descriptor so that another pipe can take the socket over.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace usbstandin {

using Clock = std::chrono::steady_clock;

class Deadline {
public:
    static Deadline afterMs(unsigned ms)
    {
        Deadline d;
        if (ms != 0)
            d.m_end = Clock::now() + std::chrono::milliseconds(ms);
        return d;
    }
    static Deadline at(Clock::time_point end)
    {
        Deadline d;
        d.m_end = end;
        return d;
    }
    bool passed() const { return m_end && Clock::now() >= *m_end; }
    std::optional<Clock::time_point> end() const { return m_end; }
    // For poll(): -1 without a limit, else the milliseconds left, rounded up.
    int pollMs() const;
    Deadline earlier(Clock::time_point other) const { return !m_end || other < *m_end ? at(other) : *this; }

private:
    std::optional<Clock::time_point> m_end;
};

enum class Io { Done, TimedOut, Woken, Closed };

// Up to n bytes once some are there (wakeFd < 0: not wakeable); got receives how many.
Io readSome(int fd, int wakeFd, void* dst, std::size_t n, const Deadline& deadline, std::size_t& got);
// Exactly n bytes unless the deadline passes or the peer closes first; got receives how many.
Io readExact(int fd, void* dst, std::size_t n, const Deadline& deadline, std::size_t& got);
Io writeAll(int fd, const void* src, std::size_t n, const Deadline& deadline, std::size_t& put);
// A non-blocking Unix-domain stream socket connected to path; -1 when nothing listens there.
int connectUnix(const std::string& path);
// Whether the peer has closed its end (the camera was unplugged).
bool peerClosed(int fd);

}  // namespace usbstandin
