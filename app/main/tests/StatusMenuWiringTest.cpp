// The running application's face on the real stack: the delegate over the tether service and the camera session,
// the bridge and the SDK against camsim on the virtual USB link, with the status menu and its windows offscreen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include <QLabel>
#include <QProgressBar>

#include "AppFixture.h"
#include "TetherTask.h"
#include "camsim/VendorCodes.h"
#include "host/Bundle.h"
#include "host/ui/ModalAnswerer.h"
#include "host/ui/Quit.h"
#include "host/ui/StatusItem.h"
#include "ui/StatusMenuController.h"

namespace {

std::atomic<int> g_terminations{0};
void countTermination() { ++g_terminations; }

QString text(Ombrix_CameraStatus& status, const char* name)
{
    QLabel* label = status.outlet<QLabel>(name);
    return label ? label->text() : QString();
}

class StatusMenuWiring : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        g_terminations = 0;
    }
    // Launches the task and waits until the menu names the connected camera; nullptr when it does not.
    StatusMenuController* LaunchConnected(TetherTask& task)
    {
        task.applicationDidFinishLaunching();
        StatusMenuController* menu = task.statusMenuController();
        if (!menu || !tethertest::waitUntil([&] { return menu->statusItem().toolTip().endsWith("Q-M3"); }))
            return nullptr;
        return menu;
    }
};

TEST_F(StatusMenuWiring, TheMenuFollowsTheCameraShowsItsValuesAnswersFolderRequestsAndQuits)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ASSERT_TRUE(camera.setProperty(camsim::prop::FNumber, 400));
    host::ui::ScriptedAnswerer answers;
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
    task.applicationDidFinishLaunching();
    StatusMenuController* menu = task.statusMenuController();
    ASSERT_NE(menu, nullptr);

    // Connection: the tool tip names the camera, the status window shows its model and values.
    ASSERT_TRUE(tethertest::waitUntil([&] { return menu->statusItem().toolTip().endsWith("Q-M3"); }));
    EXPECT_TRUE(menu->isIconTimerRunning());
    menu->showOmbrixUI();
    Ombrix_CameraStatus* status = menu->cameraStatus();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(tethertest::waitUntil([&] {
        return text(*status, "txtModelName") == "Q-M3" && text(*status, "txtF") == "4.0";
    })) << text(*status, "txtModelName").toStdString()
        << " F" << text(*status, "txtF").toStdString();
    EXPECT_FALSE(text(*status, "txtISO").isEmpty());

    // A value changed on the camera shows after the service's next round.
    ASSERT_TRUE(camera.setProperty(camsim::prop::FNumber, 560));
    ASSERT_TRUE(tethertest::waitUntil([&] { return text(*status, "txtF") == "5.6"; }))
        << text(*status, "txtF").toStdString();

    // A saving thread asks for a folder: the one panel opens, the choice lands in the settings and the asker sees 1.
    const std::string chosen = m_home.file("Chosen");
    std::filesystem::create_directories(chosen);
    answers.push(host::ui::ModalAnswer::choose(chosen));
    CKVCamera* session = task.tetherService()->Camera();
    auto asked = std::async(std::launch::async, [session] { return session->SendCallbackMessage(110); });
    ASSERT_TRUE(
        tethertest::waitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(asked.get(), 1);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].kind, host::ui::ModalKind::OpenPanel);
    _RAVEL_PROPERTY settings{};
    ASSERT_EQ(session->m_pRavelProperty->ReadProperty(&settings), 0);
    EXPECT_STREQ(settings.ptchStorageSavePath, chosen.c_str());

    // Exit from the menu takes the delegate's road: the menu and then the service go, and the application is
    // asked to end.
    menu->exitOmbrix();
    ASSERT_TRUE(tethertest::waitUntil([&] { return g_terminations == 1; }));
    EXPECT_EQ(task.statusMenuController(), nullptr);
    EXPECT_EQ(task.tetherService(), nullptr);
    EXPECT_EQ(task.applicationShouldTerminate(), 1);
    EXPECT_EQ(answers.pending(), 0u);
}

