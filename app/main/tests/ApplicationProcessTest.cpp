// The application binary as a service manager or a script starts it, without a display: a start that fails says
// why and ends at once with status 1, two users of one computer each run one, a person can follow the tethering on
// standard error, and SIGTERM in the middle of a large transfer ends it in order with the picture whole on disk or
// still on the camera.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "AppProcess.h"
#include "platform/PrivateRuntimeFolder.h"

namespace {

constexpr std::uint16_t kGetObject = 0x1009;

std::string appExecutable() { return std::string(OMBRIX_TEST_APP_DIR) + "/Contents/MacOS/Ombrix"; }

// Whether another process holds the single-instance lock in the private runtime folder.
bool lockHeldElsewhere(const std::string& privateFolder = platform::privateRuntimeFolder())
{
    const std::string file = privateFolder + "/lock/KVTether.lock";
    const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = lockf(fd, F_TEST, 0) != 0;
    close(fd);
    return held;
}

class ApplicationProcess : public AppFixture {
protected:
    std::string logFile(const std::string& name) const { return m_home.file(name + ".log"); }

    // A copy of the application bundle without the camera bridge: its own executable (the main bundle is the
    // one that holds the running file) beside the build's libraries, strings and the rest of its resources.
    std::string bundleWithoutBridge()
    {
        namespace fs = std::filesystem;
        const fs::path app(OMBRIX_TEST_APP_DIR);
        const fs::path copy = m_home.file("NoBridge.app");
        fs::create_directories(copy / "Contents/MacOS");
        fs::create_directories(copy / "Contents/Resources");
        fs::copy_file(app / "Contents/MacOS/Ombrix", copy / "Contents/MacOS/Ombrix");
        fs::create_directory_symlink(app / "Contents/Frameworks", copy / "Contents/Frameworks");
        fs::create_symlink(app / "Contents/Info.plist", copy / "Contents/Info.plist");
        for (const fs::directory_entry& entry : fs::directory_iterator(app / "Contents/Resources"))
            if (entry.path().filename() != "Ravel.bundle")
                fs::create_symlink(entry.path(), copy / "Contents/Resources" / entry.path().filename());
        return (copy / "Contents/MacOS/Ombrix").string();
    }
};

TEST_F(ApplicationProcess, AStartThatFailsSaysWhyAndEndsWithStatusOneAtOnce)
{
    WriteSettings();
    struct Case {
        const char* what;
        std::function<std::string()> prepare;  // the executable to start, with what makes its start fail
        std::string why;
    };
    std::unique_ptr<AppProcess> first;
    const Case cases[] = {
        {"no bridge in the bundle", [&] { return bundleWithoutBridge(); },
         "Ombrix did not start: the application bundle holds no camera bridge (Ravel.bundle)"},
        {"another instance holds the lock",
         [&] {
             first = std::make_unique<AppProcess>(appExecutable(), logFile("first"));
             EXPECT_TRUE(tethertest::waitUntil([&] { return lockHeldElsewhere(); })) << first->log();
             return appExecutable();
         },
         "Ombrix did not start: another Ombrix is running for this user: the single-instance lock under \"" +
             platform::privateRuntimeFolder() + "\" is held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string executable = c.prepare();
        const auto started = std::chrono::steady_clock::now();
        AppProcess app(executable, logFile("second"));
        ASSERT_TRUE(app.started());
        const std::optional<int> status = app.waitForExit(5);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(status, 1) << app.log();
        const std::string log = app.log();
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        EXPECT_NE(log.find("] alert: "), std::string::npos) << "the start-up alert's texts are in the log: " << log;
    }
    // The instance that held the lock was not disturbed and ends in order.
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->signal(SIGTERM));
    EXPECT_EQ(first->waitForExit(40), 0) << first->log();
}

// The lines of the log that begin (after host::log's time and process prefix) with what.
std::vector<std::string> linesWith(const std::string& log, const std::string& what)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("] " + what);
        if (at != std::string::npos)
            found.push_back(line.substr(at + 2 + what.size()));
    }
    return found;
}

