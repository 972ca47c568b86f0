/*
 * Deletes leftover temporary files in a folder and its direct subfolders, and returns the paths of
 * those it removed. Neither age nor use by a writer is checked, so it must not run while pictures
 * are being written there.
 */
#include "files/StaleTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/ReceivedFileWriter.h"
#include "platform/PathUtils.h"
#include "platform/UniqueFd.h"

namespace {

// Removes the temporaries directly in the open folder dirFd (named path); with descend also in its subfolders.
void removeIn(int dirFd, const std::string& path, bool descend, std::vector<std::string>& removed)
{
    // closedir closes the descriptor it was given; the duplicate keeps dirFd usable for the
    // subfolders afterwards.
    platform::UniqueFd listFd(dup(dirFd));
    DIR* dir = listFd ? fdopendir(listFd.get()) : nullptr;
    if (!dir)
        return;
    listFd.release();  // the listing owns it now
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // Links are not followed, so a link counts as neither folder nor regular file and stays.
        if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (descend && name.front() != '.')
                subfolders.push_back(name);
            continue;
        }
        // By name, "a.___" qualifies, while "a.__" has too few underscores and stays.
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || !IsTemporaryName(name))
            continue;
        if (unlinkat(dirFd, name.c_str(), 0) == 0) {
            std::string full = path;
            AppendPath(full, name);
            removed.push_back(full);
        }
    }
    closedir(dir);
    for (const std::string& name : subfolders) {
        // The entry may have become a link since it was listed; O_NOFOLLOW then makes the open
        // fail.
        const platform::UniqueFd subFd(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!subFd)
            continue;
        std::string sub = path;
        AppendPath(sub, name);
        // Passing false ends the descent after one level.
        removeIn(subFd.get(), sub, false, removed);
    }
}

}  // namespace

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder)
{
    std::vector<std::string> removed;
    if (folder.empty())
        return removed;
    const platform::UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        removeIn(fd.get(), folder, true, removed);
    return removed;
}
