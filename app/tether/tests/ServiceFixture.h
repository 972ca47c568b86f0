#pragma once
// The tether service on the real stack: Ravel.bundle from the build's application tree with the SDK, transport
// and model modules beside it, against camera simulators in this process on the virtual USB link or PTP/IP on a
// loopback address of this process. HOME, the XDG folders and the temporary folder point into a temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "camsim/Simulator.h"
#include "camsim/testing/BridgeSettings.h"
#include "camsim/testing/Cameras.h"
#include "files/FolderListing.h"
#include "host/PropertyList.h"
#include "host/RunLoop.h"
#include "platform/ModulePath.h"
#include "testsupport/Loopback.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "tether/CImageCaptureTetherService.h"

extern char** environ;

namespace tethertest {

inline std::string bridgeBundlePath() { return std::string(OMBRIX_TEST_APP_DIR) + "/Contents/Resources/Ravel.bundle"; }

// Keeps the main run loop turning (the bridge's alert window needs it) until done() holds or the time is up.
template <typename Done>
bool waitUntil(Done done, double seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        host::RunLoop::main().runFor(0.02);
    }
    return true;
}

// The files below a folder under their final names (relative paths, dot-names left out) with their bytes; with
// includeTemporary also those still being written.
inline std::map<std::string, std::vector<std::uint8_t>> landedFiles(const std::string& folder,
                                                                    bool includeTemporary = false)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A file still being written has a temporary extension of underscores (".___", ".____" for HEIF) and may
        // be gone a moment later.
        const std::size_t dot = name.rfind('.');
        const bool temporary = dot != std::string::npos && name.size() - dot > 3 &&
                               name.find_first_not_of('_', dot + 1) == std::string::npos;
        std::error_code gone;
        if ((temporary && !includeTemporary) || name.front() == '.' || !it->is_regular_file(gone))
            continue;
        const std::string relative = it->path().lexically_relative(folder).string();
        std::ifstream in(it->path(), std::ios::binary);
        if (!in)
            continue;
        files[relative] = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// Every file landed is one the camera shot, and every shot landed once.
inline void expectSameBytes(const std::map<std::string, std::vector<std::uint8_t>>& files,
                            std::vector<std::vector<std::uint8_t>> shots)
{
    std::vector<std::vector<std::uint8_t>> landed;
    for (const auto& [name, bytes] : files)
        landed.push_back(bytes);
    std::sort(landed.begin(), landed.end());
    std::sort(shots.begin(), shots.end());
    EXPECT_EQ(landed.size(), shots.size());
    EXPECT_TRUE(landed == shots) << "the saved bytes differ from the camera's pictures";
}

