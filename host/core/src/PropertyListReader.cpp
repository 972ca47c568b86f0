#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "PlistPrecheck.h"
#include "PropertyListNodes.h"
#include "host/PropertyList.h"

namespace host::plist {
namespace {

// Settings and Info files are small; anything near this is no property list of ours.
constexpr std::size_t kMaxFileSize = 64u << 20;

struct Node {
    plist_t p = nullptr;
    ~Node()
    {
        if (p)
            plist_free(p);
    }
};

}  // namespace

std::variant<Value, ParseError> readBytes(const void* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return ParseError{"empty property list"};
    if (size > kMaxFileSize)
        return ParseError{"property list too large"};
    if (auto refusal = detail::precheckRefusal(static_cast<const std::uint8_t*>(bytes), size, nodes::kMaxDepth))
        return ParseError{*refusal};
    Node root;
    plist_from_memory(static_cast<const char*>(bytes), static_cast<std::uint32_t>(size), &root.p);
    if (!root.p)
        return ParseError{"malformed property list"};
    std::string error;
    auto value = nodes::toValue(root.p, &error);
    if (!value)
        return ParseError{error};
    return std::move(*value);
}

std::variant<Value, ParseError> readFile(const std::string& path)
{
    // O_NONBLOCK so that a FIFO in place of the file cannot hang the open; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ParseError{path + ": " + std::strerror(errno)};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ParseError{path + ": not a regular file"};
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        ::close(fd);
        return ParseError{path + ": too large"};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return ParseError{path + ": " + std::strerror(err)};
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxFileSize) {
            ::close(fd);
            return ParseError{path + ": too large"};
        }
    }
    ::close(fd);
    auto result = readBytes(bytes.data(), bytes.size());
    if (auto* error = std::get_if<ParseError>(&result))
        error->message = path + ": " + error->message;
    return result;
}

}  // namespace host::plist
