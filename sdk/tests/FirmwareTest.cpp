// Firmware updates of body and lens, the RAW upload with in-camera conversion, and the version of a firmware
// update file, against a simulated camera over each link. The update's time limit runs on a test clock.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandOpenClose.h"
#include "OpenCameraFixture.h"
#include "camera/Common/CCameraGetErrorNumber.h"
#include "camera/Common/Command/CCameraCommandFirmwareVersionUp.h"
#include "camera/Common/Command/CCameraCommandSendRAWFromPC.h"
#include "camera/Common/Command/CFirmwareUpdateClock.h"
#include "camsim/VendorCodes.h"
#include "sdk/RSDKSettingsAPI.h"

namespace {

// Drives firmware and RAW uploads against the simulated camera and checks the result, the recorded
// error and whether the handle still works. A successful firmware update ends the session and
// gives up the handle, while a failed one must leave the camera open, which HandleUsable confirms.
// TestClock takes the place of the clock in the update's wait, so a limit of 600 seconds passes
// without waiting. The tests of the version reader open no camera: they write small files of
// 32-bit words and have them read back.
constexpr long kUInt16 = 4;

// Converts an expected SDKErr with the SDK's own mapping, so the tests can compare it with the
// number from LastError without repeating that table.
long NumberOf(NsSDK::SDKErr e) { return CCameraGetErrorNumber(0, nullptr).SDKErrToCameraErr(e); }

// Polls up to 500 times at 10 ms, about five seconds, and asks once more at the end. The condition
// runs repeatedly, so it must not change anything.
bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// A clock that moves by a fixed step at each pause and does not wait; each pause may also act on the camera.
class TestClock : public CFirmwareUpdateClock {
public:
    // Installed for the lifetime of the object; a test therefore declares it as a local before the
    // update it is to time.
    explicit TestClock(double stepSeconds) : m_step(stepSeconds) { Install(this); }
    ~TestClock() override { Install(nullptr); }
    double NowSeconds() override { return m_now; }
    // Time moves by m_step and not by the requested ms, which is only recorded. A test can thus
    // choose how fast the limit approaches without touching the polling interval.
    void Pause(CPlatformDependent&, unsigned int ms) override
    {
        m_pausedMs.push_back(ms);
        m_now += m_step;
        if (m_onPause)
            m_onPause();
    }
    // Any start other than 0 exposes a wait that takes the clock reading for the elapsed time:
    // 1000 is already past the limit of 600.
    double m_now = 1000;
    double m_step;
    std::vector<unsigned int> m_pausedMs;
    // May stay empty; a pause then only moves the time.
    std::function<void()> m_onPause;
};

// A firmware or RAW file: the camera checks only the number of bytes.
std::vector<unsigned char> Payload(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    // The cast keeps the low byte: i = 37 gives 259, stored as 3.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    return bytes;
}

class FirmwareTest : public OpenCameraFixture {
protected:
    long Update(long (*update)(RSDK_HANDLE, unsigned char*, long), std::vector<unsigned char>& file)
    {
        return update(m_h, file.data(), static_cast<long>(file.size()));
    }
    // Needs a live session, since the read goes through the handle. It is also called with a
    // handle already given up, where the read has to fail.
    bool HandleUsable()
    {
        long value = 0;
        return RSDK_GetPropertyValue(m_h, camsim::prop::ExposureProgram, kUInt16, &value) == 0;
    }
};

}  // namespace