TEST_F(ApplicationProcess, WithoutADisplayEverySavedPictureAndConnectionChangeIsALineOnStandardError)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    AppProcess app(appExecutable(), logFile("headless"));
    ASSERT_TRUE(app.started());
    auto count = [&](const std::string& what) { return linesWith(app.log(), what).size(); };
    ASSERT_TRUE(tethertest::waitUntil([&] { return count("camera connected: ") == 1; }, 60)) << app.log();

    camera.shoot(camsim::ImageKind::RawJpeg);
    ASSERT_TRUE(tethertest::waitUntil([&] { return count("saved: ") == 2; }, 60)) << app.log();
    camera.unplug();
    ASSERT_TRUE(tethertest::waitUntil([&] { return count("camera lost: ") == 1; }, 60)) << app.log();
    camera.plug();
    ASSERT_TRUE(tethertest::waitUntil([&] { return count("camera connected: ") == 2; }, 60)) << app.log();
    camera.shoot(camsim::ImageKind::Jpeg);
    ASSERT_TRUE(tethertest::waitUntil([&] { return count("saved: ") == 3; }, 60)) << app.log();
    ASSERT_TRUE(app.signal(SIGTERM));
    ASSERT_EQ(app.waitForExit(40), 0) << app.log();

    const std::string log = app.log();
    EXPECT_EQ(linesWith(log, "camera connected: "), (std::vector<std::string>{"KORVALUX Q-M3", "KORVALUX Q-M3"}));
    EXPECT_EQ(linesWith(log, "camera lost: "), std::vector<std::string>{"KORVALUX Q-M3"});
    // One line per picture, naming the file as it landed.
    std::vector<std::string> saved = linesWith(log, "saved: "), landed;
    for (const auto& [name, bytes] : tethertest::landedFiles(destination()))
        landed.push_back(destination() + "/" + name);
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, landed);
    EXPECT_EQ(landed.size(), 3u);
    EXPECT_EQ(linesWith(log, "no system tray").size(), 1u) << "said once: " << log;
}

TEST_F(ApplicationProcess, TwoUsersSharingTheTemporaryFolderEachRunOneOmbrix)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "playing a second user needs root";
    constexpr uid_t kOtherUser = 4321;
    // As on a computer two people use: one temporary folder for both, like /tmp, and no runtime folder.
    ASSERT_EQ(chmod(m_home.path().c_str(), 0755), 0);
    const std::string shared = m_home.file("tmp");
    const std::string otherHome = m_home.file("other");
    std::filesystem::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    std::filesystem::create_directories(otherHome);
    ASSERT_EQ(chown(otherHome.c_str(), kOtherUser, kOtherUser), 0);
    WriteSettings();
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    testsupport::ScopedEnv temporary("TMPDIR", shared);
    const std::vector<std::string> otherEnvironment = {
        "HOME=" + otherHome,      "XDG_DATA_HOME=" + otherHome + "/.local/share",
        "TMPDIR=" + shared,       "XDG_CONFIG_HOME=" + otherHome + "/.config",
        "KTLPTPIP_KIND=ethernet", "XDG_CACHE_HOME=" + otherHome + "/.cache",
    };

    AppProcess mine(appExecutable(), logFile("mine"));
    ASSERT_TRUE(tethertest::waitUntil([&] {
        return lockHeldElsewhere(shared + "/KORVALUX-" + std::to_string(geteuid()));
    })) << mine.log();
    AppProcess theirs(appExecutable(), logFile("theirs"), kOtherUser, otherEnvironment);
    ASSERT_TRUE(theirs.started());
    EXPECT_TRUE(tethertest::waitUntil([&] {
        return lockHeldElsewhere(shared + "/KORVALUX-" + std::to_string(kOtherUser));
    })) << theirs.log();
    {
        AppProcess again(appExecutable(), logFile("again"), kOtherUser, otherEnvironment);
        EXPECT_EQ(again.waitForExit(20), 1) << "one user still runs one Ombrix: " << again.log();
    }
    for (AppProcess* app : {&mine, &theirs}) {
        EXPECT_TRUE(app->signal(SIGTERM));
        EXPECT_EQ(app->waitForExit(40), 0) << app->log();
    }
}

TEST_F(ApplicationProcess, SigtermInTheMiddleOfALargeTransferEndsInOrderAndKeepsThePicture)
{
    for (const bool overNetwork : {false, true}) {
        SCOPED_TRACE(overNetwork ? "PTP/IP" : "virtual USB");
        std::filesystem::remove_all(destination());
        std::filesystem::create_directories(destination());
        m_cameras.clear();
        {
            std::lock_guard<std::mutex> hold(m_shotsLock);
            m_shots.clear();
        }
        camsim::Options options;
        options.model = "Q-M3";
        options.imageBytes = 30'000'000;
        options.serial = overNetwork ? "NET-Q-M3" : "USB-Q-M3";
        std::string address;
        camsim::Simulator& camera = Recorded(overNetwork ? m_cameras.network(options, &address)
                                                         : m_cameras.usb(options));
        if (overNetwork)
            WriteSettings({{"ConnectType", std::int64_t(0x20)},
                           {"WiFiDetectionMethod", std::int64_t(1)},
                           {"CameraIPAddress", address}});
        else
            WriteSettings();

        AppProcess app(appExecutable(), logFile(overNetwork ? "ptpip" : "usb"));
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(tethertest::waitUntil([&] { return camera.sessionOpen(); })) << app.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the service's first rounds
        // The camera holds back the picture's data for a while: the signal comes while it is being read.
        camera.stallNext(kGetObject, 1500);
        const std::vector<std::uint32_t> shot = camera.shoot(camsim::ImageKind::Jpeg);
        ASSERT_EQ(shot.size(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ASSERT_TRUE(app.signal(SIGTERM));
        EXPECT_EQ(app.waitForExit(40), 0) << app.log();

        ExpectPictureKept(camera, shot[0]);
    }
}

}  // namespace
