#include "host/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "host/Log.h"

extern char** environ;

namespace host::process {
namespace {

int exitStatusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid)
            return exitStatusOf(status);
        if (errno != EINTR)
            return -1;
    }
}

// Starts executable (a path, or a name looked up in PATH) with argv[0] = executable. With outputFd >= 0 the
// child's standard output is that descriptor. No other descriptor of ours reaches the child, and it starts with
// no blocked signals and the default signal actions.
pid_t spawn(const std::string& executable, const std::vector<std::string>& arguments, int outputFd)
{
    if (executable.empty())
        return -1;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const bool searchPath = executable.find('/') == std::string::npos;
    const int err = searchPath ? posix_spawnp(&pid, executable.c_str(), &actions, &attr, argv.data(), environ)
                               : posix_spawn(&pid, executable.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        host::log("cannot start %s: %s", executable.c_str(), std::strerror(err));
        return -1;
    }
    return pid;
}

} // namespace

std::optional<Result> run(const std::string& executable, const std::vector<std::string>& arguments,
                          bool captureOutput)
{
    int fds[2] = {-1, -1};
    if (captureOutput && pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = spawn(executable, arguments, fds[1]);
    if (captureOutput)
        ::close(fds[1]);
    if (pid < 0) {
        if (captureOutput)
            ::close(fds[0]);
        return std::nullopt;
    }
    Result result;
    if (captureOutput) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
    }
    result.exitStatus = waitFor(pid);
    return result;
}

pid_t launch(const std::string& executable, const std::vector<std::string>& arguments)
{
    const pid_t pid = spawn(executable, arguments, -1);
    if (pid < 0)
        return -1;
    // Reaped in the background, so that no zombie stays behind.
    try {
        std::thread([pid] { waitFor(pid); }).detach();
    } catch (const std::system_error& e) {
        host::log("cannot wait for process %d: %s", static_cast<int>(pid), e.what());
    }
    return pid;
}

mode_t fileCreationMask()
{
    FILE* f = std::fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (!f)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(f);
    return mask;
}

} // namespace host::process
