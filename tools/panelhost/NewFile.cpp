/*
 * Creates a file that must not exist yet, writes all the bytes, and removes it again if that
 * fails.
 */
#include "NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool WriteNewFile(const std::string& path, const std::uint8_t* bytes, std::size_t size, std::string* why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        // A signal before any byte was written is no failure; the same write is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // Closing can report a write error that came late, so it counts towards success.
    const bool closed = ::close(fd) == 0;
    if (written != size || !closed) {
        ::unlink(path.c_str());
        *why = "cannot write " + path;
        return false;
    }
    return true;
}
