/*
 * Replaces or closes the held descriptor, taking it out of m_fd first.
 */
#include "platform/UniqueFd.h"

#include <unistd.h>

namespace platform {

void UniqueFd::reset(int fd)
{
    const int held = std::exchange(m_fd, fd);
    // Resetting to the descriptor already held keeps it open.
    if (held >= 0 && held != fd)
        ::close(held);
}

bool UniqueFd::close()
{
    const int held = std::exchange(m_fd, -1);
    return held >= 0 && ::close(held) == 0;
}

}  // namespace platform
