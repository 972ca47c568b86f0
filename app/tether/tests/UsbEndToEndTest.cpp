// Tethering USB cameras through libusb, with no virtual USB link: the simulated cameras are USB devices of the
// libusb stand-in, which this test binary loads in place of the system's libusb (and the application it starts
// finds through LD_LIBRARY_PATH). Pictures land byte-exact through unplugging, a halted pipe and a pause in the
// middle of a transfer; with two cameras present, the one the settings name is opened.
#include <functional>
#include <set>
#include <thread>

#include "ServiceFixture.h"
#include "camsim/ImageFactory.h"

using tethertest::ServiceFixture;
using tethertest::waitUntil;

namespace {

// The session thread's pause between detection passes while no camera is open.
constexpr double kIdlePassSeconds = 5;

using Digests = std::multiset<std::size_t>;

std::size_t digest(const std::vector<std::uint8_t>& bytes)
{
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The files landed below a folder and a digest of each one's bytes, read one at a time.
Digests landedDigests(const std::string& folder, std::size_t* files)
{
    Digests digests;
    const auto landed = tethertest::landedFiles(folder);
    *files = landed.size();
    for (const auto& [name, bytes] : landed)
        digests.insert(digest(bytes));
    return digests;
}

}  // namespace

class UsbEndToEnd : public ServiceFixture {
protected:
    // A camera on the stand-in's bus, at the next port.
    camsim::Simulator& StandinCamera(std::uint64_t imageBytes = 0, const std::string& model = "Q-M3",
                                     std::optional<std::uint16_t> vendor = std::nullopt)
    {
        camsim::Options options;
        options.model = model;
        options.imageBytes = imageBytes;
        const auto bus = camsim::testing::Cameras::Bus::LibusbStandin;
        options.serial = "USB-" + model + "-" + std::to_string(m_cameras.usbCount(bus));
        options.usbVendorId = vendor;
        return ServiceFixture::StandinCamera(options);
    }

    // Only the digest of each picture is kept, for many large ones.
    void KeepDigests(camsim::Simulator& camera)
    {
        camera.setEventSink([this, &camera](const std::string& line) {
            unsigned handle = 0;
            if (std::sscanf(line.c_str(), "object-added %u", &handle) != 1 || (handle & 0x80000000u))
                return;
            if (auto data = camera.objectData(handle)) {
                std::lock_guard<std::mutex> hold(m_shotsLock);
                m_digests.insert(digest(*data));
            }
        });
    }

    void ExpectLandedOnce(std::size_t n)
    {
        const auto files = WaitForFiles(n, destination());
        EXPECT_EQ(files.size(), n);
        tethertest::expectSameBytes(files, Shots());
    }

    // The next case starts with no service, camera or picture.
    void StartAfresh()
    {
        StopService();
        std::filesystem::remove_all(destination());
        mkdir(destination().c_str(), 0755);
        m_cameras.clear();
        m_shots.clear();
        m_eventLines.clear();
    }

    Digests m_digests;
};

TEST_F(UsbEndToEnd, TheApplicationTethersTwentyRawJpegPairsOfFiveMegabytes)
{
    WriteSettings();
    camsim::Simulator& camera = StandinCamera(5u << 20);
    KeepDigests(camera);
    testsupport::ScopedEnv library("LD_LIBRARY_PATH", std::string(USB_STANDIN_DIR));
    ASSERT_TRUE(LaunchApplication(camera));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    constexpr std::size_t kPairs = 20;
    for (std::size_t i = 0; i < kPairs; ++i)
        ASSERT_EQ(camera.shoot(camsim::ImageKind::RawJpeg).size(), 2u);
    std::size_t files = 0;
    Digests landed;
    waitUntil([&] { return tethertest::landedFiles(destination()).size() >= 2 * kPairs; }, 120);
    landed = landedDigests(destination(), &files);
    EXPECT_EQ(files, 2 * kPairs);
    {
        std::lock_guard<std::mutex> hold(m_shotsLock);
        EXPECT_EQ(m_digests.size(), 2 * kPairs);
        EXPECT_TRUE(landed == m_digests) << "the saved bytes differ from the camera's pictures";
    }
    ExpectApplicationEndsOnSigterm();
}

TEST_F(UsbEndToEnd, AnUnplugAndAReplugReconnectWithinTwoPassesAndLoseNothing)
{
    WriteSettings();
    camsim::Simulator& camera = StandinCamera();
    StartService();
    ASSERT_TRUE(WaitConnected());
    camera.shoot(camsim::ImageKind::Jpeg);
    WaitForFiles(1, destination());
    camera.unplug();
    ASSERT_TRUE(waitUntil([&] { return !m_service->Devices().IsConnected(); }));
    camera.plug();
    EXPECT_TRUE(waitUntil([&] { return m_service->Devices().IsConnected(); }, 2 * kIdlePassSeconds + 1));
    ASSERT_TRUE(WaitConnected());
    camera.shoot(camsim::ImageKind::RawJpeg);
    ExpectLandedOnce(3);
}

TEST_F(UsbEndToEnd, AHaltedPipeOrAPauseInTheMiddleOfATransferEndsInThePictureReadWholeOnce)
{
    struct Case {
        const char* what;
        std::function<void(camsim::Simulator&)> arm;
        std::size_t sessions;  // the camera's sessions in all: a picture read again is read in a new one
    };
    const Case cases[] = {
        {"the camera halts its bulk-in pipe: the picture is read again",
         [](camsim::Simulator& c) { c.stallUsbData(1u << 20); }, 2},
        {"the camera pauses longer than a transfer waits: the read goes on",
         [](camsim::Simulator& c) { c.pauseUsbData(1u << 20, 1000); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings();
        camsim::Simulator& camera = StandinCamera(3u << 20);
        StartService();
        ASSERT_TRUE(WaitConnected());
        c.arm(camera);
        camera.shoot(camsim::ImageKind::Jpeg);
        const auto files = WaitForFiles(1, destination());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files.begin()->second == Shots().at(0));
        EXPECT_FALSE(camera.usbFaultArmed()) << "the picture's transfer met the fault";
        EXPECT_EQ(EventCount("session-open"), c.sessions);
        StartAfresh();
    }
}

TEST_F(UsbEndToEnd, WithTwoCamerasPresentTheOneTheSettingsNameIsOpened)
{
    struct Case {
        const char* what;
        bool network;     // the settings name the network camera by its address, else USB
        bool otherMaker;  // the second USB device is another maker's
    };
    const Case cases[] = {
        {"USB with a network camera present", false, false},
        {"the network camera by its address with a USB camera present", true, false},
        {"USB, the other device on the bus being another maker's", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camsim::Simulator& usb = StandinCamera(0, "Q-M3");
        camsim::Simulator* other = nullptr;
        std::string address;
        if (c.otherMaker)
            other = &StandinCamera(0, "Q-M4", 0x1234);  // listed after the maker's, so it would be tried first
        else
            other = &NetworkCamera("VLM 90", &address);
        camsim::Simulator& named = c.network ? *other : usb;
        camsim::Simulator& unnamed = c.network ? usb : *other;
        if (c.network)
            WriteSettings({{"ConnectType", std::int64_t(0x20)},
                           {"WiFiDetectionMethod", std::int64_t(1)},
                           {"CameraIPAddress", address}});
        else
            WriteSettings();
        StartService();
        ASSERT_TRUE(WaitConnected());
        EXPECT_TRUE(named.sessionOpen());
        EXPECT_FALSE(unnamed.sessionOpen());
        named.shoot(camsim::ImageKind::Jpeg);
        ExpectLandedOnce(1);
        StartAfresh();
    }
}
