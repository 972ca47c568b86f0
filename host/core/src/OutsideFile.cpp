#include "host/OutsideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

using Kind = OutsideFileError::Kind;

OutsideFileError failure(Kind kind, const std::string& path, const std::string& why)
{
    return OutsideFileError{kind, path + ": " + why};
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

std::variant<std::vector<std::uint8_t>, OutsideFileError> readOutsideFile(const std::string& path,
                                                                          std::uint64_t maxBytes)
{
    // Looked at before it is opened, so that a device is not even opened (some act on their open); the open is
    // non-blocking all the same, since the path may name something else by then, and a FIFO's open would wait
    // for a writer.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0)
        return failure(Kind::Unreadable, path, std::strerror(errno));
    if (!S_ISREG(before.st_mode))
        return failure(Kind::NotRegular, path, "not a regular file");
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file.fd < 0)
        return failure(Kind::Unreadable, path, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return failure(Kind::Unreadable, path, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return failure(Kind::NotRegular, path, "not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return failure(Kind::TooLarge, path, "too large");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    // Read to the end, not to the size seen: a file that grows meanwhile is still held to the bound.
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(Kind::Unreadable, path, std::strerror(errno));
        if (n == 0)
            return bytes;
        if (bytes.size() + static_cast<std::uint64_t>(n) > maxBytes)
            return failure(Kind::TooLarge, path, "too large");
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

}  // namespace host
