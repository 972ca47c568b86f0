// The bridge's frame and session thread end to end: the real Ravel.bundle, SDK and transports against camsim.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "BridgeHostFixture.h"
#include "camsim/VendorCodes.h"
#include "testsupport/ExportedSymbols.h"
#include "testsupport/ThreadCount.h"

using bridgetest::BridgeHostFixture;

namespace {

// Counts "." and ".." too and, for /proc/self/fd, the descriptor opendir itself holds. These
// extras are the same in each call, so counts are good for comparing with one another, not as
// absolute numbers. A folder that cannot be opened gives 0.
int entries(const char* folder)
{
    int n = 0;
    if (DIR* dir = opendir(folder)) {
        while (readdir(dir))
            ++n;
        closedir(dir);
    }
    return n;
}

int threads() { return testsupport::threadCount({"libusb_event"}); }

// A count once it holds still, or reaches target: the simulators end their side of a connection on their own.
int settled(int (*count)(), int target)
{
    // No count equals -1, so that target polls all 150 times, about three seconds, and returns the
    // last value: the way to take a baseline. A real target returns as soon as it is met. When
    // time runs out the last count comes back, and the caller's comparison shows it.
    int last = count();
    for (int i = 0; i < 150 && last != target; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        last = count();
    }
    return last;
}

std::string text(const char* field) { return std::string(field); }

}  // namespace

TEST_F(BridgeHostFixture, UsbCameraIsReportedLostAndFoundAgainAndExitLeavesNothing)
{
    camsim::Simulator& camera = UsbCamera("Q-M3");
    // A first session: the transports keep what they set up on their first use for the rest of the process.
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    ASSERT_EQ(m_api.Exit(&m_info), RAVEL_OK);
    // Drops the first session's events, so the counts and the event list below belong to the
    // second session alone.
    m_events.clear();
    const int threadsBefore = settled(threads, -1);
    const int fdsBefore = settled([] { return entries("/proc/self/fd"); }, -1);
    // Taken last, once threads and descriptors have settled. The comparison at the end allows 64
    // KiB of growth, a small fraction of the 2 MiB session state, so ordinary leftovers pass and a
    // kept session does not.
    const std::size_t heapBefore = mallinfo2().uordblks;

    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_NE(m_info, nullptr);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    EXPECT_TRUE(connected());
    // The session thread's first settings read made the folder and a file with a new file's values.
    auto read = host::plist::readFile(settingsFile());
    // Has to be fatal: std::get on the next line throws when the variant holds the other
    // alternative.
    ASSERT_TRUE(std::holds_alternative<host::plist::Value>(read));
    const host::plist::Value& settings = std::get<host::plist::Value>(read);
    for (const char* key : {"TransferJPEG", "TransferRAW", "CardJPEG", "CardRAW"})
        EXPECT_EQ(settings.find(key) ? settings.find(key)->boolean() : std::nullopt, std::optional<bool>(true)) << key;
    ASSERT_NE(settings.find("ConnectType"), nullptr);
    // A new file selects USB with 1, which is why tests that write no settings get their USB
    // camera opened.
    EXPECT_EQ(settings.find("ConnectType")->integer(), 1);
    ASSERT_NE(settings.find("StorageSavePath"), nullptr);
    EXPECT_EQ(*settings.find("StorageSavePath")->string(), m_home.path() + "/Pictures/KORVALUX");
    EXPECT_TRUE(std::filesystem::is_directory(m_home.path() + "/Pictures/KORVALUX"));

    RSDK_DeviceInformation device{};
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strManufacturer) + " " + text(device.strModelName), "KORVALUX Q-M3");
    EXPECT_EQ(text(device.strInterface), "USB");

    camera.unplug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 12));
    EXPECT_FALSE(connected());
    EXPECT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_ERR_NO_HANDLE);
    camera.plug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 12));
    EXPECT_TRUE(connected());
    // Compares the whole list, so a repeated or extra event fails as much as a missing one.
    EXPECT_EQ(m_events.events(), (std::vector<long>{NOTIFY_CONNECTED, NOTIFY_DISCONNECTED, NOTIFY_CONNECTED}));

    ASSERT_EQ(m_api.Exit(&m_info), RAVEL_OK);
    // Exit clears the caller's pointer through its address; TearDown sees the null and does not
    // call Exit again.
    EXPECT_EQ(m_info, nullptr);
    // The earlier count is both the target and the expected value: the wait ends early on success,
    // and a thread left over costs the full three seconds before it is reported by name.
    EXPECT_EQ(settled(threads, threadsBefore), threadsBefore) << testsupport::threadNames();
    EXPECT_EQ(settled([] { return entries("/proc/self/fd"); }, fdsBefore), fdsBefore);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The session state alone holds 2 MiB; a session that kept it, or its SDK binding, would show.
    EXPECT_LT(mallinfo2().uordblks, heapBefore + 64 * 1024);
