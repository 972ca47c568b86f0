// The VLM profiles: each class's bits, fields and table, and the lookups the session makes of them.
#include <gtest/gtest.h>

#include "ProfileTestSupport.h"
#include "models/VLMProfiles.h"
#include "sdk/RSDKApiCodes.h"

namespace {

// Checks the camera profiles by building each class and comparing it with expected values written
// out by hand. This table holds one end state per class: the first test compares all of it, and
// the last walks it again for the classes other than ZLT6, whose feature bits can grow after
// construction. The tests between them go deeper into the capability tables, from row counts per
// key, through equality of whole tables, to single values found by a row's leading columns. The
// tests share only constant data and build their own profiles, so their order does not matter.
// Entries are positional, and neighbouring numbers swapped by mistake still compile.
const ResultingState kResultingStates[] = {
    // class, bits, auto WB, aspect, performance, battery, common, monochrome, AF index, model, keys
    {"ZLT1", Make<CKVCameraDependentZLT1>, "0, 1, 5, 10, 11, 22", 1, 2, 1, 1, false, false, 1, "VLM 40A", 25},
    {"ZLT1v3", Make<CKVCameraDependentZLT1v3>, "0, 1, 2, 5, 10, 11, 22", 1, 2, 1, 1, false, false, 1, "VLM 40A", 29},
    {"ZLT1v31", Make<CKVCameraDependentZLT1v31>, "0, 1, 2, 3, 5, 10, 11, 22", 1, 2, 1, 1, false, false, 1, "VLM 40A",
     29},
    {"ZLT1v4", Make<CKVCameraDependentZLT1v4>, "0, 1, 2, 3, 5, 10, 11, 13, 21, 22", 1, 2, 1, 1, false, false, 1,
     "VLM 40A", 30},
    {"ZLT3", Make<CKVCameraDependentZLT3>, "0, 1, 2, 3, 5, 10, 11, 22", 1, 2, 1, 1, false, false, 1, "VLM 40B", 29},
    {"ZLT3v2", Make<CKVCameraDependentZLT3v2>, "0, 1, 2, 3, 5, 10, 11, 13, 21, 22", 1, 2, 1, 1, false, false, 1,
     "VLM 40B", 30},
    {"ZLT2", Make<CKVCameraDependentZLT2>, "0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 13, 14, 22", 1, 2, 1, 2, false, true, 1,
     "VLM 90", 33},
    {"ZLT2v2", Make<CKVCameraDependentZLT2v2>, "0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 13, 14, 16, 20, 21, 22", 1, 2, 1, 2,
     false, true, 1, "VLM 90", 34},
    {"ZLT4", Make<CKVCameraDependentZLT4>, "0 to 6, 8, 10, 11, 13 to 25, 29", 2, 2, 2, 2, false, true, 1, "VLM90A", 37},
    {"ZLT2v4", Make<CKVCameraDependentZLT2v4>, "0 to 6, 8, 10, 11, 13 to 17, 19 to 25", 1, 2, 2, 2, false, true, 1,
     "VLM90A", 37},
    {"ZLT5", Make<CKVCameraDependentZLT5>, "0 to 6, 8, 10, 11, 13 to 22, 24, 25, 29", 2, 2, 2, 1, false, false, 1,
     "VLM40A II", 37},
    {"ZLT6", Make<CKVCameraDependentZLT6>, "0, 2, 8, 10, 11, 18, 20, 21, 24, 25, 27, 28, 66, 68, 75", 2, 2, 2, 2, false,
     false, 1, "VLM90 II", 39},
};

// The key counts can be reconciled with the row lists in the next test. ZLT1 has 25 keys, and the
// four crop keys make 29 for ZLT1v3. The 34 of ZLT2v2 plus ClarityMode, FocusLimiterMode,
// PerformanceSettings and Mode, less BlackImageTone, give the 37 of ZLT4. The two custom zone keys
// then make 39 for ZLT6.
TEST(VLMProfiles, EachClassHasItsBitsFieldsAndNumberOfKeys)
{
    for (const ResultingState& state : kResultingStates)
        ExpectResultingState(state);
}

// The number beside a key is its count of rows or values, and -1 stands for a key the class does
// not have. ZLT1v31 and ZLT3 have no entry here because the next test compares their whole tables
// instead.
TEST(VLMProfiles, EachKeyAClassWritesHasItsRowsOrValues)
{
    // Several counts are products, which helps when a size or zoom is added. ZLT2 has 21 image
    // sizes and 9 zooms, and its 168 area ranges are 21 x 8, one zoom fewer than Zoom lists. ZLT5
    // has 14 x 7 = 98, and ZLT6 has 21 x 5 for each of two grids, 210. The belts come to three per
    // size: 17 x 3 = 51 for ZLT1 and 21 x 3 = 63 for ZLT2.
    const WrittenKeys cases[] = {
        {"ZLT1",
         Make<CKVCameraDependentZLT1>,
         {{"RAWCompression", 2},
          {"FocusSizeSingle", 6},
          {"FocusSizeZone", 3},
          {"BatteryDisplayType", 1},
          {"CapNumberFocusPoint", 2},
          {"BlackBeltSize", 51},
          {"ZoomAFAreaRange", 119},
          {"Zoom", 8},
          {"ImageSize", 14},
          {"ImageQuality", 7},
          {"LookMode", 15},
          {"GrainEffect", 3},
          {"Shadowing", 3},
          {"HighLightTone", 7},
          {"ShadowTone", 7},
          {"Color", 9},
          {"Sharpness", 9},
          {"NoiseReducation", 9},
          {"LongExposureNR", 2},
          {"ColorSpace", 2},
          {"ISMode", 3},
          {"PhaseDiffrenceSize", 4},
          {"AFAreaPoint", 49},
          {"ViveAngleRatio", 1},
          {"ValidateAFArea", 14}}},
        {"ZLT1v3",
         Make<CKVCameraDependentZLT1v3>,
         {{"ZoomAFAreaRangeCropOn", 7}, {"ZoomCropOn", 8}, {"ImageSizeCropOn", 1}, {"CropMode", 3}}},
        {"ZLT1v4", Make<CKVCameraDependentZLT1v4>, {{"SmoothSkinEffect", 3}, {"LookMode", 17}}},
        {"ZLT3v2", Make<CKVCameraDependentZLT3v2>, {{"SmoothSkinEffect", 3}, {"LookMode", 17}}},
        {"ZLT2",
         Make<CKVCameraDependentZLT2>,
         {{"CustomWBSize", 6},
          {"BatteryDisplayType", 1},
          {"SmoothSkinEffect", 3},
          {"LookMode", 16},
          {"WideDynamicRange", 4},
          {"BlackImageTone", 19},
          {"CropMode", 3},
          {"BlackBeltSize", 63},
          {"ZoomAFAreaRange", 168},
          {"Zoom", 9},
          {"ImageSize", 21},
          {"ZoomAFAreaRangeCropOn", 8},
          {"ZoomCropOn", 9},
          {"ImageSizeCropOn", 1},
          {"AFAreaPoint", 49},
          {"ValidateAFArea", 14}}},
        {"ZLT2v2",
         Make<CKVCameraDependentZLT2v2>,
         {{"GrainEffect", 6}, {"RAWCompression", 3}, {"BlueEffect", 3}, {"LookMode", 18}, {"BlackImageTone", 19}}},
        {"ZLT4",
         Make<CKVCameraDependentZLT4>,
         {{"ClarityMode", 11},
          {"FocusLimiterMode", 4},
          {"HighLightTone", 13},
          {"ShadowTone", 13},
          {"PerformanceSettings", 5},
          {"LookMode", 19},
          {"Mode", 14},
          {"ZoomAFAreaRange", 168},
          {"ZoomAFAreaRangeCropOn", 8},
          {"BlackImageTone", -1}}},
        {"ZLT2v4", Make<CKVCameraDependentZLT2v4>, {{"BlackImageTone", -1}}},
        {"ZLT5",
         Make<CKVCameraDependentZLT5>,
         {{"Zoom", 8},
          {"ZoomCropOn", 8},
          {"ZoomAFAreaRange", 98},
          {"ZoomAFAreaRangeCropOn", 7},
          {"ImageSize", 14},
          {"BlackBeltSize", 63},
          {"BlackImageTone", -1}}},
        {"ZLT6",
         Make<CKVCameraDependentZLT6>,
         {{"Zoom", 6},
          {"ZoomCropOn", 6},
          {"ZoomAFAreaRange", 210},
          {"ZoomAFAreaRangeCropOn", 10},
          {"FocusSizeZone", 6},
          {"FocusSizeZoneCustom", 4},
          {"AFAreaPointZoneCustom", 28},
          {"BlackImageTone", -1}}},
    };
    for (const WrittenKeys& c : cases)
        ExpectWrittenKeys(c);
}

// Whole tables are compared, so a row changed in only one class of a pair fails here even when its
// row count stays the same.
TEST(VLMProfiles, ClassesThatWriteNoKeyKeepTheirParentsState)
{
    const CKVCameraDependentZLT1v31 zlt1v31;
    const CKVCameraDependentZLT3 zlt3;
    EXPECT_EQ(zlt3.GetCapabilityTable(), zlt1v31.GetCapabilityTable());
    EXPECT_EQ(zlt3.GetCapabilityWord(0), zlt1v31.GetCapabilityWord(0));
    EXPECT_EQ(zlt3.GetCapabilityWord(1), zlt1v31.GetCapabilityWord(1));
    // The names are C strings, so the text has to be compared; EXPECT_NE would only compare the
    // pointers.
    EXPECT_STRNE(zlt3.GetModelName(), zlt1v31.GetModelName());
    EXPECT_EQ(zlt1v31.GetCapabilityTable(), CKVCameraDependentZLT1v3().GetCapabilityTable());
    // Only the tables match: ZLT2v4 lacks bits 18 and 29 of ZLT4 and has a different aspect value.
    EXPECT_EQ(CKVCameraDependentZLT2v4().GetCapabilityTable(), CKVCameraDependentZLT4().GetCapabilityTable());
    EXPECT_EQ(CKVCameraDependentZLT3v2().GetCapabilityTable(), CKVCameraDependentZLT1v4().GetCapabilityTable());

    // Written again unchanged.
    const CKVCameraDependentZLT2 zlt2;
    EXPECT_EQ(zlt2.GetCapabilityTable().at("CropMode"), zlt1v31.GetCapabilityTable().at("CropMode"));
    // Size 7 is the single crop size, which is why the crop range lookups further down pass 7 as
    // their image size.
    EXPECT_EQ(ColumnOf(zlt2, "ImageSizeCropOn"), std::vector<long>{7});
}

// The numbers after the column name are matched against the key's leading columns in order, and
// std::nullopt means that no row matched.
TEST(VLMProfiles, FirstFamilyLookups)
{
    const CKVCameraDependentZLT1 zlt1;
    for (const char* key : {"CropMode", "ZoomCropOn", "ZoomAFAreaRangeCropOn", "ImageSizeCropOn"})
        EXPECT_EQ(RowCount(zlt1, key), -1) << key;
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(ColumnOf(CKVCameraDependentZLT1v3(), "CropMode"), (std::vector<long>{0, 1, 32769}));

    // Zoom 100 has no area-range row, which accounts for the 7 zooms per size behind the count of
    // 119 (17 x 7).
    EXPECT_EQ(Param(zlt1, "ZoomAFAreaRange", "AFAREA_RANGE_X", 14, 100), std::nullopt);
    EXPECT_EQ(Param(zlt1, "ZoomAFAreaRange", "AFAREA_RANGE_X", 14, 160), 12);
    EXPECT_EQ(Param(zlt1, "ZoomAFAreaRange", "AFAREA_RANGE_Y", 9, 250), 12);
    EXPECT_EQ(Param(zlt1, "ZoomAFAreaRange", "AFAREA_RANGE_Y", 3, 250), 12);
    EXPECT_EQ(Param(zlt1, "ZoomAFAreaRange", "AFAREA_RANGE_X", 3, 250), 12);
    EXPECT_EQ(Param(zlt1, "ZoomAFAreaRange", "AFAREA_RANGE_X", 13, 1600), 20);

    // No M sizes offered, though the geometry has rows for 4, 5 and 6.
    EXPECT_EQ(ColumnOf(zlt1, "ImageSize"), (std::vector<long>{14, 7, 8, 9, 15, 16, 17, 10, 1, 2, 3, 11, 12, 13}));
    EXPECT_EQ(Param(zlt1, "BlackBeltSize", "BLACKBELT_TOP", 4, 1), 44);
    EXPECT_EQ(Param(zlt1, "BlackBeltSize", "BLACKBELT_LEFT", 6, 3), 40);
    EXPECT_EQ(Param(zlt1, "BlackBeltSize", "LIVEVIEW_SIZE_V", 15, 2), 480);
    EXPECT_EQ(Param(zlt1, "ZoomAFAreaRange", "AFAREA_RANGE_Y", 5, 400), 12);

    for (long grid : {3L, 4L})
        for (long mode : {32769L, 32770L}) {
            // The expected 0 is a stored value: an empty result does not equal 0, so a missing row
            // fails. Two grids by two modes cover all four rows of the key.
            EXPECT_EQ(Param(zlt1, "PhaseDiffrenceSize", "PHASE_DIFFRENCE_SIZE_V", grid, mode), 0);
            EXPECT_EQ(Param(zlt1, "PhaseDiffrenceSize", "PHASE_DIFFRENCE_SIZE_H", grid, mode), 0);
        }

    // Grid 4 has single-point rows only.
    EXPECT_EQ(Param(zlt1, "AFAreaPoint", "AFAREA_POINT_X", 4, 32769, 65, 24, 1), 25);
    EXPECT_EQ(Param(zlt1, "AFAreaPoint", "AFAREA_POINT_X", 4, 32770, 4, 3, 17), std::nullopt);
    EXPECT_EQ(Param(zlt1, "AFAreaPoint", "AFAREA_POINT_X", 4, 32771, 4, 3, 1), std::nullopt);
    EXPECT_EQ(Param(zlt1, "AFAreaPoint", "AFAREA_RANGE_MIN_Y", 3, 32770, 7, 6, 18), -3);
    // The pair 65, 24 leads here, whereas AFAreaPoint takes it after the grid and the mode.
    // Arguments must follow the column order of the key being searched.
    EXPECT_EQ(Param(zlt1, "ValidateAFArea", "VALIDATE_AFAREA_H", 65, 24, 4), 8531249);
    EXPECT_EQ(Param(zlt1, "Zoom", "APP_ZOOM", 1000), 125000000);

    const std::vector<long> first = ColumnOf(zlt1, "LookMode");
    EXPECT_EQ(std::count(first.begin(), first.end(), 16) + std::count(first.begin(), first.end(), 17), 0);
    // The order is checked as well as the content: 17 comes before 16, and 11 stands between 3 and
    // 4. These two additions turn the 15 modes of ZLT1 into 17.
    EXPECT_EQ(ColumnOf(CKVCameraDependentZLT1v4(), "LookMode"),
              (std::vector<long>{1, 2, 3, 11, 4, 5, 17, 16, 12, 13, 14, 15, 6, 7, 8, 9, 10}));
}

TEST(VLMProfiles, LaterFamilyLookups)
{
    const CKVCameraDependentZLT2 zlt2;
    EXPECT_EQ(Param(zlt2, "ZoomAFAreaRange", "AFAREA_RANGE_Y", 18, 2400), 16);
    EXPECT_EQ(Param(zlt2, "AFAreaPoint", "AFAREA_POINT_Y", 3, 32770, 3, 2, 19), 9)
        << "the 3:2 column differs from the first family's";
    // The same lookup on the first family gives 7 instead of 9, so the two point tables cannot be
    // merged.
    EXPECT_EQ(Param(CKVCameraDependentZLT1(), "AFAreaPoint", "AFAREA_POINT_Y", 3, 32770, 3, 2, 19), 7);
    EXPECT_EQ(Param(zlt2, "ValidateAFArea", "VALIDATE_AFAREA_H", 3, 2, 3), 9459459);
    EXPECT_EQ(Param(zlt2, "ZoomCropOn", "THROUGH_ZOOM", 1970), 12);

    EXPECT_EQ(ColumnOf(CKVCameraDependentZLT2v2(), "GrainEffect"), (std::vector<long>{5, 4, 7, 3, 2, 1}));
    const CKVCameraDependentZLT4 zlt4;
    EXPECT_EQ(ColumnOf(zlt4, "PerformanceSettings"), (std::vector<long>{6, 3, 4, 5, 1}));
    // The second seven values are the first seven plus 256, from 1 + 256 = 257 to 7 + 256 = 263.
    EXPECT_EQ(ColumnOf(zlt4, "Mode"), (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 257, 258, 259, 260, 261, 262, 263}));
    EXPECT_EQ(Param(zlt4, "ZoomAFAreaRange", "AFAREA_RANGE_X", 6, 250), 14);
    EXPECT_EQ(Param(zlt4, "ZoomAFAreaRangeCropOn", "AFAREA_RANGE_Y", 7, 200), 12);

