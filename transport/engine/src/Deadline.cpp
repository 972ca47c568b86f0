/*
 * Turns a time limit into poll() timeouts and derives shorter limits from it.
 */
#include "engine/Deadline.h"

#include <climits>

namespace ktl {

int Deadline::pollMs() const
{
    if (m_infinite)
        return -1;
    // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - Clock::now()).count();
    if (left <= 0)
        return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

Deadline Deadline::capped(unsigned ms) const
{
    auto limit = Clock::now() + std::chrono::milliseconds(ms);
    if (m_infinite || limit < m_end)
        return Deadline(limit);
    return *this;
}

}  // namespace ktl
