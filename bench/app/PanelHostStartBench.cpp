// The panel host's start with a large panel settings file: the time from starting the panelhost program (as a user
// runs it, over the application bundle, with no camera connected) to its "ready", once the panels have made
// themselves and loaded their settings from "AppSettings.plist", for a file with 50,000 entries of other panels
// against a file holding only the host's own. The host reads the file once for all its panels, so the ratio stays
// near the cost of one read of the large file; each side is the median of a few starts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "camsim/testing/BridgeSettings.h"
#include "host/PropertyList.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 50000;
constexpr int kStarts = 3;

// One start of the program: milliseconds to its "ready", or nothing when it did not get there.
std::optional<double> startToReady()
{
    int out[2];
    int in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = PANELHOST_PATH, bundle = BENCH_APP_DIR;
    char* argv[] = {program.data(), bundle.data(), nullptr};
    pid_t pid = -1;
    const auto started = Clock::now();
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    std::optional<double> ready;
    std::string seen;
    while (spawned && !ready) {
        pollfd fd{out[0], POLLIN, 0};
        if (poll(&fd, 1, 120000) <= 0)
            break;
        char chunk[256];
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        seen.append(chunk, static_cast<std::size_t>(n));
        if (seen.find("ready\n") != std::string::npos)
            ready = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
    // Ended without its settings saved: the file stays as written for the next start.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    close(in[1]);
    return ready;
}

bool writePanelSettings(const std::string& file, int entries)
{
    host::plist::Dictionary root;
    for (int i = 0; i < entries; ++i)
        root[std::to_string(100000 + i)] = host::plist::Value(host::plist::Dictionary{
            {"m_bShowCtrl", host::plist::Value(false)}, {"count", host::plist::Value(std::int64_t{i})}});
    return host::plist::writeXmlFile(file, host::plist::Value(root));
}

std::optional<double> medianStart(const std::string& file, int entries)
{
    if (!writePanelSettings(file, entries))
        return std::nullopt;
    std::vector<double> times;
    for (int i = 0; i < kStarts; ++i) {
        const std::optional<double> t = startToReady();
        if (!t)
            return std::nullopt;
        times.push_back(*t);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main()
{
    testsupport::TempDir home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    testsupport::isolateBridgeHostEnvironment(home.path(), env);
    if (!camsim::testing::writeBridgeSettings(home.path(), home.file("Tethered"), {})) {
        std::fprintf(stderr, "cannot write the bridge's settings\n");
        return 1;
    }
    const std::string file = camsim::testing::bridgeSettingsFolder(home.path()) + "/AppSettings.plist";
    const std::optional<double> small = medianStart(file, 0);
    const std::optional<double> large = medianStart(file, kEntries);
    if (!small || !large) {
        std::fprintf(stderr, "the panel host did not get to \"ready\"\n");
        return 1;
    }
    std::printf("panel host start to \"ready\" (median of %d starts, no camera):\n", kStarts);
    std::printf("  AppSettings.plist without other entries: %8.1f ms\n", *small);
    std::printf("  AppSettings.plist with %d entries:    %8.1f ms\n", kEntries, *large);
    std::printf("  ratio large / small: %.2f\n", *large / *small);
    return 0;
}