#else
    (void)heapBefore;  // the sanitizer's own leak check covers the heap
#endif
    // No event at the end of the session.
    EXPECT_EQ(m_events.count(NOTIFY_DISCONNECTED), 1u);
}

TEST_F(BridgeHostFixture, NetworkCameraAtTheSettingsAddressIsOpenedLostAndFoundAgain)
{
    std::string address;
    camsim::Simulator& camera = NetworkCamera("Q-M4", &address, false);  // not listed for detection
    // NetworkCamera must come first, as it fills in address, and the file must be there before
    // Init, whose session reads it.
    writeSettings(
        {{"ConnectType", std::int64_t(0x20)}, {"WiFiDetectionMethod", std::int64_t(1)}, {"CameraIPAddress", address}});
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    RSDK_DeviceInformation device{};
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strManufacturer) + " " + text(device.strModelName), "KORVALUX Q-M4");
    EXPECT_EQ(text(device.strIPAddress).empty(), false);

    // Over the network the camera is checked every second.
    const auto unplugged = std::chrono::steady_clock::now();
    // The clock starts before the cable is pulled, so the limit of 3.5 seconds covers the wait for
    // the next one-second check as well as the report, with room for a slow machine.
    camera.unplug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 5));
    EXPECT_LT(std::chrono::steady_clock::now() - unplugged, std::chrono::milliseconds(3500));
    camera.plug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 12));
}

TEST_F(BridgeHostFixture, DetectedNetworkCameraIsFoundAgainAtItsRememberedAddress)
{
    std::string address;
    camsim::Simulator& camera = NetworkCamera("VLM 90", &address, true);
    writeSettings({{"ConnectType", std::int64_t(0x10)}});
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    EXPECT_TRUE(connected());
    // Gone from detection: only the remembered address can find it again.
    m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_HOSTS", std::nullopt));
    // The variable is removed before the camera goes, so no detection after the loss can still
    // list it. The ScopedEnv lives in m_env and therefore lasts until TearDown.
    camera.unplug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 5));
    camera.plug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 12));
}

TEST_F(BridgeHostFixture, SwitchFromUsbToNetworkDropsTheUsbCameraAndOpensTheNetworkOne)
{
    UsbCamera("Q-M2");
    std::string address;
    NetworkCamera("Q-M4", &address, true);
    // No settings were written, so the session starts with a new file's USB connection and takes
    // the Q-M2, although the network camera is listed from the beginning.
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    RSDK_DeviceInformation device{};
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strModelName), "Q-M2");

    // Rewrites the file under the running session, with no new Init. The USB camera stays plugged
    // in, so the disconnection that follows can only come from the changed setting.
    writeSettings({{"ConnectType", std::int64_t(0x10)}});
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 12));
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 15));
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strModelName), "Q-M4");
    EXPECT_EQ(m_events.events(), (std::vector<long>{NOTIFY_CONNECTED, NOTIFY_DISCONNECTED, NOTIFY_CONNECTED}));
}

TEST_F(BridgeHostFixture, ExportsWithoutAStateAndInterfaceKinds)
{
    _RAVEL_INFO* none = nullptr;
    // Starts as true so that the check for false proves the export writes the answer even when it
    // returns an error.
    bool on = true;
    EXPECT_EQ(m_api.IsCameraConnect(&none, &on), RAVEL_ERR_NO_HANDLE);
    EXPECT_FALSE(on);
    RSDK_DeviceInformation device{};
    EXPECT_EQ(m_api.GetDeviceInfo(&none, &device), RAVEL_ERR_NO_HANDLE);
    EXPECT_EQ(m_api.ReceiveNotification(&none, true), RAVEL_ERR_NO_HANDLE);
    EXPECT_EQ(m_api.Exit(&none), RAVEL_OK);
    // None of these kinds has an interface. CreateIF still returns success and reports the refusal
    // only by a null object, so a caller must test the pointer and not the result. The object
    // starts non-null to show that it really is cleared.
    for (long kind : {0L, 4L, -1L}) {
        void* object = &device;
        EXPECT_EQ(m_api.CreateIF(nullptr, kind, &object), RAVEL_OK);
        EXPECT_EQ(object, nullptr) << kind;
    }
}