// The codes the camera session raised, in order.
struct EventRecord {
    std::mutex lock;
    std::vector<long> codes;
    static long record(RSDK_HANDLE, long code, void* context)
    {
        auto* self = static_cast<EventRecord*>(context);
        std::lock_guard<std::mutex> hold(self->lock);
        self->codes.push_back(code);
        return 0;
    }
    std::vector<long> take()
    {
        std::lock_guard<std::mutex> hold(lock);
        return std::exchange(codes, {});
    }
    bool has(long code)
    {
        std::lock_guard<std::mutex> hold(lock);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
};

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::isolateBridgeHostEnvironment(m_home.path(), m_env);
        mkdir(destination().c_str(), 0755);
        CImageCaptureTetherService::SetStartupAlert(&recordStartupAlert);
        s_startupAlerts = 0;
    }

    void TearDown() override
    {
        StopService();
        m_cameras.clear();
        CImageCaptureTetherService::SetStartupAlert(nullptr);
        m_env.clear();
    }

    static void recordStartupAlert() { ++s_startupAlerts; }

    std::string destination() const { return m_home.path() + "/Tethered"; }
    std::string settingsFolder() const { return camsim::testing::bridgeSettingsFolder(m_home.path()); }

    // The settings file the bridge reads: the keys given over a USB camera saving into destination().
    void WriteSettings(const host::plist::Dictionary& keys = {})
    {
        ASSERT_TRUE(camsim::testing::writeBridgeSettings(m_home.path(), destination(), keys));
    }

    camsim::Simulator& UsbCamera(std::uint64_t imageBytes = 0, const std::string& model = "Q-M3")
    {
        camsim::Options options;
        options.model = model;
        options.imageBytes = imageBytes;
        options.serial = "USB-" + model;
        return Recorded(m_cameras.usb(options));
    }

    camsim::Simulator& NetworkCamera(const std::string& model, std::string* address)
    {
        camsim::Options options;
        options.model = model;
        options.serial = "NET-" + model;
        return Recorded(m_cameras.network(options, address));
    }

    // A camera on the libusb stand-in's bus, at the next port.
    camsim::Simulator& StandinCamera(camsim::Options options)
    {
        return Recorded(m_cameras.usb(options, camsim::testing::Cameras::Bus::LibusbStandin));
    }

    camsim::Simulator& Recorded(camsim::Simulator& started)
    {
        camsim::Simulator* camera = &started;
        // The bytes of every picture as the camera holds it when it is added, for byte-exact checks, and every
        // line the camera printed.
        camera->setEventSink([this, camera](const std::string& line) {
            {
                std::lock_guard<std::mutex> hold(m_shotsLock);
                m_eventLines.push_back(line);
            }
            unsigned handle = 0;
            char name[64] = {};
            if (std::sscanf(line.c_str(), "object-added %u %63s", &handle, name) != 2 || (handle & 0x80000000u))
                return;
            auto data = camera->objectData(handle);
            std::lock_guard<std::mutex> hold(m_shotsLock);
            if (data)
                m_shots.push_back(*data);
        });
        return *camera;
    }

    void StartService(const std::string& bundle = bridgeBundlePath())
    {
        SetModulePath(bundle.c_str());
        m_service = std::make_unique<CImageCaptureTetherService>();
    }
    void StopService()
    {
        if (m_service) {
            EXPECT_TRUE(m_service->Shutdown());
        }
        m_service.reset();
    }
    bool WaitConnected()
    {
        return waitUntil([&] { return m_service && m_service->Devices().IsConnected(); });
    }

    // How often the cameras printed that event line ("session-open", ...).
    std::size_t EventCount(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(m_shotsLock);
        return static_cast<std::size_t>(std::count(m_eventLines.begin(), m_eventLines.end(), line));
    }

    // The application binary itself, started offscreen with the fixture's environment; true once it holds a
    // session with the camera.
    bool LaunchApplication(const camsim::Simulator& camera)
    {
        testsupport::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
        std::string app = std::string(OMBRIX_TEST_APP_DIR) + "/Contents/MacOS/Ombrix";
        char* argv[] = {app.data(), nullptr};
        if (posix_spawn(&m_application, app.c_str(), nullptr, nullptr, argv, environ) != 0)
            return false;
        return waitUntil([&] { return camera.sessionOpen(); });
    }
    // SIGTERM ends the application in order, with status 0.
    void ExpectApplicationEndsOnSigterm()
    {
        ASSERT_EQ(kill(m_application, SIGTERM), 0);
        int status = -1;
        bool ended = waitUntil([&] { return waitpid(m_application, &status, WNOHANG) == m_application; }, 40);
        if (!ended) {
            kill(m_application, SIGKILL);
            waitpid(m_application, &status, 0);
        }
        EXPECT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    std::vector<std::vector<std::uint8_t>> Shots()
    {
        std::lock_guard<std::mutex> hold(m_shotsLock);
        return m_shots;
    }
    // Waits until n files have landed below the folder (and no temporary name is left).
    std::map<std::string, std::vector<std::uint8_t>> WaitForFiles(std::size_t n, const std::string& folder)
    {
        std::map<std::string, std::vector<std::uint8_t>> files;
        waitUntil([&] {
            files = landedFiles(folder);
            return files.size() >= n;
        });
        host::RunLoop::main().runFor(0.3);  // nothing more arrives
        return landedFiles(folder);
    }

    static int s_startupAlerts;
    testsupport::TempDir m_home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
    camsim::testing::Cameras m_cameras{m_home.path()};
    std::unique_ptr<CImageCaptureTetherService> m_service;
    std::mutex m_shotsLock;
    std::vector<std::vector<std::uint8_t>> m_shots;
    std::vector<std::string> m_eventLines;
    pid_t m_application = -1;
};

inline int ServiceFixture::s_startupAlerts = 0;

}  // namespace tethertest
