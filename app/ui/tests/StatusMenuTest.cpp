// The status menu on the session's events with real widgets offscreen. The camera side is scripted: the session
// does not offer the property and settings-blob calls the menu needs yet.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "WindowTestSupport.h"
#include "host/ui/ModalAnswerer.h"
#include "host/ui/Panels.h"
#include "host/ui/StatusItem.h"
#include "testsupport/TempDir.h"
#include "ui/NotificationWindow.h"
#include "ui/StatusMenuController.h"

namespace {

// Plays the camera and the settings store in one object. The controller registers its listener
// here, and notify() calls that listener on the calling thread, so a test decides both when an
// event comes and from which thread. Queries answer with fixed values; the commands of interest
// leave an entry in calls.
struct MenuCamera : StatusMenuCamera {
    // GetDeviceInfo and IsCameraConnect both answer from this flag. Sending NOTIFY_CONNECTED does
    // not change it, so a test sets it first.
    std::atomic<bool> connected{false};
    long openMode = 0x4;
    std::mutex lock;
    // Commands in the order they came. Queries leave no entry, so a test can compare the whole
    // list and notice an extra or misplaced command.
    std::vector<std::string> calls;
    // Null until the controller registers and null again once it has unregistered; the exit tests
    // read that null as proof of the removal.
    NotifyProc proc = nullptr;
    void* context = nullptr;
    MemorySettings settings;
    std::vector<std::string> monitored;
    std::vector<std::uint8_t> blob{1, 2, 3, 4};

    void record(std::string call)
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back(std::move(call));
    }
    void AddNotifyListener(void*, NotifyProc p, void* c) override { proc = p, context = c; }
    void RemoveNotifyListener(void*) override { record("unlisten"), proc = nullptr; }
    long GetDeviceInfo(RSDK_DeviceInformation* out) override { return FillDeviceInfo(connected, out); }
    void ReadCameraCondition() override {}
    long GetDeviceProps(DevicePropValueMap&) override { return 0; }
    std::vector<long> GetSupportedColorTemperatures() override { return {}; }
    bool IsExtendedPropertyModel() override { return false; }
    long GetAutoWBType() override { return 1; }
    void GetBufferCapacity(long* c, long* m) override { *c = 0, *m = 0; }
    std::vector<std::uint8_t> AnnouncedThumbnail(bool* preview) override
    {
        return *preview = false, std::vector<std::uint8_t>{};
    }
    // The entry tells whether a notification was asked for: true gives "force+notify", false gives
    // "force". The second argument is not recorded.
    long SetForceMode(bool notify, long) override { return record(notify ? "force+notify" : "force"), 0; }
    long SetAppCameraPriorityMode(long mode, long) override { return record("priority" + std::to_string(mode)), 0; }
    void EnterCriticalSectionForBackup(int) override {}
    void LeaveCriticalSectionForBackup(int) override {}
    // Works in two steps: a call with a null buffer yields just the size, a call with a buffer
    // also copies the whole blob. The size passed in is not looked at, so the buffer must hold all
    // four bytes.
    long GetBackupSettings(std::uint8_t* buffer, long* size, long) override
    {
        if (buffer)
            std::copy(blob.begin(), blob.end(), buffer);
        *size = static_cast<long>(blob.size());
        return 0;
    }
    long SetBackupSettings(const std::uint8_t*, long, long, long*) override { return 0; }
    long CheckSettingsFormat(const std::uint8_t*, std::uint64_t) override { return 0; }
    bool DescribesProperty(const char* name) override { return std::strcmp(name, "ForceMode") == 0; }
    bool IsCameraConnect() override { return connected; }
    long GetOpenExCameraMode() override { return openMode; }
    bool IsQM1() override { return false; }
    bool IsBackupSettingsSupport() override { return false; }
    void SetMonitorProperties(const std::vector<std::string>& names) override { monitored = names; }
    // This and CreateSettingsInterface hand out the same member, so a write through either shows
    // in settings.record. MemorySettings::release() frees nothing, which makes handing it out
    // repeatedly harmless.
    IRavel_Property* SessionSettings() override { return &settings; }
    IRavel_Property* CreateSettingsInterface() override { return &settings; }
    std::string RecoveryFolder() override { return "/home/user/.local/share/Ombrix/Recovered"; }
    // Returns the listener's own answer, which for code 110 comes only once the folder request is
    // settled. A listener must be registered at the time of the call.
    long notify(long code) { return proc(nullptr, code, context); }
};