TEST_F(BridgeHostFixture, SleepClosesTheCameraWithoutAnEventAndWakeFindsItAgain)
{
    UsbCamera("Q-M3");
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    EXPECT_EQ(m_api.ReceiveNotification(&m_info, true), RAVEL_OK);
    // Checked without waiting: the camera is already closed when the sleep notification returns.
    EXPECT_FALSE(connected());
    // Gives an event sent late by the session thread time to arrive before its absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m_events.count(NOTIFY_DISCONNECTED), 0u);
    EXPECT_EQ(m_api.ReceiveNotification(&m_info, false), RAVEL_OK);
    // The log was not cleared, so the opening after waking is the second connected event.
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 12));
    EXPECT_TRUE(connected());
}

TEST_F(BridgeHostFixture, InitFailuresLeaveAStateThatExitFrees)
{
    // Another process holds the single-instance lock, in the runtime folder the fixture gave this user.
    const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/KORVALUX/lock";
    std::filesystem::create_directories(folder);
    // The child reports over ready whether it got the lock; release keeps it alive until this
    // process closes the write end.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string lockFile = folder + "/KVTether.lock";
    // A lockf lock belongs to a process and does not conflict with another lock of the same
    // process, so a real second process has to hold it. The path is built before the fork because
    // the child must not allocate memory.
    const pid_t holder = fork();
    if (holder == 0) {  // only async-signal-safe calls from here on
        // The child's own copy of the write end has to go, or its read below would never see the
        // end of the pipe and waitpid would hang.
        close(release[1]);
        const int fd = open(lockFile.c_str(), O_WRONLY | O_CREAT, 0600);
        // F_TLOCK fails at once instead of waiting, so a lock held elsewhere is reported as 0 and
        // does not block the test.
        const char ok = (fd >= 0 && lockf(fd, F_TLOCK, 0) == 0) ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        // Nothing is ever written to this pipe: the read returns when the parent closes its end,
        // and the lock is held until then.
        char done;
        (void)!read(release[0], &done, 1);
        // Leaves without running the exit handlers and destructors copied from the test process;
        // the lock goes with the process.
        _exit(0);
    }
    char ok = 0;
    // Waits for the child's report, so Init is not tried before the lock is taken.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(InitBridge(), RAVEL_ERR_LOCKED);
    // A failed Init still hands out a state, which the caller must give to Exit to be freed.
    EXPECT_NE(m_info, nullptr);
    EXPECT_EQ(m_api.Exit(&m_info), RAVEL_OK);
    EXPECT_EQ(m_info, nullptr);
    // Ends the child's read. Waiting for its exit then makes sure the lock is free, since
    // otherwise the next Init would answer RAVEL_ERR_LOCKED and never get as far as looking for
    // the SDK.
    close(release[1]);
    waitpid(holder, nullptr, 0);
    for (int fd : {ready[0], ready[1], release[0]})
        close(fd);

    // No SDK beside the bridge.
    m_api.SetModulePath((m_home.path() + "/Ravel.bundle").c_str());
    EXPECT_EQ(InitBridge(), RAVEL_ERR_FAILED);
    EXPECT_NE(m_info, nullptr);
    EXPECT_EQ(m_api.Exit(&m_info), RAVEL_OK);
    EXPECT_EQ(m_api.Exit(&m_info), RAVEL_OK);  // a second Exit finds no state
    EXPECT_TRUE(m_events.events().empty());
}

TEST_F(BridgeHostFixture, WithoutACallbackNoEventIsSentAndTheCameraStillOpens)
{
    camsim::Simulator& camera = UsbCamera("Q-M1");
    ASSERT_EQ(m_api.Init(&m_info, nullptr, nullptr), RAVEL_OK);
    // Without a callback the event log stays empty, so the connection is polled through the export
    // instead of waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!connected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(connected());
    // Exit follows at once, so the session may be ended before or while it notices the loss, with
    // no callback to tell.
    camera.unplug();
    EXPECT_EQ(m_api.Exit(&m_info), RAVEL_OK);
}

