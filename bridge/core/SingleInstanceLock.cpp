// The single-instance lock file. The folders are made with mode 0700 and the file with 0600; an existing entry is
// used only when it is a real folder or file of this user that no one else may write to, links are never followed,
// and nothing that exists is changed.
#include "core/SingleInstanceLock.h"

#include <unistd.h>

#include <string>

#include "platform/DebugLog.h"
#include "platform/PathUtils.h"
#include "platform/PrivateRuntimeFolder.h"
#include "platform/UniqueFd.h"

int SyncLockAt(const char* folder)
{
    const std::string root(folder ? folder : "");
    std::string path = root;
    AppendPath(path, kLockFolderName);
    AppendPath(path, kLockFileName);

    const platform::UniqueFd rootFd = platform::openPrivateFolder(root, true);
    const platform::UniqueFd lockFolder = platform::openPrivateFolderAt(rootFd.get(), kLockFolderName, true);
    platform::UniqueFd fd = platform::openOwnFileForAppend(lockFolder.get(), kLockFileName);
    if (!fd) {
        debugmsg("SyncLock %s file open error", path.c_str());
        return -1;
    }
    if (lockf(fd.get(), F_TLOCK, 0) != 0) {
        fd.reset();
        debugmsg("SyncLock %s lock error", path.c_str());
        return -1;
    }
    debugmsg("SyncLock %s lock complete!!", path.c_str());
    return fd.release();  // the caller keeps it open while it holds the lock (SyncUnlock)
}

int SyncLock() { return SyncLockAt(platform::privateRuntimeFolder().c_str()); }

int SyncUnlock(int fd)
{
    const platform::UniqueFd held(fd);
    return lockf(held.get(), F_ULOCK, 0);
}
