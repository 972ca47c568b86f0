// The bridge's frame and session thread end to end: the real Ravel.bundle, SDK and transports against camsim.
#include <dirent.h>
#include <malloc.h>

#include <thread>

#include "BridgeHostFixture.h"
#include "testsupport/ThreadCount.h"

using bridgetest::BridgeHostFixture;

namespace {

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
    int last = count();
    for (int i = 0; i < 150 && last != target; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        last = count();
    }
    return last;
}

std::string text(const char* field) { return std::string(field); }

} // namespace

TEST_F(BridgeHostFixture, UsbCameraIsReportedLostAndFoundAgainAndExitLeavesNothing)
{
    camsim::Simulator& camera = UsbCamera("Q-M3");
    // A first session: the transports keep what they set up on their first use for the rest of the process.
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    ASSERT_EQ(m_api.Exit(&m_info), RAVEL_OK);
    m_events.clear();
    const int threadsBefore = settled(threads, -1);
    const int fdsBefore = settled([] { return entries("/proc/self/fd"); }, -1);
    const std::size_t heapBefore = mallinfo2().uordblks;

    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_NE(m_info, nullptr);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    EXPECT_TRUE(connected());
    // The session thread's first settings read made the folder and a file with a new file's values.
    auto read = host::plist::readFile(settingsFile());
    ASSERT_TRUE(std::holds_alternative<host::plist::Value>(read));
    const host::plist::Value& settings = std::get<host::plist::Value>(read);
    for (const char* key : {"TransferJPEG", "TransferRAW", "CardJPEG", "CardRAW"})
        EXPECT_EQ(settings.find(key) ? settings.find(key)->boolean() : std::nullopt, std::optional<bool>(true)) << key;
    ASSERT_NE(settings.find("ConnectType"), nullptr);
    EXPECT_EQ(settings.find("ConnectType")->integer(), 1);
    ASSERT_NE(settings.find("StorageSavePath"), nullptr);
    EXPECT_EQ(*settings.find("StorageSavePath")->string(), m_home.path() + "/Pictures/KORVALUX");
    EXPECT_TRUE(std::filesystem::is_directory(m_home.path() + "/Pictures/KORVALUX"));


    RSDK_DeviceInformation device{};
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strManufacturer) + " " + text(device.strModelName), "KORVALUX Q-M3");
    EXPECT_EQ(text(device.strInterface), "USB");

    camera.unplug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 8));
    EXPECT_FALSE(connected());
    EXPECT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_ERR_NO_HANDLE);
    camera.plug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 8));
    EXPECT_TRUE(connected());
    EXPECT_EQ(m_events.events(), (std::vector<long>{NOTIFY_CONNECTED, NOTIFY_DISCONNECTED, NOTIFY_CONNECTED}));

    ASSERT_EQ(m_api.Exit(&m_info), RAVEL_OK);
    EXPECT_EQ(m_info, nullptr);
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
    writeSettings({{"ConnectType", std::int64_t(0x20)}, {"WiFiDetectionMethod", std::int64_t(1)},
                   {"CameraIPAddress", address}});
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    RSDK_DeviceInformation device{};
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strManufacturer) + " " + text(device.strModelName), "KORVALUX Q-M4");
    EXPECT_EQ(text(device.strIPAddress).empty(), false);

    // Over the network the camera is checked every second.
    const auto unplugged = std::chrono::steady_clock::now();
    camera.unplug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 5));
    EXPECT_LT(std::chrono::steady_clock::now() - unplugged, std::chrono::milliseconds(3500));
    camera.plug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 8));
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
    camera.unplug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 5));
    camera.plug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 8));
}

TEST_F(BridgeHostFixture, SwitchFromUsbToNetworkDropsTheUsbCameraAndOpensTheNetworkOne)
{
    UsbCamera("Q-M2");
    std::string address;
    NetworkCamera("Q-M4", &address, true);
    ASSERT_EQ(InitBridge(), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    RSDK_DeviceInformation device{};
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strModelName), "Q-M2");

    writeSettings({{"ConnectType", std::int64_t(0x10)}});
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 8));
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 15));
    ASSERT_EQ(m_api.GetDeviceInfo(&m_info, &device), RAVEL_OK);
    EXPECT_EQ(text(device.strModelName), "Q-M4");
    EXPECT_EQ(m_events.events(), (std::vector<long>{NOTIFY_CONNECTED, NOTIFY_DISCONNECTED, NOTIFY_CONNECTED}));
}

TEST_F(BridgeHostFixture, ExportsWithoutAStateAndInterfaceKinds)
{
    _RAVEL_INFO* none = nullptr;
    bool on = true;
    EXPECT_EQ(m_api.IsCameraConnect(&none, &on), RAVEL_ERR_NO_HANDLE);
    EXPECT_FALSE(on);
    RSDK_DeviceInformation device{};
    EXPECT_EQ(m_api.GetDeviceInfo(&none, &device), RAVEL_ERR_NO_HANDLE);
    EXPECT_EQ(m_api.ReceiveNotification(&none, true), RAVEL_ERR_NO_HANDLE);
    EXPECT_EQ(m_api.Exit(&none), RAVEL_OK);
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
    EXPECT_FALSE(connected());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m_events.count(NOTIFY_DISCONNECTED), 0u);
    EXPECT_EQ(m_api.ReceiveNotification(&m_info, false), RAVEL_OK);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 8));
    EXPECT_TRUE(connected());
}
