#pragma once
// The application binary as a child of a test: started with the test's environment (the fixture's temporary
// home, temporary folder and camera link), or as another user with an environment of its own, without a display,
// its standard output and error in a log file.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/ScopedEnv.h"

extern char** environ;

class AppProcess {
public:
    AppProcess(std::string executable, std::string logFile) : m_logFile(std::move(logFile))
    {
        // No display: the application chooses Qt's offscreen platform itself, as on a machine without a screen.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            m_env.push_back(std::make_unique<testsupport::ScopedEnv>(name, std::nullopt));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        char* argv[] = {executable.data(), nullptr};
        if (posix_spawn(&m_pid, executable.c_str(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // The same as another user (a privileged test plays one), with exactly the environment given (NAME=VALUE
    // each) and no display.
    AppProcess(std::string executable, std::string logFile, uid_t user, std::vector<std::string> environment)
        : m_logFile(std::move(logFile))
    {
        // Everything the child needs is made before the fork: it only changes its user and starts the program.
        const int log = open(m_logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char* argv[] = {executable.data(), nullptr};
        if (log < 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            if (dup2(log, STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0 || setgroups(0, nullptr) != 0 ||
                setgid(user) != 0 || setuid(user) != 0)
                _exit(126);
            execve(executable.c_str(), argv, envp.data());
            _exit(127);
        }
        close(log);
    }
    ~AppProcess()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }
    bool signal(int number) const { return m_pid > 0 && !m_status && kill(m_pid, number) == 0; }

    // The exit status once the process ended within the time: its exit code, or 128 + the signal that ended it.
    std::optional<int> waitForExit(double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (m_pid > 0 && !m_status) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() > deadline)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_status;
    }

    std::string log() const
    {
        std::ifstream in(m_logFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_logFile;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};
