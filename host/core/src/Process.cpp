#include "host/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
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

}  // namespace

std::optional<Result> run(const std::string& executable, const std::vector<std::string>& arguments, bool captureOutput)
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

namespace {

// Reaps the launched children that nobody waits for, all on one thread: a child that stays open (a viewer started
// for each saved picture) holds no thread of its own. It waits for each child through a descriptor of that child,
// never with waitpid(-1), which would take the children that run() waits for. Where the kernel gives no such
// descriptor, the child is looked at once a second instead. Lives for the whole process.
class Reaper {
public:
    static Reaper& shared()
    {
        static Reaper* reaper = new Reaper();  // never destroyed: its thread runs until the process ends
        return *reaper;
    }

    void add(pid_t pid)
    {
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!m_running && !start()) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            m_children.push_back({pid, fd});
        }
        const std::uint64_t one = 1;
        if (::write(m_wake, &one, sizeof one) < 0)
            host::log("cannot wake the process reaper: %s", std::strerror(errno));
    }

private:
    struct Child {
        pid_t pid;
        int fd;  // -1: looked at by time
    };

    bool start()
    {
        if (m_wake < 0)
            m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0) {
            host::log("cannot start the process reaper: %s", std::strerror(errno));
            return false;
        }
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error& e) {
            host::log("cannot start the process reaper: %s", e.what());
            return false;
        }
        m_running = true;
        return true;
    }

    void run()
    {
        std::vector<pollfd> polled;
        std::vector<Child> children;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                children = m_children;
            }
            polled.assign(1, pollfd{m_wake, POLLIN, 0});
            bool byTime = false;
            for (const Child& child : children) {
                if (child.fd >= 0)
                    polled.push_back(pollfd{child.fd, POLLIN, 0});
                byTime = byTime || child.fd < 0;
            }
            if (::poll(polled.data(), polled.size(), byTime ? 1000 : -1) < 0 && errno != EINTR)
                host::log("process reaper: %s", std::strerror(errno));
            std::uint64_t wakes = 0;
            if (::read(m_wake, &wakes, sizeof wakes) < 0 && errno != EAGAIN)
                host::log("process reaper: %s", std::strerror(errno));
            reapEnded();
        }
    }

    // Reaps every child that has ended and forgets it.
    void reapEnded()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_children.begin(); it != m_children.end();) {
            int status = 0;
            const pid_t done = waitpid(it->pid, &status, WNOHANG);
            if (done == 0 || (done < 0 && errno == EINTR)) {
                ++it;
                continue;
            }
            if (it->fd >= 0)
                ::close(it->fd);
            it = m_children.erase(it);
        }
    }

    std::mutex m_lock;
    std::vector<Child> m_children;
    int m_wake = -1;
    bool m_running = false;
};

}  // namespace

pid_t launch(const std::string& executable, const std::vector<std::string>& arguments)
{
    const pid_t pid = spawn(executable, arguments, -1);
    if (pid < 0)
        return -1;
    // Reaped in the background, so that no zombie stays behind.
    Reaper::shared().add(pid);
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

}  // namespace host::process