TEST(BridgeBundleExports, TheBundleExportsItsInterfaceAndNothingElse)
{
    const auto names = testsupport::exportedSymbols(bridgetest::bridgeBundlePath() + "/Contents/MacOS/Ravel");
    ASSERT_TRUE(names.has_value());
    // Compared as a whole set, so a name that disappears fails like one that is added; a
    // deliberate change of the exports has to be made here too.
    const std::set<std::string> expected = {
        // The plain exports and the platform layer's module path.
        "Init", "Exit", "IsCameraConnect", "GetDeviceInfo", "ReceiveNotification", "CreateIF", "ReadImage",
        "GetCameraCondition", "Shoot", "GetLiveviewData", "SetModulePath", "GetModulePath",
        // The bridge's globals.
        "emptyAllowedShortcutKeys", "g_CriticalSection", "cs_boOpen", "cs_cameraDeviceInfo", "cs_cameraCondition",
        "cs_setMediaRecord", "cs_close", "cs_BackupSettings", "cs_ExposureTime", "g_pKorvSDK", "g_dwRavelOptions",
        "dialogWindowController", "dialogWindow",
        // The image library's tables.
        "Exif_Version", "FlashPixVersion", "Exif_CompEntries", "Exif_UncompRGBEntries", "Exif_UncompYCCEntries",
        "Exif_CompThumbnailEntries", "Exif_CompMandatoryEntries", "Exif_RGBMandatoryEntries",
        "Exif_YCCMandatoryEntries", "Exif_ExifIFDMandatoryEntries", "Exif_ExifIFDEntries", "GPS_Entries",
        "Exif_InterOperabilityIFDEntries"};
    std::set<std::string> exported;
    for (const std::string& name : *names)
        if (name.rfind("Ravel", 0) != 0)  // the version node the script names, if nm lists it
            exported.insert(name);
    EXPECT_EQ(exported, expected);
}

TEST_F(BridgeHostFixture, MediaRecordFollowsTheCardFlagsOnTheNextPass)
{
    std::string address;
    camsim::Simulator& camera = NetworkCamera("Q-M4", &address, false);
    // Kept apart because each case below writes the file anew and needs these keys again.
    const host::plist::Dictionary network = {
        {"ConnectType", std::int64_t(0x20)}, {"WiFiDetectionMethod", std::int64_t(1)}, {"CameraIPAddress", address}};
    writeSettings(network);
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    struct Case {
        bool cardJPEG, cardRAW;
        std::int64_t code;
    };
    // A new file has both card flags on, so the first case is already a change, and the last one
    // returns to code 1.
    for (const Case& c : {Case{false, true, 2}, Case{true, false, 3}, Case{true, true, 1}}) {
        // writeSettings puts the given keys over a new file's defaults. Without the network keys
        // the connection type would fall back to USB and the session would drop this camera.
        host::plist::Dictionary keys = network;
        keys["CardJPEG"] = c.cardJPEG;
        keys["CardRAW"] = c.cardRAW;
        writeSettings(keys);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The loop only limits the wait to five seconds; the check after it reports the value the
        // camera was left with.
        while (camera.property(camsim::prop::MediaRecord) != c.code && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(camera.property(camsim::prop::MediaRecord), c.code);
    }
    // The flags were changed three times without costing the connection.
    EXPECT_EQ(m_events.count(NOTIFY_DISCONNECTED), 0u);
}

TEST_F(BridgeHostFixture, ProfessionalPlugInOpensOnlyVlmCameras)
{
    *m_api.options = OPTION_PRO_PLUGIN;
    // Both cameras are on USB, so opening the VLM is a choice by model and not the lack of another
    // camera.
    UsbCamera("Q-M3");
    UsbCamera("VLM 40A");
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    RSDK_DeviceInformation device{};
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strModelName), "VLM 40A");
    // The option also moves the settings: the file is made in the plug-in's own folder, not at the
    // path settingsFile() gives for the menu-bar application.
    EXPECT_TRUE(std::filesystem::exists(m_home.path() +
                                        "/data/com.korvalux/KORVALUX VLM Tether Plugin PRO/CONDITIONS/settings.plist"));
}
