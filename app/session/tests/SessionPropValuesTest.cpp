// Each property's typed value, value key and result out of a condition block, one row per rule, without and
// with a connected camera of the model the rule depends on.
#include <cstring>

#include "SessionFixture.h"
#include "session/CameraConditionBlock.h"

using sessiontest::SessionFixture;

namespace {

// A block as after construction (every value and result -1), with the fields a case sets.
struct BlockFixture {
    CameraConditionBlock b;
    BlockFixture() { std::memset(&b, 0xFF, sizeof b); }
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(&b); }
};

struct Expect {
    long value;
    const char* key;
    std::int64_t result;
};

DevicePropValue Read(CKVCamera& camera, const BlockFixture& block, const char* name, std::vector<long> params = {})
{
    DevicePropValue v;
    v.SetEmptyAlloc();
    v.m_vecParams = std::move(params);
    camera.GetDevicePropValue(v, name, block.bytes());
    return v;
}

}  // namespace

TEST_F(SessionFixture, EachLongPropertyTakesItsValueKeyAndResultFromTheBlock)
{
    CKVCamera& camera = Open();
    BlockFixture f;
    auto& b = f.b;
    b.aeMode = {6, 0};
    b.condition.lShutterSpeed = 1587401;
    b.condition.lShutterSpeedResult = 0;
    b.condition.lShutterSpeedExtensionBit = 1;
    b.condition.lAperture = 560;
    b.condition.lApertureResult = 0;
    b.condition.lWBColorTemp = 5600;
    b.condition.lWBColorTempResult = 7;
    b.meteringMode = {2, 0};
    b.focusMode = {0x8002, 0};
    std::int64_t battery[8] = {4, 3, 2, 12, 90, 80, 70, 60};
    std::memcpy(b.battery, battery, sizeof battery);
    b.batteryResult = 0;
    b.liveViewImageSize = {2, 0x2002};
    b.functionCategoryLock[0] = 11;
    b.functionCategoryLock[1] = 22;
    b.functionCategoryLockResult = 0;
    b.sportsFinderMode[0] = 2;
    b.sportsFinderMode[1] = 1;
    b.sportsFinderModeResult = 0;
    b.performanceSettings = {3, 0};
    b.noiseReducation = {-1, -1};
    b.numberFocusPoint = {2, 0};

    const struct {
        const char* name;
        Expect expect;
    } cases[] = {
        {"AEMode", {6, "KVCamera_AEMode_P", 0}},
        {"0001:AEMode", {6, "KVCamera_AEMode_P", 0}},
        {"ShutterSpeed", {1587401, "KVCamera_ShutterSpeed_1P5", 0}},  // the first row of the code
        {"BulbShoot", {1, "", 0}},                                    // no table rows, the shutter's result
        {"Aperture", {560, "5.6", 0}},                                // hundredths as text
        {"WBColorTemp", {5600, "KVCamera_WBColorTemp_5600", 7}},      // no kelvin keys without a camera
        {"MeteringMode", {2, "KVCamera_MeteringMode_WEIGHTED", 0}},   // not a "Q-M1": the four-row table
        {"FocusMode", {0x8002, "KVCamera_FocusMode_AF-C", 0}},
        {"Battery", {4, "KVCamera_Battery_FULL", 0}},
        {"BatteryGrip2", {12, "KVCamera_Battery_100", 0}},
        {"BodyBatteryRatio", {90, "KVCamera_Battery_FULL", 0}},  // the key of the level it describes
        {"GripBattery2Ratio", {60, "KVCamera_Battery_100", 0}},  // BatteryGrip2's level, not BatteryGrip's
        {"LiveViewImageSize", {2, "untouched", 0x2002}},         // no table: the key stays
        {"FunctionCategoryLock2", {22, "untouched", 0}},
        {"SportsFinderMode", {2, "KVCamera_CropMode_SportsFinder_125", 0}},
        {"CropMode", {2, "", 0}},  // one value, another table
        {"PerformanceSettings", {3, "KVCamera_Performance_Boost_LowLight", 0}},
        {"NoiseReducation", {-1, "", -1}},  // never read: -1 with no key
        {"NumberFocusPoint", {2, "", 0}},   // no camera: no grid is offered
    };
    for (const auto& c : cases) {
        DevicePropValue v;
        v.SetEmptyAlloc();
        v.m_strKey = "untouched";
        camera.GetDevicePropValue(v, c.name, f.bytes());
        SCOPED_TRACE(c.name);
        ASSERT_EQ(v.Kind(), kPropKindLong);
        EXPECT_EQ(v.GetLong(), c.expect.value);
        EXPECT_EQ(v.m_strKey, c.expect.key);
        EXPECT_EQ(v.m_lResult, c.expect.result);
    }
    // The two crop names pass the pair's second value on as a request parameter.
    EXPECT_EQ(Read(camera, f, "CropMode").m_vecParams, (std::vector<long>{1}));
}

