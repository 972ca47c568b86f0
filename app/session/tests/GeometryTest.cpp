// The focus-area and live-view geometry of the connected model: requests answered from the profile's geometry
// rows through GetDeviceProps, the model's focus-point key table and the value-key positions.
#include <cstring>

#include "FilledConditionBlock.h"
#include "SessionFixture.h"
#include "TestProfile.h"
#include "props/PropValueKeyLookups.h"
#include "sdk/RSDKApiCodes.h"

using sessiontest::SessionFixture;

namespace {

// Bit numbers for the profile's capability set. Each test switches on only the bits its case
// depends on.
constexpr int kCropBit = 2, kAreaSizeLimitBit = 9, kTempPCBit = 21, kSeamlessBit = 64, kTeleconverterBit = 70;

CapabilityRow Row(std::initializer_list<long> selectors, const std::vector<std::pair<const char*, long>>& values)
{
    return ProfileRow(selectors, values);
}

// Builds rows in which every value is different, so an answer shows which row and which field it
// came from. The profile also has deliberate gaps: no crop entry for Zoom, no W value for
// ValidateAFArea and no BlackBeltSize rows.
TestProfile* GeometryProfile(std::initializer_list<int> bits)
{
    auto* p = new TestProfile(bits);
    // The two rows differ only in the first selector, 3 or 1, and in their values, which start at
    // 10 and 20. That tells whether the session looked up the caller's selector or replaced it.
    p->rows("AFAreaPoint", {Row({3, 1, 2, 0, 0}, {{"AFAREA_POINT_X", 10},
                                                  {"AFAREA_RANGE_MAX_X", 11},
                                                  {"AFAREA_RANGE_MIN_X", 12},
                                                  {"AFAREA_POINT_Y", 13},
                                                  {"AFAREA_RANGE_MAX_Y", 14},
                                                  {"AFAREA_RANGE_MIN_Y", 15}}),
                            Row({1, 1, 2, 0, 0}, {{"AFAREA_POINT_X", 20},
                                                  {"AFAREA_RANGE_MAX_X", 21},
                                                  {"AFAREA_RANGE_MIN_X", 22},
                                                  {"AFAREA_POINT_Y", 23},
                                                  {"AFAREA_RANGE_MAX_Y", 24},
                                                  {"AFAREA_RANGE_MIN_Y", 25}})});
    // One row has two selectors and the other three, for the parameter counts with and without the
    // seamless bit.
    p->rows("ZoomAFAreaRange", {Row({2, 1}, {{"AFAREA_RANGE_X", 40}, {"AFAREA_RANGE_Y", 41}}),
                                Row({2, 1, 5}, {{"AFAREA_RANGE_X", 42}, {"AFAREA_RANGE_Y", 43}})});
    p->rows("Zoom", {Row({2}, {{"ZOOM_SLIDER_INDEX", 1}, {"THROUGH_ZOOM", 2}, {"APP_ZOOM", 3}})});
    p->rows("ValidateAFArea", {Row({1, 2, 3}, {{"VALIDATE_AFAREA_H", 50}})});
    p->rows("FocusAreaSizeLimit", {Row({1, 1}, {{"FOCUS_AREA_SIZE_LIMIT_MAX_X", 60},
                                                {"FOCUS_AREA_SIZE_LIMIT_MIN_X", 61},
                                                {"FOCUS_AREA_SIZE_LIMIT_MAX_Y", 62},
                                                {"FOCUS_AREA_SIZE_LIMIT_MIN_Y", 63},
                                                {"FOCUS_AREA_SIZE_LIMIT_SIZE", 64}})});
    p->rows("FocusSizeSingle", {Row({5}, {{"FOCUSSIZE_SCALE_W", 70}, {"FOCUSSIZE_SCALE_H", 71}})});
    // Code 7 stands between two codes that have a key, so a table that skips it must close the
    // gap.
    p->rows("CapNumberFocusPoint", {Row({3}, {}), Row({7}, {}), Row({4}, {})});
    return p;
}

void FillBlock(CKVCamera& camera, bool cropOn)
{
    FillConditionBlock(camera, [cropOn](CameraConditionBlock& b) {
        // The session reads the crop mode from this element, and the paired result of 0 goes with
        // it as a successful read.
        b.sportsFinderMode[1] = cropOn ? 1 : 0;
        b.sportsFinderModeResult = 0;
    });
}

struct Answer {
    std::int64_t result;
    std::map<std::string, long> values;  // empty when the value holds no map
    long untouched;                      // the value's long when it holds no map
};

// Sends one request through GetDeviceProps and unpacks the outcome, whether the value ends up
// holding a map or is still a plain long.
Answer Request(CKVCamera& camera, const char* name, std::vector<long> params)
{
    DevicePropValueMap map;
    DevicePropValue& value = map[name];
    // A recognizable number put in beforehand: if the request is refused, reading 77 back shows
    // that the value was not overwritten.
    value.AssignLong(77);
    value.m_vecParams = std::move(params);
    camera.GetDeviceProps(map, true);
    const DevicePropValue& out = map[name];
    Answer a{out.m_lResult, {}, 0};
    // The kind decides which accessor is used. A value that is still a long has no map to copy.
    if (const auto* m = out.Kind() == kPropKindLong ? nullptr : out.GetMapStringLong())
        a.values = *m;
    else
        a.untouched = out.GetLong();
    return a;
}

}  // namespace