TEST(StatusMenu, ItemEnablingAndIconCycle)
{
    // The fields follow the arguments of StatusMenuItemEnabled, with the expected answer last.
    struct Case {
        int tag;
        std::uint64_t status;
        long mode;
        bool qm1, support, enabled;
    };
    // Backup is off in mode 0 and on in 0x4; Restore is on in 0x5 and off in 0x3. With qm1 set,
    // the support flag decides. The exiting status turns even Exit off, while the saving status
    // leaves Exit and the folder choice on, even in mode 0.
    const Case cases[] = {
        {kTagShowWindow, 0, 0, false, false, true},
        {kTagBackup, 0, 0, false, false, false},
        {kTagBackup, 0, 0x4, false, false, true},
        {kTagRestore, 0, 0x5, false, false, true},
        {kTagRestore, 0, 0x3, false, false, false},
        {kTagBackup, 0, 0x4, true, false, false},
        {kTagBackup, 0, 0x4, true, true, true},
        {kTagExit, kAppStatusExiting, 0x4, false, false, false},
        {kTagAbout, kAppStatusSaving, 0x4, false, false, false},
        {kTagExit, kAppStatusSaving, 0, false, false, true},
        {kTagSelectFolder, kAppStatusSaving, 0, false, false, true},
        {kTagBackup, kAppStatusSaving, 0x4, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusMenuItemEnabled(c.tag, c.status, c.mode, c.qm1, c.support), c.enabled)
            << c.tag << " status " << c.status << " mode " << c.mode;
    // With a count of 4 the index runs from 1 to 3: 1 gives 2, 2 gives 3, and 3 goes back to 1,
    // not to 0.
    int index = 1;
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i)
        shown.push_back(index = NextStatusIconIndex(index, 4));
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1, 2, 3}));
}

