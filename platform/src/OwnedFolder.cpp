#include "OwnedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

UniqueFd openOwnFolder(const std::string& folder)
{
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // A folder that others may write to lets them put a name of their choosing in the file's place.
    if (fd && (fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
               (st.st_mode & (S_IWGRP | S_IWOTH)) != 0))
        fd.reset();
    return fd;
}

UniqueFd openOwnFileForAppend(int folderFd, const std::string& name)
{
    if (name.empty())
        return UniqueFd();
    // Without O_NONBLOCK a FIFO in the file's place would hold the open (and every writer) until a reader came;
    // it is refused by the check below all the same.
    UniqueFd fd(
        openat(folderFd, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat st {};
    if (fd && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()))
        fd.reset();
    return fd;
}

}  // namespace platform