TEST(UploadObjectInfo, DatasetCarriesFormatSizeAndFileName)
{
    struct Case {
        int api;
        unsigned short format;
        std::vector<unsigned char> size;
    };
    // The same size, 0x12345, is expected in two byte orders: the firmware uploads and the RAW
    // upload store it in opposite ways, so a change to shared code must keep both.
    const Case cases[] = {
        {CCameraCommandFirmwareVersionUp::API_BODY, 0xB802, {0x00, 0x01, 0x23, 0x45}},  // most significant first
        {CCameraCommandFirmwareVersionUp::API_LENS, 0xC802, {0x00, 0x01, 0x23, 0x45}},
        {CCameraCommandSendRAWFromPC::API_SEND_RAW, 0xF802, {0x45, 0x23, 0x01, 0x00}},
    };
    // One byte is enough behind the claimed size, because only the dataset is built and nothing is
    // uploaded.
    unsigned char data = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api);
        std::array<unsigned char, CCameraCommandObjectUpload::OBJECT_INFO_SIZE> info{};
        if (c.api == CCameraCommandSendRAWFromPC::API_SEND_RAW) {
            CCameraCommandSendRAWFromPC command(nullptr);
            command.SetParam(&data, 0x12345);
            info = command.BuildObjectInfo();
        } else {
            CCameraCommandFirmwareVersionUp command(c.api, nullptr);
            command.SetParam(&data, 0x12345);
            info = command.BuildObjectInfo();
        }
        // Starting from zeros means that each byte not set below must be zero in the dataset too.
        std::vector<unsigned char> expected(CCameraCommandObjectUpload::OBJECT_INFO_SIZE, 0);
        // The format goes low byte first even where the size does not: 0xB802 is stored as 02 B8.
        expected[4] = c.format & 0xFF;
        expected[5] = c.format >> 8;
        std::copy(c.size.begin(), c.size.end(), expected.begin() + 8);
        // The 12 characters of the name and its terminating zero.
        expected[52] = 13;
        const std::string name = "FUP_FILE.dat";
        // Two bytes per character, low byte first; the high bytes and the terminator are the zeros
        // already there. The last letter lands at 53 + 2 * 11 = 75.
        for (std::size_t i = 0; i < name.size(); ++i)
            expected[53 + 2 * i] = static_cast<unsigned char>(name[i]);
        EXPECT_EQ(std::vector<unsigned char>(info.begin(), info.end()), expected);
    }
}

TEST_P(FirmwareTest, UpdateRunsToCompletionAndLetsTheCameraGo)
{
    for (auto update : {RSDK_FirmwareVersionUp, RSDK_LensVersionUp}) {
        const bool body = update == RSDK_FirmwareVersionUp;
        SCOPED_TRACE(body ? "body" : "lens");
        // The camera that was let go after the body update restarts and is detected and opened again.
        if (!body) {
            Sim().plug();
            bool opened = false;
            // Detection after plugging in may take a moment, so the open is tried up to 100 times,
            // 20 ms apart.
            for (int i = 0; i < 100 && !opened; ++i) {
                opened = Open();
                if (!opened)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ASSERT_TRUE(opened);
        }
        CSDKAPI* instance = CSDKAPI::GetBoundInstance(m_h);
        ASSERT_NE(instance, nullptr);
        std::vector<unsigned char> file = Payload(70000);
        // The real clock: the camera reports progress every 100 ms and is done after half a second.
        ASSERT_EQ(Update(update, file), 0);
        EXPECT_TRUE(waitFor([&] { return !Sim().plugged(); }));  // told to power off, the camera restarts
        EXPECT_EQ(CSDKAPI::GetBoundInstance(m_h), nullptr);
        // The instance outlives its handle: it is no longer bound to m_h, but the same object is
        // found again under a null handle.
        EXPECT_EQ(CSDKAPI::GetInstance(nullptr, false), instance);
        EXPECT_EQ(CCommandOpenClose::GetSessionCount(), 0);
        EXPECT_FALSE(HandleUsable());
        EXPECT_EQ(Update(update, file), -1);
        // The update has used up this handle, so nothing later may work with it.
        m_h = nullptr;
    }
}

TEST_P(FirmwareTest, UpdateTheCameraFailsKeepsTheCameraOpen)
{
    Sim().setFirmwareUpdateFails(true);
    // At half a second per pause the limit is 1200 pauses away, so the failure comes from the
    // camera and not from the time limit.
    TestClock clock(0.5);
    clock.m_onPause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };  // the camera's pace
    std::vector<unsigned char> file = Payload(4096);
    EXPECT_EQ(Update(RSDK_FirmwareVersionUp, file), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x4105L, NumberOf(NsSDK::SDKErr_NOTFOUND)));
    // At least one pause shows that the upload went through and the failure was met while waiting.
    EXPECT_FALSE(clock.m_pausedMs.empty());
    EXPECT_TRUE(HandleUsable());
    EXPECT_TRUE(Sim().plugged());
    EXPECT_NE(CSDKAPI::GetBoundInstance(m_h), nullptr);
}

