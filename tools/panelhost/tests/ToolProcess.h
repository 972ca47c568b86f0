#pragma once
// The panel host program as a child process of a test, with its standard input and output through pipes, and the
// fixture that runs it over the tether service's test environment (camsim in the test's process).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ServiceFixture.h"

extern char** environ;

namespace toolprocess {

using tethertest::waitUntil;

// The tool as a child process, with its standard input and output through pipes.
class ToolProcess {
public:
    // errorFile: where its standard error goes (the test's own when empty).
    explicit ToolProcess(const std::string& bundle, const std::string& errorFile = "")
    {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (!errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        std::string path = PANELHOST_PATH, app = bundle;
        char* argv[] = {path.data(), app.data(), nullptr};
        EXPECT_EQ(posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~ToolProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        closeInput();
        close(m_out);
    }

    // The next line of output, or nullopt when none comes in time.
    std::optional<std::string> line(double seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string text = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd fd{m_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // One command, its reply left unread.
    void send(const std::string& command)
    {
        const std::string text = command + "\n";
        EXPECT_EQ(write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Whether the tool has read all that was sent to it.
    bool inputTaken() const
    {
        int waiting = 0;
        return ioctl(m_in, FIONREAD, &waiting) == 0 && waiting == 0;
    }
    // The reply to one command, within that many seconds; the panels' reports that come meanwhile are kept apart.
    std::string ask(const std::string& command, double seconds = 30)
    {
        send(command);
        for (;;) {
            std::optional<std::string> reply = line(seconds);
            if (!reply)
                return "(no reply)";
            if (reply->rfind("report ", 0) != 0)
                return *reply;
            reports.push_back(*reply);
        }
    }
    std::vector<std::string> reports;
    void closeInput()
    {
        if (m_in >= 0)
            close(m_in);
        m_in = -1;
    }
    void signal(int number) { kill(m_pid, number); }
    // The exit status, or -1 when it does not end in time.
    int exitStatus(double seconds = 40)
    {
        int status = -1;
        if (!waitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, seconds))
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
};

class PanelHostToolFixture : public tethertest::ServiceFixture {
protected:
    std::string AppBundle() const { return OMBRIX_TEST_APP_DIR; }
    std::string PanelSettings() const { return settingsFolder() + "/AppSettings.plist"; }
    // A member of the saved settings of the panel of that control id.
    std::optional<host::plist::Value> SavedSetting(const std::string& id, const std::string& name)
    {
        auto read = host::plist::readFile(PanelSettings());
        const auto* root = std::get_if<host::plist::Value>(&read);
        const host::plist::Value* entry = root ? root->find(id) : nullptr;
        const host::plist::Value* member = entry ? entry->find(name) : nullptr;
        return member ? std::optional<host::plist::Value>(*member) : std::nullopt;
    }
    // Whether the saved settings show the panel of that control id.
    bool SavedShown(const std::string& id)
    {
        const auto shown = SavedSetting(id, "m_bShowCtrl");
        return shown && shown->boolean().value_or(false);
    }
};

}  // namespace toolprocess
