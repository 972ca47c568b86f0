#include "platform/PrivateRuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kVendorFolderName = "KORVALUX";

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A folder that others may write to lets them put a name of their choosing in place of the lock or a log.
UniqueFd checked(UniqueFd fd)
{
    struct stat status {};
    if (fd && (fstat(fd.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
               (status.st_mode & (S_IWGRP | S_IWOTH)) != 0))
        fd.reset();
    return fd;
}

bool isOneComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Makes path with mode 0700, and its missing parents too (a runtime or temporary folder that the environment
// names but nobody made yet). true when something is there now.
bool makeFolder(const std::string& path, int depth = 0)
{
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    const std::size_t slash = path.rfind('/');
    if (errno != ENOENT || depth > 64 || slash == std::string::npos || slash == 0)
        return false;
    return makeFolder(path.substr(0, slash), depth + 1) && (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
}

}  // namespace

std::string privateRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return withoutTrailingSlashes(runtime) + "/" + kVendorFolderName;
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = withoutTrailingSlashes(temporary && *temporary ? temporary : "/tmp");
    return (base == "/" ? std::string() : base) + "/" + kVendorFolderName + "-" + std::to_string(geteuid());
}

UniqueFd openPrivateFolder(const std::string& path, bool create)
{
    if (path.empty())
        return UniqueFd();
    // mkdir never follows a link in the last component: a link planted there is left as it is, and the open below
    // refuses it.
    if (create && !makeFolder(withoutTrailingSlashes(path)))
        return UniqueFd();
    return checked(UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

UniqueFd openPrivateFolderAt(int parentFd, const std::string& name, bool create)
{
    if (parentFd < 0 || !isOneComponent(name))
        return UniqueFd();
    if (create && mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST)
        return UniqueFd();
    return checked(UniqueFd(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

UniqueFd openOwnFileForAppend(int folderFd, const std::string& name)
{
    if (folderFd < 0 || !isOneComponent(name))
        return UniqueFd();
    // Without O_NONBLOCK a FIFO in the file's place would hold the open (and every writer) until a reader came;
    // it is refused by the check below all the same.
    UniqueFd fd(
        openat(folderFd, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat status {};
    if (fd && (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()))
        fd.reset();
    return fd;
}

std::string debugLogPath(const std::string& fileName)
{
    const std::string folder = privateRuntimeFolder();
    // A missing folder gives a path all the same: the log's folder cannot exist then, and every message checks
    // that folder and its file again before writing.
    struct stat status {};
    if (lstat(folder.c_str(), &status) == 0 && !openPrivateFolder(folder, false))
        return std::string();
    return folder + "/" + kDebugLogFolderName + "/" + fileName;
}

}  // namespace platform