TEST_P(FirmwareTest, UpdateThatNeverEndsStopsAfterSixHundredSeconds)
{
    // 200 divides 600, so one read falls exactly on the limit and shows that 600 s itself is still
    // allowed.
    TestClock clock(200);
    // The camera's status stays at 50 whatever its own progress would be.
    clock.m_onPause = [this] { Sim().setProperty(camsim::prop::FirmwareStatus, 50); };
    std::vector<unsigned char> file = Payload(4096);
    EXPECT_EQ(Update(RSDK_FirmwareVersionUp, file), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x4105L, NumberOf(NsSDK::SDKErr_TRANSPORT_4)));
    // Reads at 0, 200, 400 and 600 s still wait; the one at 800 s is past the limit.
    EXPECT_EQ(clock.m_pausedMs, (std::vector<unsigned int>{500, 500, 500, 500}));
    EXPECT_TRUE(HandleUsable());
}

TEST_P(FirmwareTest, FilesOfAWrongSizeAreRefusedUnread)
{
    unsigned char one = 0;  // a one-byte buffer: any read of a larger size would run past it
    struct Case {
        unsigned char* data;
        long size;
        NsSDK::SDKErr error;
    };
    // 0x80000000 is one more than a signed 32-bit number can hold. The two large sizes need a long
    // of 64 bits.
    const Case cases[] = {
        {nullptr, 100, NsSDK::SDKErr_INVALIDPARAM},     {&one, 0, NsSDK::SDKErr_OUTOFRANGE},
        {&one, -1, NsSDK::SDKErr_OUTOFRANGE},           {&one, 0x80000000L, NsSDK::SDKErr_OUTOFRANGE},
        {&one, 0x100000001L, NsSDK::SDKErr_OUTOFRANGE},  // would wrap to 1 in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(RSDK_FirmwareVersionUp(m_h, c.data, c.size), -1);
        EXPECT_EQ(LastError(), std::make_pair(0x4105L, NumberOf(c.error)));
        // The size is unsigned in this call, so -1 arrives as the largest unsigned long and must
        // still count as out of range.
        EXPECT_EQ(RSDK_SendRAWFromPC(m_h, c.data, static_cast<unsigned long>(c.size)), -1);
        EXPECT_EQ(LastError(), std::make_pair(0x1381L, NumberOf(c.error)));
    }
    EXPECT_TRUE(HandleUsable());
}

TEST_P(FirmwareTest, UploadFailureIsReported)
{
    std::vector<unsigned char> file = Payload(4096);
    // The upload has two steps, description and data; each is made to fail in turn, and neither
    // may cost the session.
    for (unsigned short operation : {camsim::vop::SendObjectInfo, camsim::vop::SendObjectData}) {
        SCOPED_TRACE(operation);
        Sim().failNext(operation, 0x2002);
        EXPECT_EQ(Update(RSDK_FirmwareVersionUp, file), -1);
        EXPECT_EQ(LastError().first, 0x4105L);
        EXPECT_TRUE(HandleUsable());
    }
}

TEST_P(FirmwareTest, RawFileIsUploadedAndConvertedInTheCamera)
{
    // The camera may hold objects already, so the conversion is judged by one more than before.
    const std::size_t before = Sim().objectHandles().size();
    std::vector<unsigned char> raw = Payload(300000);
    ASSERT_EQ(RSDK_SendRAWFromPC(m_h, raw.data(), raw.size()), 0);
    EXPECT_TRUE(HandleUsable());  // the camera stays open
    // The converted picture need not exist when the call returns, hence the wait for it.
    ASSERT_EQ(RSDK_ConvertRAWImage(m_h, 1), 0);
    EXPECT_TRUE(waitFor([&] { return Sim().objectHandles().size() == before + 1; }));
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareTest, ::testing::Values(Link::Usb, Link::Network), LinkName);

