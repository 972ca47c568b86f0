// The camera-settings blob: the format check of a blob to be loaded, the blob read from a simulated camera and
// written back, and the busy retries of both calls.
#include <chrono>
#include <cstring>
#include <memory>

#include "RecordingRsdkApi.h"
#include "SessionFixture.h"

using sessiontest::SessionFixture;

namespace {

constexpr std::uint16_t kFocusModeCode = 0x500A;
constexpr std::uint8_t kMaker[16] = {'K', 0, 'O', 0, 'R', 0, 'V', 0, 'A', 0, 'L', 0, 'U', 0, 'X', 0};

// A blob of exactly size bytes on the heap, so that a read past its end is caught by the sanitizers.
std::unique_ptr<std::uint8_t[]> Blob(long size, const char* version, const char* model, long makerAt = -1)
{
    auto blob = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
    std::memset(blob.get(), 0xAA, static_cast<std::size_t>(size));
    if (version)
        std::memcpy(blob.get() + 16, version, 4);
    if (model)
        std::memcpy(blob.get() + 20, model, std::strlen(model) + 1);
    if (makerAt >= 0)
        std::memcpy(blob.get() + makerAt, kMaker, sizeof kMaker);
    return blob;
}

}  // namespace

TEST(SettingsFormatTest, RefusesOnlyOldBlobsOfTheListedModelsThatCarryTheMakerName)
{
    const struct {
        const char* what;
        const char* version;
        const char* model;
        long makerAt;
        long size;
        long expected;
    } cases[] = {
        {"newer version", "0200", "VLM 40A", 64, 128, 0},
        {"model not listed", "0100", "Q-M3", 64, 128, 0},
        {"listed model with the maker name", "0100", "VLM 40A", 64, 128, -1},
        {"listed model without it", "0100", "VLM 40A", -1, 128, 0},
        {"maker name at offset 0", "0100", "Q-M1", 0, 128, -1},
        {"maker name ending at the last byte", "0100", "Q70C", 112, 128, -1},
        {"maker name one byte short of the end", "0100", "Q-Ar2", -1, 128, 0},
        {"model name that only starts like a listed one", "0100", "Q-M2X", 64, 128, 0},
        {"model name that is a listed one's start", "0100", "Q-V", 64, 128, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto blob = Blob(c.size, c.version, c.model, c.makerAt);
        if (std::strcmp(c.what, "maker name one byte short of the end") == 0)
            std::memcpy(blob.get() + 113, kMaker, 15);  // all but its last byte fits
        EXPECT_EQ(CKVCamera::CheckSettingsFormat(blob.get(), c.size), c.expected);
    }
}

TEST(SettingsFormatTest, ShortAndUnterminatedBlobsAreNotRefusedAndNotReadPast)
{
    EXPECT_EQ(CKVCamera::CheckSettingsFormat(nullptr, 0), 0);
    for (long size : {0L, 1L, 16L, 19L, 20L}) {
        SCOPED_TRACE(size);
        auto blob = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size ? size : 1));
        if (size >= 20)
            std::memcpy(blob.get() + 16, "0100", 4);
        EXPECT_EQ(CKVCamera::CheckSettingsFormat(blob.get(), size), 0);
    }
    // "0100" and a listed model name that runs to the end of the blob without its zero: no terminated name.
    auto blob = std::make_unique<std::uint8_t[]>(24);
    std::memcpy(blob.get() + 16, "0100", 4);
    std::memcpy(blob.get() + 20, "Q-M1", 4);
    EXPECT_EQ(CKVCamera::CheckSettingsFormat(blob.get(), 24), 0);
    // A blob smaller than the maker name itself, with a terminated listed name: nothing to search.
    auto small = Blob(25, "0100", "Q-M1");
    EXPECT_EQ(CKVCamera::CheckSettingsFormat(small.get(), 25), 0);
}

TEST_F(SessionFixture, TheSettingsBlobReadFromTheCameraPutsItsSettingsBackWhenWritten)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    ASSERT_EQ(sim.property(kFocusModeCode), 0x8001);

    long size = 0;
    ASSERT_EQ(camera.GetBackupSettings(nullptr, &size, 0), 0);
    ASSERT_GT(size, 0);
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(size));
    ASSERT_EQ(camera.GetBackupSettings(blob.data(), &size, 0), 0);
    EXPECT_EQ(static_cast<std::size_t>(size), blob.size());
    EXPECT_EQ(CKVCamera::CheckSettingsFormat(blob.data(), size), 0);

    ASSERT_TRUE(sim.setProperty(kFocusModeCode, 0x8002));
    long error = -1;
    ASSERT_EQ(camera.SetBackupSettings(blob.data(), size, 0, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(sim.property(kFocusModeCode), 0x8001);

    // A blob the camera refuses fails and reports the SDK's error number.
    std::vector<std::uint8_t> broken(blob.begin(), blob.begin() + 8);
    EXPECT_EQ(camera.SetBackupSettings(broken.data(), static_cast<long>(broken.size()), 0, &error), -1);
    EXPECT_NE(error, 0);
    EXPECT_EQ(camera.SetBackupSettings(broken.data(), static_cast<long>(broken.size()), 0, nullptr), -1);
}

TEST_F(SessionFixture, ABusySettingsBlobCallIsRetriedOnlyWithinItsTimeOut)
{
    UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    RecordingRsdkApi sdk(CKVCamera::m_pRavelRSDKAPI);
    InstalledInterfaces installed(camera, &sdk);
    sdk.failBackup = true;
    long size = 0;

    sdk.errorNumber = 0x1006;  // busy
    EXPECT_EQ(camera.GetBackupSettings(nullptr, &size, 0), -1);
    EXPECT_EQ(sdk.backupGets, 1) << "a time-out of 0 means no busy retry";

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(camera.GetBackupSettings(nullptr, &size, 500), -1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(sdk.backupGets, 1 + 3) << "200 ms between attempts";
    EXPECT_LE(sdk.backupGets, 1 + 5);
    EXPECT_GE(elapsed, std::chrono::milliseconds(500));

    long error = 0;
    EXPECT_EQ(camera.SetBackupSettings(reinterpret_cast<const std::uint8_t*>("x"), 1, 0, &error), -1);
    EXPECT_EQ(error, 0x1006);

    sdk.errorNumber = 0x2001;  // an error the bridge does not retry
    sdk.backupGets = 0;
    EXPECT_EQ(camera.GetBackupSettings(nullptr, &size, 5000), -1);
    EXPECT_EQ(sdk.backupGets, 1);

    // A busy camera that frees itself: the retry succeeds.
    sdk.errorNumber = 0x1006;
    sdk.backupGets = 0;
    std::thread freeing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        sdk.failBackup = false;
    });
    EXPECT_EQ(camera.GetBackupSettings(nullptr, &size, 3000), 0);
    freeing.join();
    EXPECT_GT(size, 0);
}
