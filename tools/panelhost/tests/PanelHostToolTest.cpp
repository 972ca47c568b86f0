// The panel host program against camsim: it tethers as the application does, answers its commands one line each
// and ends in order, with the panels' settings saved, on "quit", on SIGTERM and at the end of its input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "ServiceFixture.h"
#include "camsim/VendorCodes.h"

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
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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
    // The reply to one command; the panels' reports that come meanwhile are kept apart.
    std::string ask(const std::string& command)
    {
        const std::string text = command + "\n";
        EXPECT_EQ(write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        for (;;) {
            std::optional<std::string> reply = line();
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

    EXPECT_EQ(tool.ask("panels"), "514:data-source:off 515:camera-operation:off 267:liveview:off 257:liveview-nav:off "
                                 "266:liveview-switch:off");
    EXPECT_EQ(tool.ask("show 515 on"), "ok");
    EXPECT_EQ(tool.ask("show 515"), "on");
    EXPECT_EQ(tool.ask("panels"), "514:data-source:off 515:camera-operation:on 267:liveview:off 257:liveview-nav:off "
                                 "266:liveview-switch:off");
    const std::pair<const char*, const char*> refused[] = {
        {"show 999 on", "error: no panel 999"}, {"show 515 maybe", "error: show ID on or off"},
        {"show x", "error: bad panel id: x"},   {"show", "error: wrong number of arguments for show"},
        {"reports", "error: wrong number of arguments for reports"}, {"jump", "error: unknown command: jump"},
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

} // namespace

namespace {

// The counts of a frame-stats reply.
std::map<std::string, long> FrameStats(const std::string& reply)
{
    std::map<std::string, long> stats;
    std::istringstream in(reply);
    std::string name;
    long value = 0;
    while (in >> name >> value)
        stats[name] = value;
    return stats;
}

} // namespace

TEST_F(PanelHostTool, LiveViewCommandsStartZoomMeasureAndStopTheLiveView)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));

    // The camera's session opens before the application's session has read the camera; until then a start fails.
    ASSERT_TRUE(waitUntil([&] { return tool.ask("liveview on") == "ok"; }));
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 1);
    EXPECT_EQ(tool.ask("view-size 640 480"), "ok");
    std::map<std::string, long> stats;
    ASSERT_TRUE(waitUntil([&] {
        stats = FrameStats(tool.ask("frame-stats"));
        return stats["distinct"] >= 3;
    }));
    EXPECT_GE(stats["fetched"], stats["passed"]);
    EXPECT_GE(stats["passed"], stats["distinct"]);
    EXPECT_GT(stats["last"], 0);
    // The Q-M3's picture of image size 7 in its 1024 x 768 frame, shown in 640 x 480.
    EXPECT_EQ(tool.ask("geometry").rfind("image 0 27.5 640 425 frame 1024 768 belts 0 0 44 44 grid ", 0), 0u);

    EXPECT_EQ(tool.ask("zoom 400"), "400");
    EXPECT_EQ(camera.property(0xD01B), 2);
    EXPECT_EQ(tool.ask("rotate"), "1");
    const std::string file = m_home.file("frame.jpg");
    const std::string saved = tool.ask("frame save " + file);
    EXPECT_GT(std::atol(saved.c_str()), 1000) << saved;
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(std::atol(saved.c_str())));
    EXPECT_EQ(tool.ask("frame save " + file).rfind("error: cannot create ", 0), 0u) << "an existing file stays";

    const std::pair<const char*, const char*> refused[] = {
        {"liveview maybe", "error: liveview on or off"}, {"zoom 50", "error: zoom PERCENT from 100"},
        {"zoom x", "error: zoom PERCENT from 100"},      {"view-size 0 480", "error: view-size W H, each from 1"},
        {"zoom-pos 1", "error: wrong number of arguments for zoom-pos"}, {"frame load x", "error: frame save FILE"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;

    EXPECT_EQ(tool.ask("liveview off"), "ok");
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 0);
    EXPECT_EQ(camera.property(0xD01B), 1);
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}
