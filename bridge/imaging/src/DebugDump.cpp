/*
 * Writes a buffer to a named file in an existing folder owned by the effective user, replacing a
 * regular file of that name, and returns true once write has accepted every byte.
 */
#include "imaging/DebugDump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace imaging {

bool writeDebugDump(const char* folder, const char* name, const std::uint8_t* data, std::uint32_t size)
{
    // Later steps go through this descriptor, so renaming the folder's path cannot redirect them.
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(dir, &st) == 0 && st.st_uid == ::geteuid();
    if (ok) {
        struct stat old {};
        // A link is examined itself, not its target.
        if (::fstatat(dir, name, &old, AT_SYMLINK_NOFOLLOW) == 0)
            ok = S_ISREG(old.st_mode) && old.st_uid == ::geteuid() && ::unlinkat(dir, name, 0) == 0;
        else
            ok = errno == ENOENT;
    }
    int file = -1;
    // O_EXCL makes creation fail if the name has reappeared since the unlink.
    if (ok)
        file = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dir);
    if (file < 0)
        return false;
    std::uint32_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(file, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // A short write resumes here.
        written += std::uint32_t(n);
    }
    ::close(file);
    return written == size;
}

}  // namespace imaging
