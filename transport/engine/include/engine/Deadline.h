#pragma once
// The end of a call's time-out on the monotonic clock. 0 ms means the module's default, 0xFFFFFFFF no limit.
#include <chrono>
#include <cstdint>

namespace ktl {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr unsigned kDefaultMs = 15000;
    static constexpr unsigned kInfinite = 0xFFFFFFFFu;

    static Deadline afterMs(unsigned ms)
    {
        if (ms == kInfinite)
            return Deadline();
        return Deadline(Clock::now() + std::chrono::milliseconds(ms == 0 ? kDefaultMs : ms));
    }
    static Deadline never() { return Deadline(); }

    bool infinite() const { return m_infinite; }
    bool expired() const { return !m_infinite && Clock::now() >= m_end; }
    Clock::time_point end() const { return m_end; }
    // Milliseconds left for poll(): -1 for no limit, 0 once expired; rounded up so a wait never ends early.
    int pollMs() const;
    // The earlier of this deadline and now + ms.
    Deadline capped(unsigned ms) const;

private:
    Deadline() : m_infinite(true) {}
    explicit Deadline(Clock::time_point end) : m_end(end), m_infinite(false) {}
    Clock::time_point m_end{};
    bool m_infinite;
};

}  // namespace ktl