// Takes one controller from its start through connecting, balloon, saving and disconnecting to the
// exit. Each step builds on the state the one before it left, so the order matters.
TEST(StatusMenu, StartWithoutCameraAsksForAFolderThenFollowsTheCamera)
{
    testsupport::TempDir dir;
    MenuCamera camera;
    host::ui::ScriptedAnswerer answers;
    // The record has no save path, so the start asks for a folder; the reply has to be in the
    // script before the main loop runs.
    answers.push(host::ui::ModalAnswer::choose(dir.path()));
    std::atomic<int> exits{0};
    StatusMenuController menu(AppBundle(), &camera, [&] { ++exits; });
    // Checked before the main loop has run: the properties to watch are set by the constructor
    // itself.
    EXPECT_EQ(camera.monitored.size(), 7u);
    ASSERT_TRUE(RunUntil([&] { return camera.settings.writes == 1; }));
    EXPECT_STREQ(camera.settings.record.ptchStorageSavePath, dir.path().c_str());
    EXPECT_EQ(menu.statusItem().toolTip(), "No Camera");
    EXPECT_FALSE(menu.isIconTimerRunning());
    ASSERT_EQ(menu.statusItem().itemWithTag(kTagExit)->text(), "Quit Ombrix");

    // The flag goes up before the event, because the tooltip is built from the names GetDeviceInfo
    // gives for a connected camera.
    camera.connected = true;
    camera.notify(NOTIFY_CONNECTED);
    ASSERT_TRUE(RunUntil([&] { return menu.statusItem().toolTip() == "KORVALUX Q-M3"; }));
    EXPECT_TRUE(menu.isIconTimerRunning());
    EXPECT_EQ(menu.currentIconIndex(), 1);
    // Connecting sends exactly two commands, force mode without a notification and then priority
    // mode 1. A further recorded command, or the other order, fails here.
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"force", "priority1"}));
    // Called by hand, so the test need not wait for the timer's interval. The new index is awaited
    // through the main loop.
    menu.onIconRefreshTimer();
    ASSERT_TRUE(RunUntil([&] { return menu.currentIconIndex() == 2; }));

    // Pictures kept in the recovery folder at a stop: the balloon says where. Pictures skipped: the balloon
    // shows its own text; transfers resumed: it hides.
    auto balloonText = [&] {
        // A missing label gives an empty text, so the comparison fails with a readable message.
        // The window itself must exist, hence the wait for notification() before the first use.
        auto* text = menu.notification()->outlet<QLabel>("lblInformativeText");
        return text ? text->text().toStdString() : std::string();
    };
    camera.notify(127);
    ASSERT_TRUE(RunUntil([&] { return menu.notification() && menu.notification()->isVisible(); }));
    EXPECT_EQ(balloonText(),
              "Pictures that could not be saved before Ombrix stopped were kept in " + camera.RecoveryFolder() + ".");
    // The balloon is visible already, so the wait goes by its text; rfind with position 0 tests
    // how the text starts.
    camera.notify(NOTIFY_IMAGES_SKIPPED);
    ASSERT_TRUE(RunUntil([&] { return balloonText().rfind("Pictures of a kind", 0) == 0; }));
    EXPECT_TRUE(menu.notification()->isVisible());
    camera.notify(NOTIFY_TRANSFER_RESUMED);
    ASSERT_TRUE(RunUntil([&] { return !menu.notification()->isVisible(); }));

    // While a save runs only the folder choice and Exit stay usable.
    camera.notify(124);
    ASSERT_TRUE(RunUntil([&] { return menu.IsExistAppStatus(kAppStatusSaving); }));
    EXPECT_FALSE(menu.validateMenuItem(kTagPreferences));
    EXPECT_TRUE(menu.validateMenuItem(kTagExit));
    camera.notify(125);
    ASSERT_TRUE(RunUntil([&] { return !menu.IsExistAppStatus(kAppStatusSaving); }));
    // The camera is in mode 0x4, so Backup is usable again as soon as the saving status is gone.
    EXPECT_TRUE(menu.validateMenuItem(kTagBackup));

    // The connected flag stays true here: tooltip and icon timer have to follow the event itself.
    camera.notify(NOTIFY_DISCONNECTED);
    ASSERT_TRUE(RunUntil([&] { return menu.statusItem().toolTip() == "No Camera"; }));
    EXPECT_FALSE(menu.isIconTimerRunning());

    menu.exitOmbrix();
    // The status stands as soon as exitOmbrix() returns, which greys Exit at once; the exit
    // callback is awaited through the main loop.
    EXPECT_TRUE(menu.IsExistAppStatus(kAppStatusExiting));
    EXPECT_FALSE(menu.validateMenuItem(kTagExit));
    ASSERT_TRUE(RunUntil([&] { return exits == 1; }));
    // By the time the callback has run the listener must be gone, or a late event would reach a
    // controller that is shutting down.
    EXPECT_EQ(camera.proc, nullptr);
    EXPECT_EQ(answers.pending(), 0u);
}

