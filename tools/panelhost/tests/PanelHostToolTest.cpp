// The panel host program against camsim: it tethers as the application does, answers its commands one line each
// and ends in order, with the panels' settings saved, on "quit", on SIGTERM and at the end of its input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ServiceFixture.h"

extern char** environ;

namespace {

using tethertest::waitUntil;

// The tool as a child process, with its standard input and output through pipes.
class ToolProcess {
public:
    explicit ToolProcess(const std::string& bundle)
    {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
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
    // The reply to one command.
    std::string ask(const std::string& command)
    {
        const std::string text = command + "\n";
        EXPECT_EQ(write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        return line().value_or("(no reply)");
    }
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

class PanelHostTool : public tethertest::ServiceFixture {
protected:
    std::string AppBundle() const { return OMBRIX_TEST_APP_DIR; }
    std::string PanelSettings() const { return settingsFolder() + "/AppSettings.plist"; }
    // Whether the saved settings show the panel of that control id.
    bool SavedShown(const std::string& id)
    {
        auto read = host::plist::readFile(PanelSettings());
        const auto* root = std::get_if<host::plist::Value>(&read);
        const host::plist::Value* entry = root ? root->find(id) : nullptr;
        const host::plist::Value* shown = entry ? entry->find("m_bShowCtrl") : nullptr;
        return shown && shown->boolean().value_or(false);
    }
};

TEST_F(PanelHostTool, TethersAsTheApplicationDoesAnswersEachCommandAndQuitsWithTheSettingsSaved)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));

    EXPECT_EQ(tool.ask("panels"), "514:data-source:off 515:camera-operation:off");
    EXPECT_EQ(tool.ask("show 515 on"), "ok");
    EXPECT_EQ(tool.ask("show 515"), "on");
    EXPECT_EQ(tool.ask("panels"), "514:data-source:off 515:camera-operation:on");
    const std::pair<const char*, const char*> refused[] = {
        {"show 999 on", "error: no panel 999"},
        {"show 515 maybe", "error: show ID on or off"},
        {"show x", "error: bad panel id: x"},
        {"show", "error: wrong number of arguments for show"},
        {"reports", "error: wrong number of arguments for reports"},
        {"jump", "error: unknown command: jump"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;
    EXPECT_EQ(tool.ask("reports on"), "ok");
    EXPECT_EQ(tool.ask("save"), "ok");
    EXPECT_TRUE(SavedShown("515"));
    EXPECT_EQ(tool.ask("show 515 off"), "ok");
    EXPECT_EQ(tool.ask("load"), "ok");
    EXPECT_EQ(tool.ask("show 515"), "on") << "loaded back from the saved settings";

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    camera.shoot(camsim::ImageKind::Jpeg);
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u) << "the shot lands as the application saves it";

    EXPECT_EQ(tool.ask("show 514 on"), "ok");
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
    EXPECT_TRUE(SavedShown("514")) << "saved on the way out";
}

TEST_F(PanelHostTool, SigtermAndTheEndOfInputTakeTheSameOrderlyWayOut)
{
    WriteSettings();
    UsbCamera();
    {
        ToolProcess tool(AppBundle());
        ASSERT_EQ(tool.line(), "ready");
        EXPECT_EQ(tool.ask("show 514 on"), "ok");
        tool.signal(SIGTERM);
        EXPECT_EQ(tool.exitStatus(), 0);
    }
    EXPECT_TRUE(SavedShown("514"));
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    EXPECT_EQ(tool.ask("show 514"), "on");
    EXPECT_EQ(tool.ask("show 514 off"), "ok");
    tool.closeInput();
    EXPECT_EQ(tool.exitStatus(), 0);
    EXPECT_FALSE(SavedShown("514"));
}

}  // namespace