TEST_F(SessionFixture, RecordsTextsAndIndexedPropertiesFromTheBlock)
{
    CKVCamera& camera = Open();
    BlockFixture f;
    auto& b = f.b;
    for (int i = 0; i < 5; ++i) {
        b.afMode[i] = 0x8001 + i;
        b.afModeResult[i] = i;
        b.focusArea[i] = FocusAreaRecord{{i, i * 10, 1}};
        b.focusAreaResult[i] = 0;
    }
    b.wbTune = WhiteBalanceTuneRecord{{3, -2}};
    b.wbTuneResult = 0;
    std::memcpy(b.sRGBFilenamePrefix, "ABCDEFGH", 8);  // fills its field: no terminator
    b.sRGBFilenamePrefixResult = 0;
    std::memset(b.userComment, 0, sizeof b.userComment);
    std::strcpy(b.userComment, "studio");
    b.userCommentResult = 0;
    std::memset(b.focusLimiterFirst, 1, sizeof b.focusLimiterFirst);
    b.focusLimiterLower = 1234;
    std::memset(b.focusLimiterSecond, 2, sizeof b.focusLimiterSecond);
    b.focusLimiterResult1 = 0;
    b.focusLimiterResult2 = 5;
    std::memset(&b.customWBMode[2], 7, sizeof b.customWBMode[2]);
    b.customWBModeResult[2] = 0;

    // AF mode and focus area by the index of the first request parameter, or -1 outside 0..4 with the value
    // left as it was.
    const DevicePropValue af4 = Read(camera, f, "AFMode", {4});
    EXPECT_EQ(af4.GetLong(), 0x8005);
    EXPECT_EQ(af4.m_lResult, 4);
    const DevicePropValue afDefault = Read(camera, f, "AFMode");  // no camera: index 1
    EXPECT_EQ(afDefault.GetLong(), 0x8002);
    EXPECT_EQ(afDefault.m_strKey, "KVCamera_AFMode_ZONE");
    for (long bad : {5L, -1L}) {
        DevicePropValue v;
        v.SetLong(77);
        v.m_lResult = 0;
        v.m_vecParams = {bad};
        camera.GetDevicePropValue(v, "0002:AFMode", f.bytes());
        EXPECT_EQ(v.GetLong(), 77);
        EXPECT_EQ(v.m_lResult, -1);
    }
    const DevicePropValue area = Read(camera, f, "0002:FocusArea", {3});
    EXPECT_EQ(area.GetFocusArea()->value[1], 30);

    const DevicePropValue tune = Read(camera, f, "WBTune");
    EXPECT_EQ(tune.GetWhiteBalanceTune()->value[1], -2);
    EXPECT_EQ(tune.m_lResult, 0);
    EXPECT_STREQ(Read(camera, f, "sRGBFilenamePrefix").GetString(), "ABCDEFGH");
    EXPECT_STREQ(Read(camera, f, "UserComment").GetString(), "studio");

    // The focus limiter joins its three parts and fails when either of its two reads failed.
    const DevicePropValue limiter = Read(camera, f, "FocusLimiter");
    EXPECT_EQ(limiter.GetFocusLimiter()->lowerPosition, 1234);
    EXPECT_EQ(limiter.GetFocusLimiter()->second[47], 2);
    EXPECT_EQ(limiter.m_lResult, -1);
    const DevicePropValue custom = Read(camera, f, "CustomWBMode3");
    EXPECT_EQ(custom.GetCustomWBMode()->bytes[0], 7);
    EXPECT_EQ(custom.m_lResult, 0);
    EXPECT_EQ(Read(camera, f, "CustomWBMode2").m_lResult, -1);

    // Names that are no case of the block leave the value completely unchanged.
    for (const char* name : {"MFAssistMode", "NoSuchProperty"}) {
        DevicePropValue v;
        v.SetLong(5);
        v.m_lResult = 3;
        v.m_strKey = "kept";
        v.m_vecParams = {9};
        camera.GetDevicePropValue(v, name, f.bytes());
        EXPECT_EQ(v.GetLong(), 5);
        EXPECT_EQ(v.m_lResult, 3);
        EXPECT_EQ(v.m_strKey, "kept");
        EXPECT_EQ(v.m_vecParams, (std::vector<long>{9}));
    }
}

TEST_F(SessionFixture, ModelDependentKeysAndIndexesFollowTheConnectedCamera)
{
    BlockFixture f;
    f.b.meteringMode = {2, 0};
    f.b.numberFocusPoint = {2, 0};
    f.b.condition.lWBColorTemp = 5500;
    f.b.condition.lWBColorTempResult = 0;
    for (int i = 0; i < 5; ++i) {
        f.b.focusArea[i] = FocusAreaRecord{{i, 0, 0}};
        f.b.focusAreaResult[i] = 0;
    }
    struct Case {
        const char* model;
        const char* meteringKey;
        const char* colorTempKey;
        std::int64_t areaForParameter3;
        const char* focusPointKey;  // grid 2 (25X13) is named only where the model offers it
    };
    const Case cases[] = {
        {"Q-M1", "", "", 3, ""},                                                         // three-row metering table
        {"Q-M2", "KVCamera_MeteringMode_WEIGHTED", "", 1, "KVCamera_FocusPoint_25X13"},  // focus area index 1
        {"Q-M4", "KVCamera_MeteringMode_WEIGHTED", "5500K", 3, ""},  // kelvin keys; 13X9 and 25X17 grids
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        UsbCamera(c.model);
        CKVCamera& camera = OpenConnected();
        EXPECT_EQ(Read(camera, f, "MeteringMode").m_strKey, c.meteringKey);
        EXPECT_EQ(Read(camera, f, "WBColorTemp").m_strKey, c.colorTempKey);
        EXPECT_EQ(Read(camera, f, "FocusArea", {3}).GetFocusArea()->value[0], c.areaForParameter3);
        const DevicePropValue points = Read(camera, f, "NumberFocusPoint");
        EXPECT_EQ(points.GetLong(), 2);
        EXPECT_EQ(points.m_strKey, c.focusPointKey);
        CloseCamera();
    }
}
