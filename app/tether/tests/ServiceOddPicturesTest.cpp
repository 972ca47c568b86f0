// Pictures a camera may give that the bridge cannot name or does not take, and a settings file that cannot be
// read, end to end: what is taken lands byte-exact under a name of the kind its bytes show, what is not taken
// stays on the camera, and the pictures behind either land as usual.
#include <filesystem>
#include <set>

#include "ServiceFixture.h"
#include "camsim/ImageFactory.h"
#include "testsupport/TempDir.h"

using tethertest::landedFiles;
using tethertest::ServiceFixture;
using tethertest::waitUntil;

namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

constexpr std::uint64_t kBeyondTwoGiB = 3000000000ull;

std::set<std::vector<std::uint8_t>> contentsOf(const Files& files)
{
    std::set<std::vector<std::uint8_t>> contents;
    for (const auto& [name, bytes] : files)
        contents.insert(bytes);
    return contents;
}

class ServiceOddPictures : public ServiceFixture {
protected:
    void Connect(const host::plist::Dictionary& settings = {})
    {
        WriteSettings(settings);
        m_camera = &UsbCamera();
        // The bytes of every picture the camera adds, but for the one only announced: it is never held whole.
        m_camera->setEventSink([this](const std::string& line) {
            unsigned handle = 0;
            char name[64] = {};
            if (std::sscanf(line.c_str(), "object-added %u %63s", &handle, name) != 2)
                return;
            std::lock_guard<std::mutex> hold(m_shotsLock);
            if (m_camera->objectSize(handle).value_or(0) < kBeyondTwoGiB)
                m_bytes[handle] = *m_camera->objectData(handle);
        });
        StartService();
        ASSERT_TRUE(WaitConnected());
    }
    // A picture taken with the camera changed by the command lines, which are undone afterwards.
    std::uint32_t OddShot(std::initializer_list<const char*> change, std::initializer_list<const char*> undo)
    {
        for (const char* line : change)
            EXPECT_EQ(m_camera->command(line), "ok") << line;
        const auto handles = m_camera->shoot(camsim::ImageKind::Jpeg);
        for (const char* line : undo)
            EXPECT_EQ(m_camera->command(line), "ok") << line;
        return handles.at(0);
    }
    std::vector<std::uint8_t> BytesOf(std::uint32_t handle)
    {
        std::lock_guard<std::mutex> hold(m_shotsLock);
        return m_bytes.at(handle);
    }
    bool OnCamera(std::uint32_t handle)
    {
        const auto held = m_camera->objectHandles();
        return std::find(held.begin(), held.end(), handle) != held.end();
    }

    camsim::Simulator* m_camera = nullptr;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_bytes;
};

}  // namespace

TEST_F(ServiceOddPictures, EachIsPassedOverOrLandsAndThePicturesBehindItLand)
{
    Connect();
    struct Odd {
        const char* what;
        std::initializer_list<const char*> change, undo;
        bool lands;
    };
    const Odd odds[] = {
        {"no maker note", {"maker-note off"}, {"maker-note on"}, true},
        {"a JPEG named as a RAW", {"object-extension RQX"}, {"object-extension off"}, true},
        {"a kind the bridge does not take", {"object-extension TIF"}, {"object-extension off"}, false},
        {"an origin the camera does not use", {"origin-byte 1"}, {"origin-byte 6"}, false},
        {"more than 2 GiB", {"image-bytes 3000000000"}, {"image-bytes 0"}, false},
    };
    std::size_t expected = 0;
    std::vector<std::uint32_t> passedOver;
    std::set<std::vector<std::uint8_t>> wanted;
    for (const Odd& odd : odds) {
        SCOPED_TRACE(odd.what);
        const std::uint32_t handle = OddShot(odd.change, odd.undo);
        if (odd.lands)
            wanted.insert(BytesOf(handle));
        else
            passedOver.push_back(handle);
        expected += odd.lands ? 4 : 3;
        for (int i = 0; i < 3; ++i)
            wanted.insert(BytesOf(m_camera->shoot(camsim::ImageKind::Jpeg).at(0)));
        const Files files = WaitForFiles(expected, destination());
        ASSERT_EQ(files.size(), expected);
        EXPECT_EQ(contentsOf(files), wanted) << "byte-exact, each once";
        EXPECT_EQ(OnCamera(handle), !odd.lands);
    }
    // The pictures without names are named by the kind their bytes show, the others by the camera.
    const Files files = landedFiles(destination());
    EXPECT_TRUE(files.count("SHOT0001.JPG") && files.count("SHOT0002.JPG"));
    EXPECT_TRUE(files.count("KRVL0002.JPG"));

    // Passed over in the next session and after a restart too: the camera keeps them, and new pictures land.
    m_camera->unplug();
    ASSERT_TRUE(waitUntil([&] { return !m_service->Devices().IsConnected(); }));
    m_camera->plug();
    ASSERT_TRUE(WaitConnected());
    wanted.insert(BytesOf(m_camera->shoot(camsim::ImageKind::Jpeg).at(0)));
    EXPECT_EQ(contentsOf(WaitForFiles(++expected, destination())), wanted);
    StopService();
    StartService();
    ASSERT_TRUE(WaitConnected());
    wanted.insert(BytesOf(m_camera->shoot(camsim::ImageKind::Jpeg).at(0)));
    EXPECT_EQ(contentsOf(WaitForFiles(++expected, destination())), wanted);
    for (std::uint32_t handle : passedOver)
        EXPECT_TRUE(OnCamera(handle)) << handle;
}

TEST_F(ServiceOddPictures, ASettingsFileCutInHalfKeepsTheLastGoodSettings)
{
    Connect({{"TransferJPEG", true}, {"TransferRAW", false}});
    const std::uint32_t first = m_camera->shoot(camsim::ImageKind::Jpeg).at(0);
    ASSERT_EQ(WaitForFiles(1, destination()).size(), 1u);

    // Cut while the camera is connected, as a save interrupted half way leaves it.
    const std::string file = settingsFolder() + "/settings.plist";
    const std::uintmax_t size = std::filesystem::file_size(file);
    std::filesystem::resize_file(file, size / 2);
    const std::uint32_t jpeg = m_camera->shoot(camsim::ImageKind::Jpeg).at(0);
    const Files files = WaitForFiles(2, destination());
    ASSERT_EQ(files.size(), 2u) << "the JPEG is transferred as the last good settings say";
    EXPECT_EQ(contentsOf(files), (std::set<std::vector<std::uint8_t>>{BytesOf(first), BytesOf(jpeg)}));
    // A RAW, which those settings do not transfer, is deleted on the camera, and the camera stays connected.
    const std::uint32_t raw = m_camera->shoot(camsim::ImageKind::Raw).at(0);
    EXPECT_TRUE(waitUntil([&] { return !OnCamera(raw); }, 10));
    EXPECT_EQ(landedFiles(destination()).size(), 2u);
    EXPECT_TRUE(m_service->Devices().IsConnected());
}
