// The running application's face on the real stack: the delegate over the tether service and the camera session,
// the bridge and the SDK against camsim on the virtual USB link, with the status menu and its windows offscreen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>

#include <QLabel>
#include <QProgressBar>

#include "../../tether/tests/ServiceFixture.h"
#include "TetherTask.h"
#include "camsim/VendorCodes.h"
#include "host/Bundle.h"
#include "host/ui/ModalAnswerer.h"
#include "host/ui/StatusItem.h"
#include "ui/StatusMenuController.h"

namespace {

// Drives a real TetherTask inside the test process, with camsim as the camera and a
// ScriptedAnswerer giving the answers a person would give to panels. A test writes its settings,
// attaches a camera if it needs one, queues or prepares answers, launches the task and then polls
// with waitUntil, since changes reach the menu and its windows some time after their cause. Each
// test ends with a quit, from the menu or through execShutdown, and waits for the termination
// count to reach 1.
std::atomic<int> g_terminations{0};
// Given to each TetherTask as its way to end the application. It only counts, so the process lives
// on and the test can inspect the task after the quit; it takes no context argument, which is why
// the count sits at namespace scope.
void countTermination() { ++g_terminations; }

// A missing label reads as an empty string, so a poll on it runs into its time limit and fails
// there instead of dereferencing null.
QString text(Ombrix_CameraStatus& status, const char* name)
{
    QLabel* label = status.outlet<QLabel>(name);
    return label ? label->text() : QString();
}

class StatusMenuWiring : public tethertest::ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // The count outlives a single test; a 1 left by the previous one would satisfy the next
        // wait for termination at once.
        g_terminations = 0;
        m_bundle = host::Bundle::open(OMBRIX_TEST_APP_DIR);
        ASSERT_NE(m_bundle, nullptr);
    }
    void TearDown() override
    {
        // A failed assertion in SetUp skips the test body but still runs TearDown, so the bundle
        // can be null here.
        if (m_bundle)
            m_bundle->release();
        ServiceFixture::TearDown();
    }
    // Held from SetUp to TearDown and lent to the task, which is local to the test body and so is
    // destroyed before the release.
    host::Bundle* m_bundle = nullptr;
};

TEST_F(StatusMenuWiring, TheMenuFollowsTheCameraShowsItsValuesAnswersFolderRequestsAndQuits)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    // The property holds the aperture times 100: 400 shows as "4.0" and 560 as "5.6".
    ASSERT_TRUE(camera.setProperty(camsim::prop::FNumber, 400));
    // Declared before the task so that it is destroyed after it and can answer for the task's
    // whole life.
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
    // The model and the aperture are awaited together, so a window filled only in part keeps the
    // poll going.
    ASSERT_TRUE(tethertest::waitUntil([&] { return text(*status, "txtModelName") == "Q-M3" && text(*status, "txtF") == "4.0"; }))
        << text(*status, "txtModelName").toStdString() << " F" << text(*status, "txtF").toStdString();
    EXPECT_FALSE(text(*status, "txtISO").isEmpty());

    // A value changed on the camera shows after the service's next round.
    ASSERT_TRUE(camera.setProperty(camsim::prop::FNumber, 560));
    ASSERT_TRUE(tethertest::waitUntil([&] { return text(*status, "txtF") == "5.6"; })) << text(*status, "txtF").toStdString();

    // A saving thread asks for a folder: the one panel opens, the choice lands in the settings and the asker sees 1.
    const std::string chosen = m_home.file("Chosen");
    std::filesystem::create_directories(chosen);
    // Queued before the request is made, so the panel finds its answer when it opens.
    answers.push(host::ui::ModalAnswer::choose(chosen));
    CKVCamera* session = task.tetherService()->Camera();
    auto asked = std::async(std::launch::async, [session] { return session->SendCallbackMessage(110); });
    // Polled with a zero wait because get() would block this thread, which the panel needs in
    // order to run.
    ASSERT_TRUE(tethertest::waitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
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
    // The folder is never created, so the path in the settings leads nowhere when the task starts.
    WriteSettings({{"StorageSavePath", m_home.file("missing")}});
    const std::string chosen = m_home.file("Chosen");
    std::filesystem::create_directories(chosen);
    host::ui::ScriptedAnswerer answers;
    answers.push(host::ui::ModalAnswer::choose(chosen));
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
    task.applicationDidFinishLaunching();
    StatusMenuController* menu = task.statusMenuController();
    ASSERT_NE(menu, nullptr);
    // A taken answer alone is not enough: the panel must also be gone before the settings are read
    // for the choice.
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
    // Joins the worker, which holds the task by reference, before the task can go out of scope.
    shutdown.get();
    EXPECT_EQ(task.statusMenuController(), nullptr);
    EXPECT_EQ(task.tetherService(), nullptr);
}

} // namespace

TEST_F(StatusMenuWiring, ABackupFileRestoresTheCameraSettingsItWasTakenFrom)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ASSERT_TRUE(camera.setProperty(camsim::prop::FNumber, 400));
    host::ui::ScriptedAnswerer answers;
    TetherTask task(&countTermination, tethertest::bridgeBundlePath().c_str(), m_bundle);
    task.applicationDidFinishLaunching();
    StatusMenuController* menu = task.statusMenuController();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(tethertest::waitUntil([&] { return menu->statusItem().toolTip().endsWith("Q-M3"); }));

    const std::string file = m_home.file("settings.dat");
    answers.push(host::ui::ModalAnswer::choose(file));
    menu->selectOBBackup();
    // The file may exist before the panel has closed; waiting for both keeps the restore from
    // starting on top of the backup.
    ASSERT_TRUE(tethertest::waitUntil([&] { return std::filesystem::exists(file) && !menu->backupPanel(); }));
    EXPECT_GT(std::filesystem::file_size(file), 0u);

    // Moves the camera away from the saved 400; otherwise the wait after the restore would hold
    // without anything being restored.
    ASSERT_TRUE(camera.setProperty(camsim::prop::FNumber, 560));
    answers.push(host::ui::ModalAnswer::choose(file));
    menu->selectOBRestore();
    ASSERT_TRUE(tethertest::waitUntil([&] { return camera.property(camsim::prop::FNumber) == 400; }))
        << "aperture on the camera: " << camera.property(camsim::prop::FNumber).value_or(-1);
    EXPECT_EQ(answers.pending(), 0u);
    // The two are the backup's panel and the restore's panel; an alert would make a third.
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
    task.applicationDidFinishLaunching();
    StatusMenuController* menu = task.statusMenuController();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(tethertest::waitUntil([&] { return menu->statusItem().toolTip().endsWith("Q-M3"); }));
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
    // An empty picture is also the state before the shot, so this wait proves clearing only
    // because the thumbnail was seen first.
    ASSERT_TRUE(tethertest::waitUntil([&] { return captured->pixmap().isNull(); }, 5)) << "cleared after its delay";
    menu->exitOmbrix();
    ASSERT_TRUE(tethertest::waitUntil([&] { return g_terminations == 1; }));
}
