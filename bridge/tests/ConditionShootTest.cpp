// The condition and shooting exports against a simulated camera through the real SDK.
#include <cstring>
#include <vector>

#include "BridgeCameraFixture.h"
#include "ptp/Codes.h"

namespace {

using bridgetest::BridgeCameraFixture;

// The tests set and read these property codes on the simulator itself, so a camera setting changes
// without the bridge taking part.
constexpr std::uint16_t kIso = 0x500F, kFNumber = 0x5007, kExposureTime = 0x500D, kWhiteBalance = 0x5005,
                        kFocusMode = 0x500A, kPriority = 0xD207, kReleaseModes = 0xD208;

class ConditionTest : public BridgeCameraFixture {
protected:
    // Returns the block by value, so a test can keep an earlier read beside a later one while the
    // bridge's own block moves on.
    _CAMERA_CONDITION read(int* result, bool isoOnly = false)
    {
        _CAMERA_CONDITION c;
        // The fill marks whatever the export leaves unwritten: a text that still starts with 0xAA
        // after the call was not copied. The bulk-read test relies on this.
        std::memset(&c, 0xAA, sizeof c);
        *result = m_getCameraCondition(&m_info, &c, isoOnly);
        return c;
    }
};

TEST_F(ConditionTest, EveryValueComesWithItsResultAndText)
{
    // Stays held to the end of the test; TearDown lets go, also when a failed ASSERT returns
    // early.
    holdSession();
    camera().setProperty(kExposureTime, 7812);    // the shutter-speed code of 1/125
    camera().setProperty(kWhiteBalance, 0x8007);  // colour temperature
    camera().setProperty(0xD017, 6300);
    int result = 1;
    const _CAMERA_CONDITION c = read(&result);
    ASSERT_EQ(result, RAVEL_OK);
    EXPECT_STREQ(c.ptchCameraName, "KORVALUX Q-M3");
    EXPECT_EQ(c.lSensitivity, 200);
    EXPECT_EQ(c.lSensitivityResult, 0);
    // The number is a hundred times the f-number: 280 goes with the text 2.8, and 560 further down
    // with 5.6.
    EXPECT_EQ(c.lAperture, 280);
    EXPECT_EQ(c.lApertureResult, 0);
    EXPECT_STREQ(c.ptchApertureName, "2.8");
    EXPECT_EQ(c.lShutterSpeedResult, 0);
    EXPECT_STREQ(c.ptchShutterSpeedName, "1/125");
    EXPECT_EQ(c.nShutterSpeedNameKind, 0);
    // A whole-second time switches the form of the text: 2000000 gives 2" with name kind 1, where
    // 7812 gave 1/125 with kind 0.
    camera().setProperty(kExposureTime, 2000000);
    EXPECT_STREQ(read(&result).ptchShutterSpeedName, "2\"");
    EXPECT_EQ(std::int32_t{info()->sCameraCondition.nShutterSpeedNameKind}, 1);  // a packed field: copied
    // c is still the copy from the first read, so the change of shutter speed just above does not
    // touch the checks that follow.
    EXPECT_EQ(c.lShutterSpeedExtensionBit, 0);
    EXPECT_EQ(c.lExposureBias, 0);
    EXPECT_EQ(c.lExposureBiasResult, 0);
    EXPECT_EQ(c.lWBModeResult, 0);
    EXPECT_EQ(c.lWBColorTemp, 6300);
    EXPECT_EQ(c.lWBColorTempResult, 0);
    EXPECT_STREQ(c.ptchWBName, "6300K");

    // A setting changed on the camera shows in the next read; the host's main interface sees the same block.
    camera().setProperty(kIso, 800);
    camera().setProperty(kFNumber, 560);
    const _CAMERA_CONDITION next = read(&result);
    ASSERT_EQ(result, RAVEL_OK);
    EXPECT_EQ(next.lSensitivity, 800);
    EXPECT_STREQ(next.ptchApertureName, "5.6");
    _CAMERA_CONDITION stored{};
    m_main->GetCameraCondition(&stored);
    // Compares every byte, including what follows the end of each text. Since next started out as
    // 0xAA bytes, a match also shows that the export filled the block completely.
    EXPECT_EQ(std::memcmp(&stored, &next, sizeof stored), 0);
}

TEST_F(ConditionTest, AnUnreadableValueKeepsItsOldTextWhileTheOthersRefresh)
{
    holdSession();
    camera().setProperty(kExposureTime, 7812);
    int result = 1;
    read(&result);
    ASSERT_EQ(result, RAVEL_OK);
    // From here the camera holds a different speed from the one last read, so a text of 1/125 in
    // the loop can only be the bridge's stored one.
    camera().setProperty(kExposureTime, 15625);
    struct Case {
        std::uint16_t response;
        int expected;
        long aperture;
        const char* apertureName;
    };
    // A busy camera maps to -100, any other failure to -5.
    for (const Case& k : {Case{ptp::rc::GeneralError, RAVEL_ERR_SDK, 800, "8.0"},
                          Case{ptp::rc::DeviceBusy, RAVEL_ERR_BUSY, 1100, "11"}}) {
        SCOPED_TRACE(k.expected);
        // Each case brings its own aperture, 800 and then 1100, so a fresh number and text prove
        // that the failed shutter read did not stop the remaining values from being read.
        camera().setProperty(kFNumber, k.aperture);
        camera().failPropertyRead(kExposureTime, k.response, 100);
        const _CAMERA_CONDITION c = read(&result);
        camera().failPropertyRead(kExposureTime, 0, 0);
        EXPECT_EQ(result, k.expected);
        EXPECT_EQ(c.lShutterSpeedResult, -1);
        EXPECT_STREQ(c.ptchShutterSpeedName, "1/125");
        EXPECT_EQ(c.lAperture, k.aperture);
        EXPECT_STREQ(c.ptchApertureName, k.apertureName);
        EXPECT_EQ(c.lWBModeResult, 0);
        EXPECT_EQ(c.lExposureBiasResult, 0);
    }
    // With the failure lifted, the 15625 set before the loop finally comes through as 1/60.
    EXPECT_STREQ(read(&result).ptchShutterSpeedName, "1/60");
}

TEST_F(ConditionTest, IsoOnlyReadsStopAfterTheIsoOnlyWhenAborting)
{
    holdSession();
    int result = 1;
    read(&result);
    camera().setProperty(kIso, 400);
    camera().setProperty(kFNumber, 400);
    _CAMERA_CONDITION c = read(&result, true);  // without the abort flag every value is refreshed
    EXPECT_EQ(c.lSensitivity, 400);
    EXPECT_EQ(c.lAperture, 400);

    // The flag works only together with an ISO-only read. ISO 1600 still arrives, but the camera's
    // aperture of 1100 is not fetched, so the block keeps the 400 of the read before, and the
    // result is success all the same.
    m_main->SetAbortGetCameraCondition(true);
    camera().setProperty(kIso, 1600);
    camera().setProperty(kFNumber, 1100);
    c = read(&result, true);
    EXPECT_EQ(result, RAVEL_OK);
    EXPECT_EQ(c.lSensitivity, 1600);
    EXPECT_EQ(c.lAperture, 400);
}

TEST_F(ConditionTest, BulkReadsCopyOnlyTheNameAndAClosedCameraOnlyTheBlock)
{
    holdSession();
    m_main->SetBulkGettingProperties(true);
    int result = 1;
    _CAMERA_CONDITION c = read(&result);
    EXPECT_EQ(result, RAVEL_OK);
    EXPECT_STREQ(c.ptchCameraName, "KORVALUX Q-M3");
    // Still the fill byte from read(): during a bulk read the aperture text is not copied, while
    // the name and a success result are.
    EXPECT_EQ(static_cast<unsigned char>(c.ptchApertureName[0]), 0xAA);
    m_main->SetBulkGettingProperties(false);

    // Only the bridge's flag changes; the simulator stays connected. The held session thread
    // cannot act on the flag meanwhile, and it is set back at once so that TearDown ends an
    // ordinary session.
    info()->boOpen = false;
    c = read(&result);
    info()->boOpen = true;
    EXPECT_EQ(result, RAVEL_ERR_NO_HANDLE);
    // read() refilled c with 0xAA, so this match shows that the stored block is copied out even
    // though the result is an error.
    EXPECT_EQ(c.lAperture, std::int64_t{info()->sCameraCondition.lAperture});
    _RAVEL_INFO* none = nullptr;
    EXPECT_EQ(m_getCameraCondition(&none, &c, false), RAVEL_ERR_NO_HANDLE);
}

TEST_F(ConditionTest, APutBackBlockKeepsTheCameraName)
{
    _CAMERA_CONDITION c{};
    std::strcpy(c.ptchCameraName, "other");
    c.lAperture = 1234;
    m_main->SetCameraConditionCopy(c);
    _CAMERA_CONDITION stored{};
    m_main->GetCameraCondition(&stored);
    EXPECT_STREQ(stored.ptchCameraName, "KORVALUX Q-M3");
    EXPECT_EQ(stored.lAperture, 1234);
}

using ShootTest = BridgeCameraFixture;

TEST_F(ShootTest, HalfAndFullPressThenLetGoWhenTheCameraListsBoth)
{
    holdSession();
    // The listed codes choose the way of release. With 0x200 and 0x300 beside 0x104 the shot goes
    // in steps, ending with 4 to let go; with 0x104 alone it is made in one.
    ASSERT_TRUE(camera().setPropertyValues(kReleaseModes, {0x104, 0x200, 0x300}));
    EXPECT_EQ(m_shoot(&m_info), RAVEL_OK);
    EXPECT_EQ(camera().releases(), (std::vector<std::uint32_t>{0x200, 0x300, 4}));
    EXPECT_EQ(camera().property(kPriority), 2);  // computer priority for the shot, given back by ReadImage
    releaseSession();
    const auto picture = readPicture();
    ASSERT_FALSE(picture.empty());
    // 0xFF 0xD8 opens a JPEG file, the kind UsbCamera simulates by default.
    EXPECT_EQ(picture[0], 0xFF);
    EXPECT_EQ(picture[1], 0xD8);
}

TEST_F(ShootTest, OneStepReleaseWhenTheCameraListsOnlyIt)
{
    holdSession();
    ASSERT_TRUE(camera().setPropertyValues(kReleaseModes, {0x104}));
    EXPECT_EQ(m_shoot(&m_info), RAVEL_OK);
    // The SDK makes the one-step release the camera's half and full press.
    EXPECT_EQ(camera().releases(), (std::vector<std::uint32_t>{0x200, 0x304}));
    // Two release codes were recorded, but they made a single picture.
    EXPECT_EQ(camera().objectHandles().size(), 1u);
}

TEST_F(ShootTest, NoOneStepCodeMeansNoRelease)
{
    holdSession();
    // Both step codes are offered here and still nothing is pressed: Shoot needs 0x104 in the list
    // even where it would go on to release in steps.
    ASSERT_TRUE(camera().setPropertyValues(kReleaseModes, {0x200, 0x300}));
    EXPECT_EQ(m_shoot(&m_info), RAVEL_ERR_SDK);
    EXPECT_TRUE(camera().releases().empty());
}

TEST_F(ShootTest, ContinuousAfIsRestoredAfterTheShotAlsoWhenTheReleaseFails)
{
    holdSession();
    ASSERT_TRUE(camera().setPropertyValues(kReleaseModes, {0x104}));
    camera().setProperty(kFocusMode, 0x8002);
    EXPECT_EQ(m_shoot(&m_info), RAVEL_OK);
    EXPECT_EQ(camera().property(kFocusMode), 0x8002);

    camera().failNext(ptp::op::InitiateCapture, ptp::rc::GeneralError, 100);
    EXPECT_EQ(m_shoot(&m_info), RAVEL_ERR_SDK);
    camera().failNext(ptp::op::InitiateCapture, 0, 0);
    EXPECT_EQ(camera().property(kFocusMode), 0x8002);
    // The two entries are the first shot's 0x200 and 0x304.
    EXPECT_EQ(camera().releases().size(), 2u);  // the failed one never reached a capture

    // The shot is made in single AF: when the camera refuses the switch, nothing is released.
    camera().setProperty(kPriority, 2);  // no priority write comes first
    // The refusal is armed for a single property write. If Shoot had to write the priority first,
    // that write would use it up and the switch of the focus mode would go through.
    camera().failNext(ptp::op::SetDevicePropValue, ptp::rc::GeneralError, 1);
    EXPECT_EQ(m_shoot(&m_info), RAVEL_ERR_SDK);
    EXPECT_EQ(camera().releases().size(), 2u);
    EXPECT_EQ(camera().property(kFocusMode), 0x8002);
}

// The release wrappers answer 0x2002 (the picture did not come in time) or -1 (shutdown) without the SDK having
// recorded a failure: neither may come out as success.
long g_wrapperResult = 0;
// Stands in for a plain function pointer and so can capture nothing; the answer to give is passed
// through g_wrapperResult.
long wrapperWithoutSdkError(RSDK_HANDLE, long, long*, long*) { return g_wrapperResult; }

TEST_F(ShootTest, AWrapperFailureIsNeverReportedAsSuccessNorAsAnOlderBusyAnswer)
{
    holdSession();
    // A busy answer of the camera leaves its number with the SDK.
    camera().failPropertyRead(0x500E, ptp::rc::DeviceBusy, 1);
    long aeMode = 0;
    EXPECT_NE(m_rsdk->RVL_GetAEMode(&aeMode), 0);
    long api = 0, error = 0;
    ASSERT_EQ(m_rsdk->RVL_GetErrorNumber(&api, &error), 0);
    ASSERT_EQ(error, 0x1006);

    // The extended full press starts no capture on this camera: the wrapper's own -1, not busy.
    long status = 0;
    EXPECT_EQ(m_main->AppReleaseEX(0x20000, &status), -1);

    ASSERT_TRUE(camera().setPropertyValues(kReleaseModes, {0x104}));
    auto& slot = bridgetest::sdkField(info(), &CKorvSDK::RSDK_Release);
    const auto wrapper = slot;
    slot = &wrapperWithoutSdkError;
    long afStatus = 0;
    g_wrapperResult = 0x2002;
    // Shoot turns 0x2002 into its own SDK error, while AppRelease hands the number on unchanged.
    EXPECT_EQ(m_shoot(&m_info), RAVEL_ERR_SDK);
    EXPECT_EQ(m_main->AppRelease(0x104, &afStatus), 0x2002);
    g_wrapperResult = -1;
    EXPECT_NE(m_shoot(&m_info), RAVEL_OK);
    EXPECT_NE(m_main->AppRelease(0x104, &afStatus), 0);
    slot = wrapper;
}

TEST_F(ShootTest, NoCameraOpen)
{
    holdSession();
    info()->boOpen = false;
    EXPECT_EQ(m_shoot(&m_info), RAVEL_ERR_NO_HANDLE);
    info()->boOpen = true;
    _RAVEL_INFO* none = nullptr;
    EXPECT_EQ(m_shoot(&none), RAVEL_ERR_NO_HANDLE);
}

}  // namespace
