/*
 * Recognises another running process of the same user and the same executable, and ends it, with
 * SIGTERM first and SIGKILL after that. The pid is turned into a pidfd before any check, and
 * signals and waits then go through that handle rather than the number, so a pid that is reused in
 * between cannot receive them.
 */
#include "tether/PreviousInstance.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/UniqueFd.h"

namespace {

int openProcess(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

bool sendSignal(int pidfd, int signal) { return syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0; }

bool sameExecutable(pid_t pid)
{
    struct stat mine {
    }, theirs{};
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    // Device and inode together identify the file: a copy of the program elsewhere does not match,
    // but a second hard link to it does.
    return stat("/proc/self/exe", &mine) == 0 && stat(exe.c_str(), &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

bool ownedByThisUser(pid_t pid)
{
    struct stat info {};
    const std::string folder = "/proc/" + std::to_string(pid);
    return stat(folder.c_str(), &info) == 0 && info.st_uid == getuid();
}

bool hasEnded(int pidfd, int waitMilliseconds)
{
    pollfd entry{pidfd, POLLIN, 0};
    return poll(&entry, 1, waitMilliseconds) > 0;
}

}  // namespace

bool IsProcessOfThisProgram(pid_t pid)
{
    return pid > 0 && pid != getpid() && ownedByThisUser(pid) && sameExecutable(pid);
}

bool TerminateProcessOfThisProgram(pid_t pid, int tries, int waitMilliseconds)
{
    const platform::UniqueFd process(pid > 0 ? openProcess(pid) : -1);
    if (!process)
        return false;
    const int pidfd = process.get();
    // Checked once the process is held, so that the process signalled is the one checked.
    const bool ours = IsProcessOfThisProgram(pid) && !hasEnded(pidfd, 0);
    if (ours && sendSignal(pidfd, SIGTERM)) {
        // Each round waits up to waitMilliseconds before it sends SIGKILL. With 5 tries of 1000, a
        // process that obeys SIGTERM within a second gets no SIGKILL. The result reports that the
        // pid was ours, not that it has ended.
        for (int i = 0; i < tries && !hasEnded(pidfd, waitMilliseconds); ++i)
            sendSignal(pidfd, SIGKILL);
    }
    return ours;
}