    // The VLM40A II offers no M sizes and zooms up to 1700, but keeps the belts of every size.
    const CKVCameraDependentZLT5 zlt5;
    EXPECT_EQ(RowCount(zlt5, "ImageSize"), 14);
    EXPECT_EQ(ColumnOf(zlt5, "Zoom").back(), 1700);
    // The same zoom of 1000 gives 125000000 on ZLT1, so the Zoom rows cannot be shared between the
    // two classes.
    EXPECT_EQ(Param(zlt5, "Zoom", "APP_ZOOM", 1000), 120481928);
    EXPECT_EQ(Param(zlt5, "BlackBeltSize", "BLACKBELT_TOP", 19, 1), 196);
    // Unlike ZLT1, which keeps area ranges for sizes it does not offer, this class has them for
    // its 14 offered sizes only.
    EXPECT_EQ(Param(zlt5, "ZoomAFAreaRange", "AFAREA_RANGE_X", 4, 160), std::nullopt);
    EXPECT_EQ(Param(zlt5, "ZoomAFAreaRangeCropOn", "AFAREA_RANGE_X", 7, 1400), 24);
}

TEST(VLMProfiles, ZoomAreaRangesOfTheVLM90IIPutGrid3First)
{
    const CKVCameraDependentZLT6 zlt6;
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRange", "AFAREA_RANGE_X", 14, 400, 3), 10);
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRange", "AFAREA_RANGE_Y", 14, 400, 3), 8);
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRange", "AFAREA_RANGE_X", 14, 400, 4), 20);
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRange", "AFAREA_RANGE_Y", 14, 400, 4), 16);
    // Without a grid the first matching row answers, here 10 from grid 3. Were the grid 4 rows
    // placed first, the same call would give 20, so the row order is part of the contract.
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRange", "AFAREA_RANGE_X", 14, 400), 10);
    // Image size 10 carries zoom 600 instead of 400.
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRange", "AFAREA_RANGE_X", 10, 400), std::nullopt);
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRange", "AFAREA_RANGE_X", 10, 600, 4), 20);
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRange", "AFAREA_RANGE_X", 14, 600), std::nullopt);
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRangeCropOn", "AFAREA_RANGE_X", 7, 330), 12);
    EXPECT_EQ(Param(zlt6, "ZoomAFAreaRangeCropOn", "AFAREA_RANGE_X", 7, 330, 4), 24);

    EXPECT_EQ(Param(zlt6, "Zoom", "THROUGH_ZOOM", 160), std::nullopt);
    EXPECT_EQ(Param(zlt6, "ZoomCropOn", "THROUGH_ZOOM", 130), std::nullopt);
    EXPECT_EQ(Param(zlt6, "ZoomCropOn", "THROUGH_ZOOM", 490), std::nullopt);
    // Round brackets make six copies of the value; braces would make a vector of the two elements
    // 6 and 100000000.
    EXPECT_EQ(ColumnOf(zlt6, "Zoom", "APP_ZOOM"), std::vector<long>(6, 100000000));
    EXPECT_EQ(ColumnOf(zlt6, "ZoomCropOn", "APP_ZOOM"), std::vector<long>(6, 100000000));

    EXPECT_EQ(ColumnOf(zlt6, "FocusSizeZone"), (std::vector<long>{17, 19, 20, 30, 31, 32}));
    // A stored 0 again, which differs from the std::nullopt of a missing row.
    EXPECT_EQ(Param(zlt6, "FocusSizeZone", "FOCUSSIZE_SCALE_W", 31), 0);
    EXPECT_EQ(ColumnOf(zlt6, "FocusSizeZoneCustom", "FOCUSSIZE_SCALE"), (std::vector<long>{70, 210, 350, 490}));
    EXPECT_EQ(Param(zlt6, "AFAreaPointZoneCustom", "AFAREA_RANGE_MAX_X", 5, 65, 24), 4);
    EXPECT_EQ(Param(zlt6, "AFAreaPointZoneCustom", "AFAREA_RANGE_MIN_Y", 3, 4, 3), -3);
}