TEST_F(StatusMenuWiring, AnUnusableSaveFolderIsAskedForAtStartAndAShutdownOffTheMainThreadClosesTheMenu)
{
    WriteSettings({{"StorageSavePath", m_home.file("missing")}});
    const std::string chosen = m_home.file("Chosen");
    std::filesystem::create_directories(chosen);
    host::ui::ScriptedAnswerer answers;
    answers.push(host::ui::ModalAnswer::choose(chosen));
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
    task.applicationDidFinishLaunching();
    StatusMenuController* menu = task.statusMenuController();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(tethertest::waitUntil([&] { return answers.pending() == 0 && !menu->folderPanel(); }));
    _RAVEL_PROPERTY settings{};
    ASSERT_EQ(task.tetherService()->Camera()->m_pRavelProperty->ReadProperty(&settings), 0);
    EXPECT_STREQ(settings.ptchStorageSavePath, chosen.c_str());
    EXPECT_EQ(menu->statusItem().toolTip(), "No Camera");
    EXPECT_FALSE(menu->validateMenuItem(kTagBackup)) << "no camera, no settings to back up";
    EXPECT_TRUE(menu->validateMenuItem(kTagShowWindow));

    // A shutdown from outside the menu (a signal) off the main thread: the menu goes on the main thread, then the
    // service.
    auto shutdown = std::async(std::launch::async, [&] { task.execShutdown(); });
    ASSERT_TRUE(tethertest::waitUntil([&] { return g_terminations == 1; }));
    shutdown.get();
    EXPECT_EQ(task.statusMenuController(), nullptr);
    EXPECT_EQ(task.tetherService(), nullptr);
}

}  // namespace

TEST_F(StatusMenuWiring, ABackupFileRestoresTheCameraSettingsItWasTakenFrom)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ASSERT_TRUE(camera.setProperty(camsim::prop::FNumber, 400));
    host::ui::ScriptedAnswerer answers;
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
    StatusMenuController* menu = LaunchConnected(task);
    ASSERT_NE(menu, nullptr);

    const std::string file = m_home.file("settings.dat");
    answers.push(host::ui::ModalAnswer::choose(file));
    menu->selectOBBackup();
    ASSERT_TRUE(tethertest::waitUntil([&] { return std::filesystem::exists(file) && !menu->backupPanel(); }));
    EXPECT_GT(std::filesystem::file_size(file), 0u);

    ASSERT_TRUE(camera.setProperty(camsim::prop::FNumber, 560));
    answers.push(host::ui::ModalAnswer::choose(file));
    menu->selectOBRestore();
    ASSERT_TRUE(tethertest::waitUntil([&] { return camera.property(camsim::prop::FNumber) == 400; }))
        << "aperture on the camera: " << camera.property(camsim::prop::FNumber).value_or(-1);
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(answers.shown().size(), 2u) << "no alert: both transfers succeeded";
    menu->exitOmbrix();
    ASSERT_TRUE(tethertest::waitUntil([&] { return g_terminations == 1; }));
}

TEST_F(StatusMenuWiring, TheStatusWindowShowsACaptureAndTheCamerasBuffer)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    camera.setBufferFrames(20);
    host::ui::ScriptedAnswerer answers;
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
    StatusMenuController* menu = LaunchConnected(task);
    ASSERT_NE(menu, nullptr);
    menu->showOmbrixUI();
    Ombrix_CameraStatus* status = menu->cameraStatus();
    ASSERT_NE(status, nullptr);
    auto* bar = status->outlet<QProgressBar>("progressBufferStatus");
    auto* captured = status->outlet<QLabel>("imgCaptured");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(captured, nullptr);

    camera.shoot(camsim::ImageKind::Jpeg);
    ASSERT_TRUE(tethertest::waitUntil([&] { return !captured->pixmap().isNull(); })) << "the capture's thumbnail";
    EXPECT_EQ(bar->maximum(), 20);
    ASSERT_TRUE(tethertest::waitUntil([&] { return captured->pixmap().isNull(); }, 5)) << "cleared after its delay";
    menu->exitOmbrix();
    ASSERT_TRUE(tethertest::waitUntil([&] { return g_terminations == 1; }));
}