// The requests come from threads of their own, as notify(110) returns only when the request is
// settled and this thread has to run the main loop that settles it.
TEST(StatusMenu, FolderRequestsShareOnePanel)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("readonly"));
    std::filesystem::permissions(dir.file("readonly"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    MenuCamera camera;
    std::strcpy(camera.settings.record.ptchStorageSavePath, dir.path().c_str());
    host::ui::ScriptedAnswerer answers;
    StatusMenuController menu(AppBundle(), &camera, nullptr);
    // The condition never holds, so this simply turns the main loop for five rounds of 10 ms and
    // lets work queued by the start run.
    RunUntil([] { return false; }, 0.05);
    EXPECT_EQ(answers.shown().size(), 0u) << "a usable folder asks nothing at start";

    // Two saving threads ask at once (the main loop is not running, so both ask before the panel opens): one
    // panel, and both see the choice.
    answers.push(host::ui::ModalAnswer::choose(dir.path()));
    auto first = std::async(std::launch::async, [&] { return camera.notify(110); });
    auto second = std::async(std::launch::async, [&] { return camera.notify(110); });
    // Gives both threads time to get into notify() while the main loop stands still, so both
    // requests are waiting when it first runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(RunUntil([&] {
        // A wait of zero seconds only polls; a blocking get() here would stop the main loop both
        // threads depend on.
        return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(second.get(), 1);
    EXPECT_EQ(answers.shown().size(), 1u) << "one panel for both";
    EXPECT_TRUE(answers.shown()[0].chooseDirectories);
    EXPECT_EQ(answers.shown()[0].title, "Choose the folder where Ombrix saves pictures");

    // A cancel answers 0.
    answers.push(host::ui::ModalAnswer::cancel());
    auto cancelled = std::async(std::launch::async, [&] { return camera.notify(110); });
    ASSERT_TRUE(RunUntil([&] { return cancelled.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(cancelled.get(), 0);

    // A request withdrawn (a retry of the save succeeded) is answered 0 at once, without a panel: it is withdrawn
    // before the main loop runs again.
    auto withdrawn = std::async(std::launch::async, [&] { return camera.notify(110); });
    // Without the pause code 126 could arrive before there is a request to withdraw.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    camera.notify(126);
    // Waits without running the main loop, so the answer can come from the withdrawal alone.
    ASSERT_EQ(withdrawn.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(withdrawn.get(), 0);
    // Now the main loop gets its turn, so a panel still queued for the withdrawn request would
    // open and raise the count above 2.
    RunUntil([] { return false; }, 0.1);
    EXPECT_EQ(answers.shown().size(), 2u) << "a panel opened for a withdrawn request";
    EXPECT_EQ(menu.folderPanel(), nullptr);

    // Root may write to the folder whatever its permission bits say, so the refusal cannot be
    // provoked there.
    if (geteuid() != 0) {
        // A folder that cannot be written: the waiting save sees 0, the alert, then the panel again.
        answers.push(host::ui::ModalAnswer::choose(dir.file("readonly")));
        answers.push(host::ui::ModalAnswer::pressButton(0));
        // Answers the panel that comes back after the alert.
        answers.push(host::ui::ModalAnswer::cancel());
        auto refused = std::async(std::launch::async, [&] { return camera.notify(110); });
        ASSERT_TRUE(RunUntil([&] { return refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(refused.get(), 0);
        // The saving thread has its 0 already, but the alert and the second panel may still be
        // running.
        ASSERT_TRUE(RunUntil([&] { return answers.pending() == 0 && !menu.folderPanel(); }));
        const auto shown = answers.shown();
        // Two panels from the steps before, then the read-only choice, its alert and the panel
        // again: 2 + 3 = 5, which puts the alert at index 3 and the new panel at 4.
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_EQ(shown[3].message, "Pictures cannot be saved in this folder. Choose a folder you can write to.");
        EXPECT_EQ(shown[4].kind, host::ui::ModalKind::OpenPanel);
    }
}

TEST(StatusMenu, BackupThroughTheMenuWritesTheCameraSettings)
{
    testsupport::TempDir dir;
    MenuCamera camera;
    camera.connected = true;
    // With a save path in the record the start asks nothing, so the backup's save panel is the
    // first request shown.
    std::strcpy(camera.settings.record.ptchStorageSavePath, dir.path().c_str());
    host::ui::ScriptedAnswerer answers;
    StatusMenuController menu(AppBundle(), &camera, nullptr);
    RunUntil([] { return false; }, 0.05);
    answers.push(host::ui::ModalAnswer::choose(dir.file("backup.dat")));
    menu.selectOBBackup();
    ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(dir.file("backup.dat")); }));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].kind, host::ui::ModalKind::SavePanel);
    EXPECT_EQ(answers.shown()[0].suggestedName.rfind("KORVALUX_Q-M3_", 0), 0u);
    // The size of the camera's four-byte blob, so the file holds neither less nor an added header.
    EXPECT_EQ(std::filesystem::file_size(dir.file("backup.dat")), 4u);
    // The file can exist before the panel is forgotten, so this is a wait of its own.
    EXPECT_TRUE(RunUntil([&] { return !menu.backupPanel(); }));

    answers.push(host::ui::ModalAnswer::cancel());
    menu.selectOBRestore();
    EXPECT_TRUE(RunUntil([&] { return !menu.restorePanel(); })) << "a cancel forgets the panel";
}

TEST(StatusMenu, WindowsOpenOnceAndAreForgottenWhenClosed)
{
    MenuCamera camera;
    host::ui::ScriptedAnswerer answers;
    // The empty record makes the start ask for a folder with no reply scripted; this handler takes
    // that request.
    answers.onUnexpected([](const host::ui::ModalRequest&, const std::string&) {});
    StatusMenuController menu(AppBundle(), &camera, nullptr);
    RunUntil([] { return false; }, 0.05);
    menu.showProperty();
    SetupWindowController* first = menu.setupWindow();
    ASSERT_NE(first, nullptr);
    menu.showProperty();
    menu.showSetUpMenu();
    // Three requests and still the same pointer: an open window is brought back, not made anew.
    EXPECT_EQ(menu.setupWindow(), first);
    EXPECT_TRUE(first->isVisible());
    first->close();
    ASSERT_TRUE(RunUntil([&] { return menu.setupWindow() == nullptr; }));
    menu.showOmbrixAbout();
    ASSERT_NE(menu.aboutBox(), nullptr);
    EXPECT_EQ(menu.aboutBox()->level(), host::ui::WindowLevel::Floating);
    menu.aboutBox()->close();
    ASSERT_TRUE(RunUntil([&] { return menu.aboutBox() == nullptr; }));
    menu.showOmbrixUI();
    ASSERT_NE(menu.cameraStatus(), nullptr);
    menu.cameraStatus()->onHide();
    // The status window is hidden, not closed, and the same call that opened it has to show it
    // again.
    menu.showOmbrixUI();
    EXPECT_TRUE(menu.cameraStatus()->isVisible());
}

TEST(StatusMenu, TheStatusWindowsExitQuitsLikeTheMenu)
{
    MenuCamera camera;
    host::ui::ScriptedAnswerer answers;
    answers.onUnexpected([](const host::ui::ModalRequest&, const std::string&) {});
    std::atomic<int> exits{0};
    StatusMenuController menu(AppBundle(), &camera, [&] { ++exits; });
    RunUntil([] { return false; }, 0.05);  // the start without a camera is through
    menu.showOmbrixUI();
    ASSERT_NE(menu.cameraStatus(), nullptr);
    // Pushed before the click, since a question met on the way out takes its reply from the
    // script.
    answers.push(host::ui::ModalAnswer::pressButton(0));
    menu.cameraStatus()->outlet<QPushButton>("btnExit")->click();
    ASSERT_TRUE(RunUntil([&] { return exits == 1; }));
    EXPECT_TRUE(menu.IsExistAppStatus(kAppStatusExiting));
    EXPECT_EQ(camera.proc, nullptr) << "the listener is gone";
    EXPECT_FALSE(menu.cameraStatus()->isVisible());
}

}  // namespace
