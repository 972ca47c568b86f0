// The camera's custom setting slots through RSDK_SetCustomSettingParameter and RSDK_GetCustomSettingParameter on
// a simulated camera over each link: a slot written and read back, the values applied to the current settings,
// a failing value reported in its result word, and the refusals.
#include <array>
#include <cstdint>
#include <cstring>

#include "OpenCameraFixture.h"
#include "camera/Common/CCameraGetErrorNumber.h"
#include "camera/Common/CCameraHandleData.h"
#include "camera/Common/Command/CCameraCommandCustomSettingParameter.h"
#include "camsim/VendorCodes.h"
#include "sdk/RSDKSettingsAPI.h"

namespace {

using Command = CCameraCommandCustomSettingParameter;
using Results = std::array<std::int64_t, RSDK_CUSTOM_RESULTS_WRITE>;

long NumberOf(NsSDK::SDKErr e) { return CCameraGetErrorNumber(0, nullptr).SDKErrToCameraErr(e); }

// Values every slot and current-setting property of the simulator accepts, negative ones among them.
RSDK_CustomSettingParameter Settings()
{
    RSDK_CustomSettingParameter p{};
    p.ImageSize = 2;
    p.ImageQuality = 3;
    p.DynamicRange = 200;
    p.WideDynamicRange = 1;
    p.LookMode = 7;
    p.BlackImageTone = -20;
    p.lMonochromaticColor_RG = 30;
    p.GrainEffect = 4;
    p.HueDepthEffect = 2;
    p.HueDepthBlue = 3;
    p.SmoothSkinEffect = 2;
    p.WhiteBalance = 4;
    p.WBShift_R = -3;
    p.WBShift_B = 5;
    p.WBColorTemp = 6500;
    p.HighLightTone = -10;
    p.ShadowTone = 15;
    p.ColorMode = -40;
    p.Sharpness = 20;
    p.NoiseReduction = 3;
    p.Clarity = -50;
    p.LensOptMode = 2;
    p.ColorSpace = 2;
    return p;
}

const std::int64_t* ValuesOf(const RSDK_CustomSettingParameter& p) { return &p.ImageSize; }

Results Filled()
{
    Results r;
    r.fill(-1);
    return r;
}

using CustomSettingTest = OpenCameraFixture;

}  // namespace

TEST_P(CustomSettingTest, SlotIsWrittenAndReadBack)
{
    RSDK_CustomSettingParameter written = Settings();
    char name[] = "PORTRAIT";
    Results results = Filled();
    ASSERT_EQ(RSDK_SetCustomSettingParameter(m_h, 3, name, &written, results.data()), 0);
    EXPECT_EQ(results, Results{});  // every property taken; the current-setting words cleared and unused
    EXPECT_EQ(Sim().property(camsim::prop::SlotSelect), 3);
    // The current settings are untouched by a plain slot write.
    EXPECT_EQ(Sim().property(0xD1A5), 1);

    // Another slot in between, so that the read has to select slot 3 again.
    RSDK_CustomSettingParameter other{};
    char otherName[256] = {};
    ASSERT_EQ(RSDK_GetCustomSettingParameter(m_h, 1, otherName, &other, results.data()), 0);
    EXPECT_STREQ(otherName, "CUSTOM 1");

    RSDK_CustomSettingParameter read{};
    std::memset(&read, 0x55, sizeof read);
    char readName[256];
    std::memset(readName, 'x', sizeof readName);
    results = Filled();
    ASSERT_EQ(RSDK_GetCustomSettingParameter(m_h, 3, readName, &read, results.data()), 0);
    EXPECT_STREQ(readName, "PORTRAIT");
    for (int i = 0; i < Command::VALUE_COUNT; ++i) {
        EXPECT_EQ(ValuesOf(read)[i], ValuesOf(written)[i]) << Command::tblSettings[i].field;
        EXPECT_EQ(results[i], 0) << Command::tblSettings[i].field;
    }
    EXPECT_EQ(results[23], -1);  // a read uses 23 words only
}