namespace {

constexpr std::uint16_t kGetObject = 0x1009;

// A listener of the test's own on the session: the codes raised once the windows were gone, and whether a
// picture's transfer began (its buffer-capacity report comes just before the read).
struct SessionEvents {
    std::atomic<bool> transferBegun{false};
    std::atomic<bool> windowsGone{false};
    std::mutex lock;
    std::vector<long> late;
    static long Record(RSDK_HANDLE, long code, void* context)
    {
        auto* self = static_cast<SessionEvents*>(context);
        if (code == NOTIFY_BUFFER_CAPACITY)
            self->transferBegun = true;
        if (self->windowsGone) {
            std::lock_guard<std::mutex> hold(self->lock);
            self->late.push_back(code);
        }
        return 0;
    }
};

}  // namespace

TEST_F(StatusMenuWiring, AQuitInTheMiddleOfATransferReachesNoWindowAndKeepsThePicture)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera(4000000);
    host::ui::ScriptedAnswerer answers;
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
    StatusMenuController* menu = LaunchConnected(task);
    ASSERT_NE(menu, nullptr);
    // Every window that listens to the session is up: the menu, the status window and the preferences.
    menu->showOmbrixUI();
    menu->showProperty();
    ASSERT_NE(menu->setupWindow()->window(), nullptr);
    SessionEvents events;
    task.tetherService()->Camera()->AddNotifyListener(43, &SessionEvents::Record, &events);

    // The read stalls long enough for the windows to go first; the rest of the transfer and the save raise their
    // events between the windows' teardown and the service's end.
    camera.stallNext(kGetObject, 2500);
    const std::vector<std::uint32_t> shot = camera.shoot(camsim::ImageKind::Jpeg);
    ASSERT_EQ(shot.size(), 1u);
    ASSERT_TRUE(tethertest::waitUntil([&] { return events.transferBegun.load(); }));
    auto shutdown = std::async(std::launch::async, [&] { task.execShutdown(); });
    ASSERT_TRUE(tethertest::waitUntil([&] { return task.statusMenuController() == nullptr; }));
    events.windowsGone = true;
    ASSERT_TRUE(tethertest::waitUntil([&] { return g_terminations == 1; }));
    shutdown.get();

    {
        std::lock_guard<std::mutex> hold(events.lock);
        EXPECT_FALSE(events.late.empty()) << "the transfer went on after the windows were gone";
    }
    ExpectPictureKept(camera, shot[0]);
}

TEST_F(StatusMenuWiring, AQuitWhileTheExitQuestionIsUpClosesItBeforeItsWindowGoes)
{
    WriteSettings();
    UsbCamera();
    host::ui::ScriptedAnswerer answers;
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
    task.applicationDidFinishLaunching();
    StatusMenuController* menu = task.statusMenuController();
    ASSERT_NE(menu, nullptr);
    menu->showOmbrixUI();
    Ombrix_CameraStatus* status = menu->cameraStatus();
    ASSERT_NE(status, nullptr);

    // The exit button's question is left up; the quit comes off the main thread, as a signal's does.
    answers.push(host::ui::ModalAnswer::never());
    std::thread quit([&] {
        while (answers.shown().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        task.execShutdown();
    });
    status->onExit();  // returns once the quit closed the question; the window is still there
    EXPECT_TRUE(status->isWindowLoaded());
    EXPECT_NE(task.statusMenuController(), nullptr) << "the windows wait for the question's loop to end";
    const bool ended = tethertest::waitUntil([&] { return g_terminations == 1; }, 5);
    quit.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(task.statusMenuController(), nullptr);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].kind, host::ui::ModalKind::Alert);
}

TEST_F(StatusMenuWiring, AShutdownAtTheMomentOfLaunchLeavesNoMenuOverAGoneService)
{
    WriteSettings();
    UsbCamera();
    // The shutdown comes a little before, at once and a little after the launch begins.
    for (int delayMs : {0, 1, 5, 20}) {
        SCOPED_TRACE(delayMs);
        host::ui::endQuit();
        g_terminations = 0;
        TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
        std::thread early([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            task.execShutdown();
        });
        task.applicationDidFinishLaunching();
        const bool ended = tethertest::waitUntil([&] { return g_terminations >= 1; });
        early.join();
        ASSERT_TRUE(ended);
        EXPECT_EQ(task.statusMenuController(), nullptr);
        EXPECT_EQ(task.tetherService(), nullptr);
    }
}