namespace {

class FirmwareFileTest : public CameraFixture {
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the SDK ends before the base fixture is taken down.
        RSDK_Exit();
        CameraFixture::TearDown();
    }
    // Writes the kind as four bytes, then the header filler, then the words. The header length
    // does not include the kind, so with 64 the first word starts at byte 68.
    std::string File(const std::string& name, std::uint32_t kind, std::size_t header, std::vector<std::uint32_t> words)
    {
        std::vector<unsigned char> bytes;
        auto put = [&](std::uint32_t v) {
            // Least significant byte first whatever the machine's own order: 1 is written as 01 00
            // 00 00.
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        put(kind);
        // The filler is not zero, so a version read from the wrong place would not pass for a
        // plausible number.
        bytes.resize(bytes.size() + header, 0xAB);
        for (std::uint32_t w : words)
            put(w);
        const std::string path = m_dir.file(name);
        // The temporary stream is destroyed at the end of the statement, which closes the file
        // before its path is handed out.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // No camera is open in these tests, so the error is fetched with a null handle.
    std::pair<long, long> LastError()
    {
        long api = 0, number = 0;
        RSDK_GetErrorNumber(nullptr, &api, &number);
        return {api, number};
    }
};

}  // namespace

TEST_F(FirmwareFileTest, VersionIsReadFromTheWordsAfterTheHeader)
{
    struct Case {
        std::uint32_t kind;
        std::size_t header;
        std::uint32_t major, minor;
        const char* text;
    };
    // The header length depends on the kind: 64, 128 or 512 bytes. The words show their
    // hexadecimal digits as they stand, so 0x10 gives 10 and not 16. A leading zero is dropped
    // from the major part and kept in the minor one. Words of all ones give question marks, and
    // the call still succeeds.
    const Case cases[] = {
        {1, 64, 0x12, 0x05, "12.05"},
        {1, 64, 0x02, 0x10, "2.10"},
        {2, 128, 0x99, 0x99, "99.99"},
        {3, 512, 0x01, 0x00, "1.00"},
        {4, 512, 0xFFFFFFFF, 0xFFFFFFFF, "?.??"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = File("fw" + std::to_string(n++), c.kind, c.header, {c.major, c.minor});
        // The longest text, 99.99, takes five characters and a terminator; the two extra bytes
        // reveal a write past that.
        char version[RSDK_FIRMWARE_VERSION_SIZE + 2];
        std::memset(version, 'x', sizeof version);
        ASSERT_EQ(RSDK_GetFirmwareFileVersion(path.data(), version), 0) << c.text;
        EXPECT_STREQ(version, c.text);
        EXPECT_EQ(version[RSDK_FIRMWARE_VERSION_SIZE], 'x');  // at most six bytes written
    }
}

TEST_F(FirmwareFileTest, DamagedFilesAreRefused)
{
    const std::string empty = m_dir.file("empty");
    std::ofstream(empty).close();
    struct Case {
        const char* what;
        std::string path;
        NsSDK::SDKErr error;
    };
    // The short files break off at different points: kind 1 has its 64 header bytes but one word
    // instead of two, and kind 3 has 100 of its 512 header bytes.
    const Case cases[] = {
        {"unknown kind", File("kind5", 5, 64, {0x12, 0x05}), NsSDK::SDKErr_OUTOFRANGE},
        {"version cut short", File("short", 1, 64, {0x12}), NsSDK::SDKErr_OUTOFRANGE},
        {"header cut short", File("header", 3, 100, {}), NsSDK::SDKErr_OUTOFRANGE},
        {"no kind", empty, NsSDK::SDKErr_OUTOFRANGE},
        {"missing", m_dir.file("missing"), NsSDK::SDKErr_OUTOFRANGE},
        {"folder", m_dir.path(), NsSDK::SDKErr_OUTOFRANGE},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        // A refused file must leave the caller's buffer as it was.
        char version[8] = "keep";
        EXPECT_EQ(RSDK_GetFirmwareFileVersion(path.data(), version), -1) << c.what;
        EXPECT_EQ(LastError(), std::make_pair(0x1503L, NumberOf(c.error))) << c.what;
        EXPECT_STREQ(version, "keep") << c.what;
    }
    // A well-formed file, so only the null pointer can be the reason for the refusal.
    std::string path = File("good", 1, 64, {0x12, 0x05});
    char version[8] = "keep";
    EXPECT_EQ(RSDK_GetFirmwareFileVersion(path.data(), nullptr), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1503L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
    EXPECT_EQ(RSDK_GetFirmwareFileVersion(nullptr, version), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1503L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
}
