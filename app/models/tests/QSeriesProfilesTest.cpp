// The Q Series profiles and the fallback profile: each class's bits, fields and table, and the lookups the
// session makes of them.
#include <gtest/gtest.h>

#include "ProfileTestSupport.h"
#include "models/QSeriesProfiles.h"
#include "sdk/RSDKApiCodes.h"

namespace {

// Compares freshly constructed profiles with tables of expected values, then queries them through
// the helpers Param, ColumnOf and RowCount. This table serves two tests: the first checks the
// state a constructor leaves, and the last reuses the rows to show which classes keep their bits
// when ApplyDefaultFeatures runs. A row holds a function that makes the profile, not a profile, so
// each check starts from a new object and changes made by one test cannot reach another. The bit
// lists are normalised by BitList, so "3 to 11" and the separate numbers mean the same.
const ResultingState kResultingStates[] = {
    // class, bits, auto WB, aspect, performance, battery, common, monochrome, AF index, model, keys
    {"Common", Make<CKVCameraDependentCommon>, "0, 1, 8, 18, 21, 25, 68", 2, 1, 1, 1, true, false, 1, "", 3},
    {"QM1", Make<CKVCameraDependentQM1>, "", 1, 1, 1, 1, false, false, 1, "Q-M1", 20},
    {"QM1v52", Make<CKVCameraDependentQM1v52>, "1", 1, 1, 1, 1, false, false, 1, "Q-M1", 20},
    {"QM2", Make<CKVCameraDependentQM2>, "1, 12, 22", 1, 1, 1, 1, false, false, 0, "Q-M2", 24},
    {"QM2v2", Make<CKVCameraDependentQM2v2>, "0, 1, 22", 1, 1, 1, 1, false, false, 0, "Q-M2", 24},
    {"QM2v4", Make<CKVCameraDependentQM2v4>, "0, 1, 3, 22", 1, 1, 1, 1, false, false, 0, "Q-M2", 24},
    {"QM2v5", Make<CKVCameraDependentQM2v5>, "0, 1, 3, 4, 5, 7, 22", 1, 1, 1, 1, false, false, 0, "Q-M2", 27},
    {"QAr2", Make<CKVCameraDependentQAr2>, "1, 22", 1, 1, 1, 1, false, false, 0, "Q-Ar2", 24},
    {"QAr2v5", Make<CKVCameraDependentQAr2v5>, "1, 3, 22", 1, 1, 1, 1, false, false, 0, "Q-Ar2", 24},
    {"QAr2v6", Make<CKVCameraDependentQAr2v6>, "1, 3, 4, 5, 22", 1, 1, 1, 1, false, false, 0, "Q-Ar2", 26},
    {"QV1", Make<CKVCameraDependentQV1>, "0, 1, 3, 4, 22", 1, 1, 1, 1, false, false, 0, "Q-V1", 25},
    {"QV1v2", Make<CKVCameraDependentQV1v2>, "0, 1, 3, 4, 5, 7, 22", 1, 1, 1, 1, false, false, 0, "Q-V1", 27},
    {"QM3", Make<CKVCameraDependentQM3>, "0, 1, 3 to 11, 22", 1, 1, 1, 1, false, false, 0, "Q-M3", 29},
    {"QM3v4", Make<CKVCameraDependentQM3v4>, "0, 1, 3 to 11, 15, 22, 25", 1, 1, 1, 1, false, false, 0, "Q-M3", 30},
    {"QAr3", Make<CKVCameraDependentQAr3>, "0, 1, 3, 4, 5, 7 to 11, 14 to 20, 22", 1, 1, 1, 1, false, false, 0, "Q-Ar3",
     32},
    {"QM4", Make<CKVCameraDependentQM4>, "0, 1, 3, 4, 5, 7 to 11, 14 to 25", 2, 1, 1, 1, false, false, 0, "Q-M4", 33},
    {"QN10", Make<CKVCameraDependentQN10>, "0, 1, 3, 4, 5, 7 to 11, 14 to 25, 29", 2, 1, 1, 1, false, false, 0, "Q-N10",
     34},
    {"QV2R", Make<CKVCameraDependentQV2R>, "0, 7 to 11, 18, 20, 21, 24, 25, 27, 28, 66, 68", 2, 1, 1, 2, false, false,
     0, "Q-V2R", 34},
    {"QV2", Make<CKVCameraDependentQV2>, "0, 7 to 11, 18, 20, 21, 24, 25, 27, 28, 66, 68", 2, 1, 1, 2, false, false, 0,
     "Q-V2", 34},
};

// The key count ties in with the row counts of the next test. CKVCameraDependentQM2 lists 24 keys
// there and has 24 here; CKVCameraDependentQM2v5 has 27, which is 24 plus Shadowing,
// SportsFinderMode and WideDynamicRange. Adding a key to a constructor therefore means raising the
// count here, also for classes that inherit it.
TEST(QSeriesProfiles, EachClassHasItsBitsFieldsAndNumberOfKeys)
{
    // A fatal check inside the helpers only leaves the helper it stands in, so the loop still goes
    // on to the remaining classes.
    for (const ResultingState& state : kResultingStates)
        ExpectResultingState(state);
}

TEST(QSeriesProfiles, EachKeyAClassWritesHasItsRowsOrValues)
{
    // A count of -1 states that the key must be absent, as for BlackImageTone in
    // CKVCameraDependentQAr3, because RowCount returns -1 when the read fails. Keys that a row
    // leaves out are not examined here; an unexpected extra one shows up in the key count of
    // kResultingStates.
    const WrittenKeys cases[] = {
        {"Common", Make<CKVCameraDependentCommon>, {{"BlackBeltSize", 3}, {"ViveAngleRatio", 1}, {"Zoom", 6}}},
        {"QM1",
         Make<CKVCameraDependentQM1>,
         {{"AFAreaPoint", 15},
          {"BatteryDisplayType", 1},
          {"BlackBeltSize", 9},
          {"CapNumberFocusPoint", 1},
          {"Color", 5},
          {"ColorSpace", 2},
          {"LookMode", 11},
          {"FocusSizeSingle", 5},
          {"FocusSizeZone", 3},
          {"HighLightTone", 5},
          {"ISMode", 3},
          {"ImageQuality", 5},
          {"ImageSize", 9},
          {"NoiseReducation", 5},
          {"PhaseDiffrenceSize", 2},
          {"ShadowTone", 5},
          {"Sharpness", 5},
          {"ValidateAFArea", 3},
          {"ViveAngleRatio", 1},
          {"Zoom", 6}}},
        {"QM2",
         Make<CKVCameraDependentQM2>,
         {{"AFAreaPoint", 21},
          {"BatteryDisplayType", 1},
          {"BlackBeltSize", 27},
          {"CapNumberFocusPoint", 2},
          {"Color", 9},
          {"ColorSpace", 2},
          {"LookMode", 15},
          {"FocusSizeSingle", 5},
          {"FocusSizeZone", 3},
          {"GrainEffect", 3},
          {"HighLightTone", 7},
          {"ISMode", 3},
          {"ImageQuality", 5},
          {"ImageSize", 9},
          {"LongExposureNR", 2},
          {"NoiseReducation", 9},
          {"PhaseDiffrenceSize", 4},
          {"RAWCompression", 2},
          {"ShadowTone", 7},
          {"Sharpness", 9},
          {"ValidateAFArea", 6},
          {"ViveAngleRatio", 1},
          {"Zoom", 6},
          {"ZoomAFAreaRange", 45}}},
        {"QM2v2", Make<CKVCameraDependentQM2v2>, {{"AFAreaPoint", 24}, {"FocusSizeSingle", 6}, {"ViveAngleRatio", 1}}},
        {"QM2v5", Make<CKVCameraDependentQM2v5>, {{"Shadowing", 3}, {"SportsFinderMode", 2}, {"WideDynamicRange", 4}}},
        {"QAr2v6", Make<CKVCameraDependentQAr2v6>, {{"Shadowing", 3}, {"WideDynamicRange", 4}}},
        {"QV1", Make<CKVCameraDependentQV1>, {{"LookMode", 16}, {"WideDynamicRange", 4}}},
        {"QV1v2", Make<CKVCameraDependentQV1v2>, {{"Shadowing", 3}, {"SportsFinderMode", 2}}},
        {"QM3",
         Make<CKVCameraDependentQM3>,
         {{"AFAreaPoint", 24},
          {"BlackImageTone", 19},
          {"CapNumberFocusPoint", 2},
          {"FocusAreaSizeLimit", 4},
          {"PhaseDiffrenceSize", 4},
          {"Shadowing", 3},
          {"SportsFinderMode", 2},
          {"ValidateAFArea", 6}}},
        {"QM3v4", Make<CKVCameraDependentQM3v4>, {{"FocusLimiterMode", 4}}},
        {"QAr3",
         Make<CKVCameraDependentQAr3>,
         {{"AFAreaPoint", 21},
          {"BlueEffect", 3},
          {"ClarityMode", 11},
          {"CustomWBSize", 6},
          {"LookMode", 17},
          {"FocusAreaSizeLimit", 4},
          {"FocusLimiterMode", 4},
          {"FocusSizeSingle", 6},
          {"GrainEffect", 6},
          {"ZoomAFAreaRange", 45},
          {"BlackImageTone", -1}}},
        {"QM4",
         Make<CKVCameraDependentQM4>,
         {{"AFAreaPoint", 21},
          {"LookMode", 18},
          {"HighLightTone", 13},
          {"PerformanceSettings", 5},
          {"RAWCompression", 3},
          {"ShadowTone", 13}}},
        {"QN10",
         Make<CKVCameraDependentQN10>,
         {{"LookMode", 19}, {"ISMode", 5}, {"Mode", 9}, {"PerformanceSettings", 4}}},
        {"QV2R", Make<CKVCameraDependentQV2R>, {{"BlackBeltSize", 27}, {"Zoom", 5}, {"ZoomAFAreaRange", 72}}},
        {"QV2",
         Make<CKVCameraDependentQV2>,
         {{"AFAreaPoint", 35}, {"BlackBeltSize", 45}, {"ValidateAFArea", 10}, {"ZoomAFAreaRange", 240}, {"Zoom", 5}}},
    };
    for (const WrittenKeys& c : cases)
        ExpectWrittenKeys(c);
}

TEST(QSeriesProfiles, ClassesThatWriteNoKeyKeepTheirParentsTable)
{
    // The comparisons below cover whole tables: keys, row order and each value in a row. The
    // classes compared with this one still differ in other state: CKVCameraDependentQM2v4 adds bit
    // 3, and CKVCameraDependentQAr2 lacks bit 0 and reports another model name.
    const CKVCameraDependentQM2v2 qm2v2;
    // The temporary profile lives until the end of the full expression, so the table it hands out
    // by reference stays valid during the comparison.
    EXPECT_EQ(CKVCameraDependentQM2v4().GetCapabilityTable(), qm2v2.GetCapabilityTable());
    EXPECT_EQ(CKVCameraDependentQAr2().GetCapabilityTable(), qm2v2.GetCapabilityTable());
    EXPECT_EQ(CKVCameraDependentQAr2v5().GetCapabilityTable(), qm2v2.GetCapabilityTable());

    const CKVCameraDependentQM1 qm1;
    const CKVCameraDependentQM1v52 qm1v52;
    EXPECT_EQ(qm1v52.GetCapabilityTable(), qm1.GetCapabilityTable());
    // XOR leaves just the bits in which the two words differ. CKVCameraDependentQM1 has no bits
    // set and the later class has bit 1, so the result is 0 ^ 2 = 2.
    EXPECT_EQ(qm1v52.GetCapabilityWord(0) ^ qm1.GetCapabilityWord(0), 0x2u) << "only bit 1 differs";

    EXPECT_EQ(CKVCameraDependentQV2().GetCapabilityTable().at("Zoom"),
              CKVCameraDependentQV2R().GetCapabilityTable().at("Zoom"));
}

TEST(QSeriesProfiles, FirstGenerationLookups)
{
    const CKVCameraDependentQM1 qm1;
    EXPECT_EQ(ColumnOf(qm1, "CapNumberFocusPoint"), std::vector<long>{1});
    // The order of the values is part of the expectation: 11 stands between 3 and 4, and a sorted
    // list would fail.
    EXPECT_EQ(ColumnOf(qm1, "LookMode"), (std::vector<long>{1, 2, 3, 11, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ColumnOf(qm1, "NoiseReducation"), (std::vector<long>{0, 4096, 8192, 12288, 16384}));

    // One live-view size, selector 0, 640x480.
    EXPECT_EQ(ColumnOf(qm1, "BlackBeltSize", "_PARAM1"), std::vector<long>(9, 0));
    // Round brackets make nine copies of 640, one for each row; braces would make the two-element
    // list 9, 640.
    EXPECT_EQ(ColumnOf(qm1, "BlackBeltSize", "LIVEVIEW_SIZE_H"), std::vector<long>(9, 640));
    EXPECT_EQ(Param(qm1, "BlackBeltSize", "BLACKBELT_LEFT", 9, 0), 106);
    // The selectors after the name are matched in order against _VAL, _PARAM1 and so on. The rows
    // all carry 0 in _PARAM1, so 1 matches none and the lookup fails.
    EXPECT_EQ(Param(qm1, "BlackBeltSize", "BLACKBELT_TOP", 9, 1), std::nullopt);

    // Zone rows by zone size 1 to 3; the minima are the negated maxima.
    EXPECT_EQ(Param(qm1, "AFAreaPoint", "AFAREA_POINT_X", 1, 32770, 3, 2, 2), 11);
    // Param returns an optional because negative numbers are valid results here; a special value
    // such as -1 could not be told apart from real data.
    EXPECT_EQ(Param(qm1, "AFAreaPoint", "AFAREA_RANGE_MIN_X", 1, 32770, 3, 2, 1), -4);
    EXPECT_EQ(Param(qm1, "AFAreaPoint", "AFAREA_RANGE_MIN_Y", 1, 32771, 16, 9, 1), -3);
    // The last selector is not interchangeable between classes: 2 finds 11 in
    // CKVCameraDependentQM1 but no row here, where 18 is one of the values that do match.
    EXPECT_EQ(Param(CKVCameraDependentQM2v2(), "AFAreaPoint", "AFAREA_POINT_X", 1, 32770, 3, 2, 2), std::nullopt);
    EXPECT_EQ(Param(CKVCameraDependentQM2v2(), "AFAreaPoint", "AFAREA_POINT_X", 1, 32770, 3, 2, 18), 13);

    EXPECT_EQ(Param(qm1, "Zoom", "THROUGH_ZOOM", 400), 1);
    // The same zoom code gives a different through-image zoom than in CKVCameraDependentQM1, so a
    // result from one profile must not be reused for another.
    EXPECT_EQ(Param(CKVCameraDependentQM2(), "Zoom", "THROUGH_ZOOM", 400), 2);
    // The factor is scaled so that 100000000 means 1.0. Zoom 1000 is therefore 1.66666666 times
    // its base row of 600, which gives 999.999996 and passes the half-unit tolerance of
    // ExpectZoomFactorsConsistent.
    EXPECT_EQ(Param(CKVCameraDependentQM2(), "Zoom", "APP_ZOOM", 1000), 166666666);
    EXPECT_EQ(Param(CKVCameraDependentQM2(), "ZoomAFAreaRange", "AFAREA_RANGE_X", 6, 600), 16);
    EXPECT_EQ(Param(CKVCameraDependentQM2(), "ValidateAFArea", "VALIDATE_AFAREA_H", 1, 1, 2), 6851760);
}

TEST(QSeriesProfiles, LaterGenerationKeysAndLookups)
{
    EXPECT_EQ(RowCount(CKVCameraDependentQM3(), "BlackImageTone"), 19);
    long count = 5;
    // Called directly because RowCount turns any failure into -1; this pins the return code itself
    // for a key the profile lacks.
    EXPECT_EQ(CKVCameraDependentQAr3().GetCapValues("BlackImageTone", nullptr, &count, nullptr), -1);
    EXPECT_EQ(Param(CKVCameraDependentQM3(), "FocusAreaSizeLimit", "FOCUS_AREA_SIZE_LIMIT_MIN_Y", 4, 32769), -8);
    EXPECT_EQ(ColumnOf(CKVCameraDependentQAr3(), "GrainEffect"), (std::vector<long>{5, 4, 7, 3, 2, 1}));
    EXPECT_EQ(ColumnOf(CKVCameraDependentQN10(), "Mode"), (std::vector<long>{1, 2, 3, 4, 5, 257, 129, 177, 240}));
    EXPECT_EQ(ColumnOf(CKVCameraDependentQN10(), "LookMode").front(), 32768);

    const CKVCameraDependentQV2R qv2r;
    const CKVCameraDependentQV2 qv2;
    // The casts give both pointers the base type; a braced list of two different pointer types
    // would not compile in a range for.
    for (const CKVCameraDependent* profile :
         {static_cast<const CKVCameraDependent*>(&qv2r), static_cast<const CKVCameraDependent*>(&qv2)}) {
        EXPECT_EQ(Param(*profile, "Zoom", "THROUGH_ZOOM", 1200), 17);
        EXPECT_EQ(Param(*profile, "Zoom", "THROUGH_ZOOM", 160), std::nullopt);
    }
}

// A lookup compares only the selectors it is given and answers from the first row that fits.
// Leaving out the later ones therefore makes the stored row order decide the result, and
// reordering the grids would change what short lookups return.
TEST(QSeriesProfiles, ZoomAreaRangesAnswerFromTheFirstGridWithTheImageSizeAndZoom)
{
    const CKVCameraDependentQV2R qv2r;
    EXPECT_EQ(Param(qv2r, "ZoomAFAreaRange", "AFAREA_RANGE_X", 7, 400, 4), 20);
    // Without the grid selector, both the grid 3 and the grid 4 rows for size 7 and zoom 400 fit.
    // The earlier one wins and gives 10, not 20.
    EXPECT_EQ(Param(qv2r, "ZoomAFAreaRange", "AFAREA_RANGE_X", 7, 400), 10) << "grid 3 comes first";
    EXPECT_EQ(Param(qv2r, "ZoomAFAreaRange", "AFAREA_RANGE_X", 7, 400, 4, 100), std::nullopt)
        << "its rows have no _PARAM3";

    const CKVCameraDependentQV2 qv2;
    EXPECT_EQ(Param(qv2, "ZoomAFAreaRange", "AFAREA_RANGE_X", 7, 400, 4, 140), std::nullopt)
        << "the 140 grids have no line for image size 7";
    EXPECT_EQ(Param(qv2, "ZoomAFAreaRange", "AFAREA_RANGE_X", 4, 400, 4, 140), 24);
    // The fourth selector is left out, so the 100 grid answers with 20 because it is stored ahead
    // of the 140 and 200 grids.
    EXPECT_EQ(Param(qv2, "ZoomAFAreaRange", "AFAREA_RANGE_X", 7, 400, 4), 20);
    EXPECT_EQ(Param(qv2, "ZoomAFAreaRange", "AFAREA_RANGE_Y", 1, 250, 3), 6);
    EXPECT_EQ(Param(qv2, "ZoomAFAreaRange", "AFAREA_RANGE_X", 12, 800, 4, 200), 20);

    // Stored grid by grid (3/100, 4/100, 3/140, 4/140, 3/200, 4/200), line by line, zoom upwards.
    const auto& rows = qv2.GetCapabilityTable().at("ZoomAFAreaRange");
    // Fatal, because the checks below index up to row 239 and operator[] does no range check.
    ASSERT_EQ(rows.size(), 240u);
    auto key = [](const CapabilityRow& row) {
        return std::vector<std::int64_t>{row.at("_VAL"), row.at("_PARAM1"), row.at("_PARAM2"), row.at("_PARAM3")};
    };
    // The positions follow from the layout. Four zooms make a line, so row 3 ends the first line
    // and row 4 starts the next; 15 such lines make the 60 rows of a 100 grid, so grid 4 starts at
    // row 60 and the 140 grids at row 120. The other four grids share the remaining 120 rows.
    EXPECT_EQ(key(rows[0]), (std::vector<std::int64_t>{7, 250, 3, 100}));
    EXPECT_EQ(key(rows[3]), (std::vector<std::int64_t>{7, 1200, 3, 100}));
    EXPECT_EQ(key(rows[4]), (std::vector<std::int64_t>{4, 250, 3, 100}));
    EXPECT_EQ(key(rows[60]), (std::vector<std::int64_t>{7, 250, 4, 100}));
    EXPECT_EQ(key(rows[120]), (std::vector<std::int64_t>{4, 250, 3, 140}));
    EXPECT_EQ(key(rows[239]), (std::vector<std::int64_t>{12, 1200, 4, 200}));
}

// Bits 1, 3 and 22 are among those missing after construction and added by ApplyDefaultFeatures.
// The closing loop covers the other classes: rfind with position 0 matches only at the start of
// the name, so it skips both "QV2" and "QV2R".
TEST(QSeriesProfiles, CameraFeaturesOfTheModelsThatReadTheAPICodeList)
{
    CKVCameraDependentQV2R qv2r;
    EXPECT_FALSE(qv2r.HasCapability(1));
    EXPECT_FALSE(qv2r.HasCapability(3));
    EXPECT_FALSE(qv2r.HasCapability(22));
    qv2r.ApplyDefaultFeatures();
    const std::string defaults = BitList("0, 1, 3, 4, 5, 7 to 11, 14 to 25, 27 to 30, 64, 65, 66, 68");
    EXPECT_EQ(BitsOf(qv2r), defaults);
    // A second call must leave the same bits, so applying the defaults repeatedly does no harm.
    qv2r.ApplyDefaultFeatures();
    EXPECT_EQ(BitsOf(qv2r), defaults);

    // Both classes start from the same bits, but the defaults give this one 67 and 70 in addition.
    CKVCameraDependentQV2 qv2;
    qv2.ApplyDefaultFeatures();
    EXPECT_EQ(BitsOf(qv2), BitList("0, 1, 3, 4, 5, 7 to 11, 14 to 25, 27 to 30, 64 to 68, 70"));

    CKVCameraDependentQV2R listed;
    // Needs a new profile, since one that already had the defaults applied would hide what the
    // list adds. The two codes add bits 1 and 64 to those set by the constructor, and the
    // constructor's own bits stay.
    listed.SetCapabilityFromAPICodes({RSDK_API_BACKUP_SETTINGS_SET, RSDK_API_LIVEVIEW_SEAMLESS});
    EXPECT_EQ(BitsOf(listed), BitList("0, 1, 7 to 11, 18, 20, 21, 24, 25, 27, 28, 64, 66, 68"));

    // Models with fixed features: ApplyDefaultFeatures changes nothing.
    for (const ResultingState& state : kResultingStates)
        if (std::string(state.className).rfind("QV2", 0) != 0)
            ExpectFixedFeatures(state);
}

}  // namespace
