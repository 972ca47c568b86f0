// The single-instance lock file. The folders and the file live in a folder that every user can write to, so
// nothing there is trusted: an existing entry is used only when it is a real folder or file of this user (a
// folder of root's with the sticky bit is accepted too), links are never followed, and only what this process
// has just created gets its permission bits set.
#include "core/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/DebugLog.h"
#include "platform/ModulePath.h"
#include "platform/PathUtils.h"
#include "platform/UniqueFd.h"

namespace {

bool trustedFolder(const struct stat& status)
{
    if (!S_ISDIR(status.st_mode))
        return false;
    if (status.st_uid == geteuid())
        return true;
    return status.st_uid == 0 && (status.st_mode & S_ISVTX);
}

// The root folder: $TMPDIR (or /tmp) + "KORVALUX", so that one running host is the rule for everyone who
// shares the temporary folder.
std::string defaultRoot()
{
    char buffer[4096];
    GetTempPath(sizeof buffer, buffer);
    std::string root(buffer);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    AppendPath(root, "KORVALUX");
    return root;
}

}  // namespace

bool CreateFolderWithPermission(const char* path, mode_t mode)
{
    if (!path || !*path)
        return false;
    struct stat status {};
    if (lstat(path, &status) == 0)
        return trustedFolder(status);
    if (errno != ENOENT)
        return false;
    // Missing parents first (they get the same mode).
    std::string parent(path);
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        parent.resize(slash);
        struct stat parentStatus {};
        if (lstat(parent.c_str(), &parentStatus) != 0 && !CreateFolderWithPermission(parent.c_str(), mode))
            return false;
    }
    if (mkdir(path, 0700) != 0)
        return errno == EEXIST && lstat(path, &status) == 0 && trustedFolder(status);
    // Set the mode through a descriptor of the folder just made, so that no link swapped in is followed.
    const platform::UniqueFd fd(open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd && fstat(fd.get(), &status) == 0 && trustedFolder(status) && fchmod(fd.get(), mode) == 0;
}

int SyncLockAt(const char* rootFolder)
{
    std::string path(rootFolder ? rootFolder : "");
    const bool rootUsable = CreateFolderWithPermission(path.c_str(), 0777);
    AppendPath(path, kLockFolderName);
    const bool folderUsable = rootUsable && CreateFolderWithPermission(path.c_str(), 0777);
    AppendPath(path, kLockFileName);
    if (!folderUsable) {
        debugmsg("SyncLock %s file open error", path.c_str());
        return -1;
    }

    bool created = true;
    platform::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd && errno == EEXIST) {
        created = false;
        fd.reset(open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!fd) {
        debugmsg("SyncLock %s file open error", path.c_str());
        return -1;
    }
    struct stat status {};
    if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        fd.reset();
        debugmsg("SyncLock %s file open error", path.c_str());
        return -1;
    }
    // Every user must be able to open the file to test the lock; only a file made here is changed.
    if (created)
        fchmod(fd.get(), 0666);
    if (lockf(fd.get(), F_TLOCK, 0) != 0) {
        fd.reset();
        debugmsg("SyncLock %s lock error", path.c_str());
        return -1;
    }
    debugmsg("SyncLock %s lock complete!!", path.c_str());
    return fd.release();  // the caller keeps it open while it holds the lock (SyncUnlock)
}

int SyncLock() { return SyncLockAt(defaultRoot().c_str()); }

int SyncUnlock(int fd)
{
    const platform::UniqueFd held(fd);
    return lockf(held.get(), F_ULOCK, 0);
}