TEST_P(CustomSettingTest, ApplyBitAlsoWritesTheCurrentSettings)
{
    struct Case {
        long setting;
        bool slotWritten;
    };
    for (const Case& c : {Case{0x8004, true}, Case{0x8000, false}}) {
        SCOPED_TRACE(c.setting);
        ASSERT_TRUE(Sim().setProperty(camsim::prop::SlotSelect, 1));
        RSDK_CustomSettingParameter p = Settings();
        p.LookMode = c.slotWritten ? 9 : 5;
        char name[] = "LANDSCAPE";
        Results results = Filled();
        ASSERT_EQ(RSDK_SetCustomSettingParameter(m_h, c.setting, name, &p, results.data()), 0);
        EXPECT_EQ(results, Results{});
        for (int i = 0; i < Command::VALUE_COUNT; ++i)
            EXPECT_EQ(Sim().property(Command::tblSettings[i].currentCode), ValuesOf(p)[i])
                << Command::tblSettings[i].field;
        // Without a slot number the selector stays where it was.
        EXPECT_EQ(Sim().property(camsim::prop::SlotSelect), c.slotWritten ? 4 : 1);
    }
}

TEST_P(CustomSettingTest, FailingValueIsReportedInItsWordAndTheRestGoOn)
{
    RSDK_CustomSettingParameter p = Settings();
    p.ImageSize = 9;   // not one of the camera's sizes
    p.Clarity = 1000;  // beyond the range
    char name[] = "BROKEN";
    Results results = Filled();
    ASSERT_EQ(RSDK_SetCustomSettingParameter(m_h, 0x8002, name, &p, results.data()), 0);
    for (int i = 0; i < Command::VALUE_COUNT; ++i) {
        const bool refused = i == 0 || i == 20;
        EXPECT_EQ(results[i] != 0, refused) << Command::tblSettings[i].field;
        EXPECT_EQ(results[23 + i] != 0, refused) << Command::tblSettings[i].field;
    }
    // The value after the refused one reached the slot.
    RSDK_CustomSettingParameter read = Settings();
    read.ImageSize = 77;
    char readName[256] = {};
    ASSERT_EQ(RSDK_GetCustomSettingParameter(m_h, 2, readName, &read, results.data()), 0);
    EXPECT_EQ(read.ImageQuality, 3);
    EXPECT_NE(read.ImageSize, 9);
}

TEST_P(CustomSettingTest, SlotNumbersAndPointersAreChecked)
{
    RSDK_CustomSettingParameter p = Settings();
    char name[256] = "X";
    Results results = Filled();
    struct Case {
        bool write;
        long setting;
        bool withPointers;
        NsSDK::SDKErr error;
    };
    const Case cases[] = {
        {true, 0, true, NsSDK::SDKErr_OUTOFRANGE},       {true, 8, true, NsSDK::SDKErr_OUTOFRANGE},
        {false, 0, true, NsSDK::SDKErr_OUTOFRANGE},      {false, 8, true, NsSDK::SDKErr_OUTOFRANGE},
        {false, 0x8000, true, NsSDK::SDKErr_OUTOFRANGE}, {true, 3, false, NsSDK::SDKErr_INVALIDPARAM},
        {false, 3, false, NsSDK::SDKErr_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        long r = c.write ? RSDK_SetCustomSettingParameter(m_h, c.setting, name, &p,
                                                          c.withPointers ? results.data() : nullptr)
                         : RSDK_GetCustomSettingParameter(m_h, c.setting, name, &p,
                                                          c.withPointers ? results.data() : nullptr);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(LastError(), std::make_pair(c.write ? 0x1388L : 0x1389L, NumberOf(c.error)));
    }
    EXPECT_EQ(results, Filled());  // nothing ran
}

TEST_P(CustomSettingTest, FailedNameReadEndsTheReadWithTheWordsCleared)
{
    RSDK_CustomSettingParameter p = Settings();
    char name[256] = "unchanged";
    Results results = Filled();
    // No polling read may take the injected failure: the first value read is then the name.
    CCameraHandleData::GetCameraHandleData(m_h)->PropertyList().StopCheckPropList();
    Sim().failNext(0x1015, 0x2002);
    EXPECT_EQ(RSDK_GetCustomSettingParameter(m_h, 5, name, &p, results.data()), -1);
    EXPECT_EQ(LastError().first, 0x1389L);
    for (int i = 0; i < Command::VALUE_COUNT; ++i)
        EXPECT_EQ(results[i], 0);
    EXPECT_EQ(results[23], -1);
    EXPECT_EQ(p.LookMode, Settings().LookMode);
    EXPECT_EQ(Sim().property(camsim::prop::SlotSelect), 5);  // the selector stays on the slot asked for
}

INSTANTIATE_TEST_SUITE_P(Links, CustomSettingTest, ::testing::Values(Link::Usb, Link::Network), LinkName);