// Each case swaps in a new profile and condition block, sends one request and compares the result
// code, then either the full map or the untouched 77.
TEST_F(SessionFixture, GeometryRequestsTakeTheModelsParameterCountsAndCropVariants)
{
    UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    struct Case {
        const char* what;
        std::initializer_list<int> bits;
        bool cropOn;
        const char* name;
        std::vector<long> params;
        std::int64_t result;
        std::map<std::string, long> values;  // checked when the result is 0
    };
    // Several cases come in pairs that differ in one thing. AFAreaPoint takes five parameters and
    // refuses four, and ZoomAFAreaRange takes two, but three once the seamless bit is set and four
    // with the teleconverter bit as well.
    const Case cases[] = {
        {"AFAreaPoint with five",
         {},
         false,
         "AFAreaPoint",
         {3, 1, 2, 0, 0},
         0,
         {{"AFAREA_POINT_X", 10},
          {"AFAREA_RANGE_MAX_X", 11},
          {"AFAREA_RANGE_MIN_X", 12},
          {"AFAREA_POINT_Y", 13},
          {"AFAREA_RANGE_MAX_Y", 14},
          {"AFAREA_RANGE_MIN_Y", 15}}},
        {"AFAreaPoint with four", {}, false, "AFAreaPoint", {3, 1, 2, 0}, -1, {}},
        {"ZoomAFAreaRange with two",
         {},
         false,
         "ZoomAFAreaRange",
         {2, 1},
         0,
         {{"AFAREA_RANGE_X", 40}, {"AFAREA_RANGE_Y", 41}}},
        {"seamless needs three", {kSeamlessBit}, false, "ZoomAFAreaRange", {2, 1}, -1, {}},
        {"seamless with three",
         {kSeamlessBit},
         false,
         "ZoomAFAreaRange",
         {2, 1, 5},
         0,
         {{"AFAREA_RANGE_X", 42}, {"AFAREA_RANGE_Y", 43}}},
        {"teleconverter needs four", {kSeamlessBit, kTeleconverterBit}, false, "ZoomAFAreaRange", {2, 1, 5}, -1, {}},
        {"Zoom", {kCropBit}, false, "Zoom", {2}, 0, {{"APP_ZOOM", 3}, {"THROUGH_ZOOM", 2}, {"ZOOM_SLIDER_INDEX", 1}}},
        {"Zoom with the crop mode on and no crop entry", {kCropBit}, true, "Zoom", {2}, -1, {}},
        {"FocusAreaSizeLimit without its bit", {}, false, "FocusAreaSizeLimit", {1, 1}, -1, {}},
        {"FocusAreaSizeLimit with it",
         {kAreaSizeLimitBit},
         false,
         "FocusAreaSizeLimit",
         {1, 1},
         0,
         {{"FOCUS_AREA_SIZE_LIMIT_MAX_X", 60},
          {"FOCUS_AREA_SIZE_LIMIT_MAX_Y", 62},
          {"FOCUS_AREA_SIZE_LIMIT_MIN_X", 61},
          {"FOCUS_AREA_SIZE_LIMIT_MIN_Y", 63},
          {"FOCUS_AREA_SIZE_LIMIT_SIZE", 64}}},
        // The last lookup decides: W has no row, H has one.
        {"ValidateAFArea without its W row",
         {},
         false,
         "ValidateAFArea",
         {1, 2, 3},
         0,
         {{"VALIDATE_AFAREA_H", 50}, {"VALIDATE_AFAREA_W", 0}}},
        {"FocusSizeSingle looks up the first parameter only",
         {},
         false,
         "FocusSizeSingle",
         {5, 99},
         0,
         {{"FOCUSSIZE_SCALE_H", 71}, {"FOCUSSIZE_SCALE_W", 70}}},
        {"FocusSizeSingle without parameters", {}, false, "FocusSizeSingle", {}, -1, {}},
        {"a selector without a row", {}, false, "BlackBeltSize", {1, 1}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKVCameraTestAccess::replaceProfile(camera, GeometryProfile(c.bits));
        FillBlock(camera, c.cropOn);
        const Answer a = Request(camera, c.name, c.params);
        EXPECT_EQ(a.result, c.result);
        // A refused request may still leave a map in the value, so the 77 is checked only when no
        // map values came back.
        if (c.result == 0) {
            EXPECT_EQ(a.values, c.values);
        } else if (a.values.empty()) {
            EXPECT_EQ(a.untouched, 77) << "a refused request leaves the value as it was";
        }
    }

    // With the crop entry in the profile the crop mode reads it.
    auto* profile = GeometryProfile({kCropBit});
    profile->rows("ZoomCropOn", {Row({2}, {{"ZOOM_SLIDER_INDEX", 7}, {"THROUGH_ZOOM", 8}, {"APP_ZOOM", 9}})});
    CKVCameraTestAccess::replaceProfile(camera, profile);
    FillBlock(camera, true);
    // The answer 9 comes from the ZoomCropOn row. The plain Zoom row, still in the profile, would
    // give 3.
    EXPECT_EQ(Request(camera, "Zoom", {2}).values.at("APP_ZOOM"), 9);

    // A value that already holds a map from an earlier request takes the new one.
    DevicePropValueMap map;
    // The crop mode is still on for the first request, so the map is filled from ZoomCropOn. After
    // it is switched off, the same value must give 3 instead of the earlier 9.
    map["Zoom"].m_vecParams = {2};
    camera.GetDeviceProps(map, true);
    // The parameters are set again for the second request instead of counting on the first one to
    // have kept them.
    map["Zoom"].m_vecParams = {2};
    FillBlock(camera, false);
    camera.GetDeviceProps(map, true);
    EXPECT_EQ(map["Zoom"].m_lResult, 0);
    EXPECT_EQ(map["Zoom"].GetMapStringLong()->at("APP_ZOOM"), 3);

    // Without a profile every request is refused.
    CKVCameraTestAccess::replaceProfile(camera, nullptr);
    EXPECT_EQ(Request(camera, "Zoom", {2}).result, -1);
}

TEST_F(SessionFixture, TheModelsFocusPointTableAndValueKeyPositions)
{
    UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    CKVCameraTestAccess::replaceProfile(camera, GeometryProfile({}));

    // The profile lists codes 3, 7 and 4. The table holds 3 and 4 next to each other and ends with
    // a null key. It is allocated with new[], and the caller has to delete it.
    PropValueKey* table = camera.BuildNumberFocusPointKeyTable();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0].key, "KVCamera_FocusPoint_13X9");
    EXPECT_EQ(table[0].code, 3);
    EXPECT_STREQ(table[1].key, "KVCamera_FocusPoint_25X17");
    EXPECT_EQ(table[1].code, 4);
    EXPECT_EQ(table[2].key, nullptr) << "7 has no row and is skipped";
    delete[] table;

    // The expected index is the position of the code's row in its key table, and -1 stands for a
    // code without a row or an api without a table. In the focus-point table 3 is at 0 and 4 at 1.
    const struct {
        long api, code;
        int index;
    } cases[] = {
        {RSDK_API_NUMBER_FOCUS_POINT_GET, 4, 1},
        {RSDK_API_NUMBER_FOCUS_POINT_GET, 7, -1},
        {RSDK_API_FOCUS_MODE_GET, 0x8002, -1} /* no AF-C without temporary PC */,
        {RSDK_API_FOCUS_MODE_GET, 1, 1},
        {RSDK_API_DATE_TIME_DISP_FORMAT_GET, 4, 3},
        {RSDK_API_DATE_TIME_DISP_FORMAT_GET, 4, 3} /* the row is found again */,
        {RSDK_API_AF_MODE_GET, 0x8003, 2},
        {0x9999, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.api) + "/" + std::to_string(c.code));
        EXPECT_EQ(camera.GetValueKeyIndex(c.api, c.code), c.index);
    }
    // The search keeps its "Set CurrentDate" row to itself: the shared table, which description readers on other
    // threads read, gives the same rows whatever was searched first.
    EXPECT_EQ(KeyTableRowCount(DateTimeDispFormatKeyTable), 3);
    EXPECT_STREQ(FindKeyByCode(DateTimeDispFormatKeyTable, 4), "");

    // With the temporary PC bit, 0x8002 gets a row at index 1, the place that code 1 held without
    // it.
    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({kTempPCBit}));
    EXPECT_EQ(camera.GetValueKeyIndex(RSDK_API_FOCUS_MODE_GET, 0x8002), 1);
    EXPECT_EQ(camera.GetValueKeyIndex(RSDK_API_NUMBER_FOCUS_POINT_GET, 4), -1)
        << "a profile without focus points has an empty table";

    // The first argument switches the setting and the second selects kind 1. Switching off wins
    // even when kind 1 is passed along.
    camera.SetForceEqualZoom(true, false);
    EXPECT_TRUE(camera.IsForceEqualZoom());
    EXPECT_FALSE(camera.IsForceEqualZoomKind1());
    camera.SetForceEqualZoom(true, true);
    EXPECT_TRUE(camera.IsForceEqualZoomKind1());
    camera.SetForceEqualZoom(false, true);
    EXPECT_FALSE(camera.IsForceEqualZoom());
}

// The request passes selector 3, yet the answer is 20, from the row with selector 1, under both
// firmware versions. Only the AF mode table depends on the version: 0x8003 has no row at 3.10 and
// sits at index 2 at 4.00.
TEST_F(SessionFixture, OnTheFirstModelTheFirstSelectorAndTheAFModeTableFollowTheModelAndFirmware)
{
    for (const char* version : {"3.10", "4.00"}) {
        SCOPED_TRACE(version);
        camsim::Options options;
        options.model = "Q-M1";
        options.deviceVersion = version;
        UsbCamera(options, std::nullopt);
        CKVCamera& camera = OpenConnected();
        CKVCameraTestAccess::replaceProfile(camera, GeometryProfile({}));
        FillBlock(camera, false);
        EXPECT_EQ(Request(camera, "AFAreaPoint", {3, 1, 2, 0, 0}).values.at("AFAREA_POINT_X"), 20)
            << "looked up with selector 1";
        EXPECT_EQ(camera.GetValueKeyIndex(RSDK_API_AF_MODE_GET, 0x8003), std::strcmp(version, "3.10") == 0 ? -1 : 2);
        // Each pass opens its own simulated camera with another firmware version, so the current
        // one is closed before the next is created.
        CloseCamera();
    }
}