TEST(VLMProfiles, TheVLM90IIAddsItsDefaultFeaturesOnce)
{
    // Not const, since applying the features changes the profile's bits.
    CKVCameraDependentZLT6 zlt6;
    EXPECT_FALSE(zlt6.HasCapability(1));
    zlt6.ApplyDefaultFeatures();
    // Applying the defaults adds 1, 3 to 6, 13 to 17, 19, 22 and 29 to the constructed bits and
    // removes none. Bit 23 stays out.
    const std::string defaults = BitList("0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 13 to 22, 24, 25, 27, 28, 29, 66, 68, 75");
    EXPECT_EQ(BitsOf(zlt6), defaults);
    // A repeated call must leave the bits as they are, so bits have to be set and not toggled.
    zlt6.ApplyDefaultFeatures();
    EXPECT_EQ(BitsOf(zlt6), defaults);

    CKVCameraDependentZLT6 listed;
    // A fresh profile is used so that the defaults applied above cannot hide the result. The two
    // codes add bits 1 and 74 to the constructed ones, and default bits such as 3 stay absent.
    listed.SetCapabilityFromAPICodes({RSDK_API_FOCUS_AREA_CUSTOM_GET, RSDK_API_BACKUP_SETTINGS_SET});
    EXPECT_EQ(BitsOf(listed), BitList("0, 1, 2, 8, 10, 11, 18, 20, 21, 24, 25, 27, 28, 66, 68, 74, 75"));

    // A class added to the table is checked here too unless it is excluded by name. The
    // std::string makes the comparison one of text, not of pointers.
    for (const ResultingState& state : kResultingStates)
        if (std::string(state.className) != "ZLT6")
            ExpectFixedFeatures(state);
}

}  // namespace
