// panelhost APP_BUNDLE: starts the tether service and the camera session as Ombrix does, from the given
// application bundle, makes the panels over them and reads line commands on standard input. It prints "ready" once
// the panels are loaded, then one reply line per command and, when asked, the panels' reports. "quit", the end of
// input and SIGTERM or SIGINT end it the way the menu's exit does, with the panels' settings saved; when the main
// thread does not answer a signal within 10 s, it ends with status 1 and a line on standard error saying so. It
// runs without a display (Qt's offscreen platform), as the application does on a machine without a screen.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include "LineReader.h"
#include "PanelHostTool.h"
#include "TerminationWatchdog.h"
#include "TetherTask.h"
#include "host/Bundle.h"
#include "host/Dispatch.h"
#include "host/ui/Application.h"

namespace {

constexpr std::chrono::seconds kSignalGrace{10};

void printLine(const std::string& line)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: panelhost APP_BUNDLE\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    host::ui::Application application({"panelhost", "-platform", "offscreen"});
    host::Bundle* bundle = host::Bundle::open(argv[1]);
    if (!bundle) {
        std::fprintf(stderr, "panelhost: %s is no application bundle\n", argv[1]);
        return 2;
    }
    int status = 0;
    TetherTask delegate(nullptr, nullptr, bundle);
    PanelHostTool tool(delegate, &printLine);
    LineReader input;
    TerminationWatchdog watchdog(kSignalGrace);
    tool.SetEndedHook([&watchdog] { watchdog.Answered(); });
    application.setTerminationHandler([&tool](int) { tool.Exit(); });
    watchdog.Install();
    host::dispatch::async(host::dispatch::mainQueue(), [&] {
        // A signal may have come first, or while the panels were made: the host then ends without a "ready".
        if (tool.Exiting())
            return;
        delegate.applicationDidFinishLaunching();
        if (!tool.Start()) {
            printLine("error: the tether service did not start");
            status = 1;
            tool.Exit();
            return;
        }
        if (tool.Exiting())
            return;
        printLine("ready");
        input.Start([&tool](std::optional<std::string> line) {
            host::dispatch::async(host::dispatch::mainQueue(), [&tool, line] {
                if (line)
                    tool.HandleLine(*line);
                else
                    tool.Exit();
            });
        });
    });
    application.run();
    watchdog.Answered();
    input.Stop();
    watchdog.Uninstall();
    application.setTerminationHandler({});
    host::dispatch::shutdownGlobalQueue();
    return status;
}
