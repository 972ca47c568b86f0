// The base profile: its initial state, the two table lookups and the API-code bits.
#include <gtest/gtest.h>

#include "ProfileTestSupport.h"
#include "models/CKVCameraDependent.h"
#include "sdk/RSDKApiCodes.h"

namespace {

// A profile holding a table made up for the lookups.
class TableProfile : public CKVCameraDependent {
public:
    // Fills the protected table directly, without a ProfileStep, so the lookups are tested apart
    // from the generated data.
    explicit TableProfile(ModelCapabilityTable table = {}) { m_capabilityTable = std::move(table); }
    // This and the next override exist because both functions are pure virtual in the base; the
    // tests do not depend on them.
    const char* GetModelName() const override { return "table"; }
    void ApplyDefaultFeatures() override {}
    // Replaces the whole word instead of adding bits. The index goes straight into the two-word
    // array, so it must be 0 or 1.
    void SetWord(int index, std::uint64_t value) { m_capabilityMask[index] = value; }
};

// Each list serves one kind of case: "Four" for capacity, "Partial" for a column that ends early,
// "Geometry" for selector matching, and "Empty" for a property that exists without rows, which the
// lookups treat differently from a missing one.
ModelCapabilityTable LookupTable()
{
    return {
        {"Four", {{{"_VAL", 10}}, {{"_VAL", 20}}, {{"_VAL", 30}}, {{"_VAL", 40}}}},
        // "EXTRA" only in the first two rows.
        {"Partial", {{{"_VAL", 1}, {"EXTRA", 11}}, {{"_VAL", 2}, {"EXTRA", 12}}, {{"_VAL", 3}}, {{"_VAL", 4}}}},
        {"Geometry",
         {{{"_VAL", 7}, {"_PARAM1", 400}, {"_PARAM2", 4}, {"RANGE", 20}},
          {{"_VAL", 7}, {"_PARAM1", 400}, {"_PARAM2", 3}, {"RANGE", 10}},
          {{"_VAL", 8}, {"_PARAM1", 250}, {"RANGE", 16}},
          // The same selectors as the row before, which lacks "LATE": the first row answers alone.
          {{"_VAL", 8}, {"_PARAM1", 250}, {"RANGE", 99}, {"LATE", 5}}}},
        {"Empty", {}},
    };
}

// This is the state the first ProfileStep of any profile starts from, so a changed default here
// would shift the models whose steps do not write that field.
TEST(CapabilityTable, FreshBaseProfileHasNoBitsAndDefaultFields)
{
    TableProfile profile;
    EXPECT_EQ(BitsOf(profile), "");
    EXPECT_EQ(profile.GetCapabilityWord(0), 0u);
    EXPECT_EQ(profile.GetCapabilityWord(1), 0u);
    EXPECT_EQ(profile.GetAutoWBType(), 1);
    EXPECT_EQ(profile.GetAspectParam(), 1);
    EXPECT_EQ(profile.GetPerformanceSettingsType(), 1);
    EXPECT_EQ(profile.GetBatteryReportType(), 1);
    EXPECT_FALSE(profile.IsCommonModel());
    EXPECT_FALSE(profile.IsMonochromeToneExclusive());
    EXPECT_EQ(profile.GetDefaultAFModeIndex(), 1);
    EXPECT_TRUE(profile.GetCapabilityTable().empty());
}

// Bits 63 and 64 are neighbours in number but lie in different words, so this catches a wrong
// split between word index and shift.
TEST(CapabilityTable, BitNumbersSpanBothWordsAndNothingOutside)
{
    TableProfile profile;
    profile.SetWord(0, std::uint64_t{1} << 63);
    // The shift binds tighter than the |, so this sets bits 0 and 63 of word 1, which are
    // capability bits 64 and 127.
    profile.SetWord(1, 1 | std::uint64_t{1} << 63);
    EXPECT_EQ(BitsOf(profile), "63-64 127");
    EXPECT_FALSE(profile.HasCapability(-1));
    EXPECT_FALSE(profile.HasCapability(128));
}

TEST(CapabilityTable, CountOfAMissingPropertyFailsAndLeavesTheCount)
{
    TableProfile profile(LookupTable());
    // An arbitrary value that shows whether the failed call wrote to the count.
    long count = 77;
    EXPECT_EQ(profile.GetCapValues("Missing", nullptr, &count, nullptr), -1);
    EXPECT_EQ(count, 77);
    long values[4] = {};
    // The count still says 77, more than the array holds, but the missing property is detected
    // before the capacity is looked at or a value is written.
    EXPECT_EQ(profile.GetCapValues("Missing", nullptr, &count, values), -1);
    // A property with no rows is a success with count 0, which lets a caller tell it from a
    // missing one.
    EXPECT_EQ(profile.GetCapValues("Empty", nullptr, &count, nullptr), 0);
    EXPECT_EQ(count, 0);
}

TEST(CapabilityTable, ValuesNeedRoomForEveryRowAndKeepTheCapacity)
{
    TableProfile profile(LookupTable());
    long count = 0;
    ASSERT_EQ(profile.GetCapValues("Four", nullptr, &count, nullptr), 0);
    EXPECT_EQ(count, 4);

    // No row holds -5, so any element that still has it was not written. The array is larger than
    // the list to reveal writes past the fourth value.
    long values[10] = {-5, -5, -5, -5, -5, -5, -5, -5, -5, -5};
    // One less than the 4 rows. The capacity is compared before the copy loop, so not even the
    // three values that would fit are stored.
    count = 3;
    EXPECT_EQ(profile.GetCapValues("Four", nullptr, &count, values), -1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values[0], -5) << "nothing is written when the capacity is too small";

    count = 10;
    EXPECT_EQ(profile.GetCapValues("Four", nullptr, &count, values), 0);
    EXPECT_EQ(count, 10) << "the count keeps the capacity, not the number written";
    EXPECT_EQ(std::vector<long>(values, values + 5), (std::vector<long>{10, 20, 30, 40, -5}));

    // A capacity equal to the number of rows is enough, and naming "_VAL" reads the same column as
    // passing null.
    count = 4;
    EXPECT_EQ(profile.GetCapValues("Four", "_VAL", &count, values), 0);
    EXPECT_EQ(values[3], 40);
}

// The copy loop looks for the column row by row, so a failure at the third row comes after 11 and
// 12 were stored. A caller must not take -1 to mean that its buffer is unchanged.
TEST(CapabilityTable, ColumnMissingInALaterRowFailsAfterTheRowsBeforeIt)
{
    TableProfile profile(LookupTable());
    long values[4] = {-5, -5, -5, -5};
    long count = 4;
    EXPECT_EQ(profile.GetCapValues("Partial", "EXTRA", &count, values), -1);
    EXPECT_EQ(std::vector<long>(values, values + 4), (std::vector<long>{11, 12, -5, -5}));
    // Here the first row already lacks the column, so the call fails before it stores anything.
    EXPECT_EQ(profile.GetCapValues("Partial", "NONE", &count, values), -1);
}

// Rows are tried in stored order. With selectors 7, 400, 3 the first row fails on "_PARAM2", which
// is 4, and the second answers with 10; with just 7, 400 the first row matches and gives 20.
TEST(CapabilityTable, ParamLookupsTakeTheFirstRowWhoseSelectorsMatch)
{
    TableProfile profile(LookupTable());
    struct Case {
        const char* name;
        long selectorCount;
        // These must be long: GetCapParam reads its variable arguments as long, and passing
        // another type such as int would be undefined behaviour.
        long s0, s1, s2;
        long result;
        long value;
    };
    const Case cases[] = {
        {"RANGE", 0, 0, 0, 0, 0, 20},  // no selectors: the first row
        {"RANGE", 1, 7, 0, 0, 0, 20},  // "_VAL" alone, although the rows carry more selectors
        {"RANGE", 2, 7, 400, 0, 0, 20},
        {"RANGE", 3, 7, 400, 3, 0, 10},
        {"RANGE", 3, 8, 250, 3, -1, 0},  // the row has no "_PARAM2": a mismatch
        {"RANGE", 2, 8, 250, 0, 0, 16},
        {"LATE", 2, 8, 250, 0, -1, 0},  // the first matching row lacks it; the later one is not looked at
        {"RANGE", 1, 9, 0, 0, -1, 0},
        {"NONE", 1, 7, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.selectorCount << ": " << c.s0 << " " << c.s1 << " "
                                        << c.s2);
        // Differs from every expected value, so the check below also proves that a failed lookup
        // leaves the output alone.
        long out = -12345;
        // All three selectors are passed each time, but the lookup reads just the first
        // selectorCount of them, so the zeros filling the shorter cases are ignored.
        EXPECT_EQ(profile.GetCapParam("Geometry", c.name, &out, c.selectorCount, c.s0, c.s1, c.s2), c.result);
        EXPECT_EQ(out, c.result == 0 ? c.value : -12345);
    }
    long out = 0;
    EXPECT_EQ(profile.GetCapParam("Missing", "RANGE", &out, 0L), -1);
    // Without selectors any row would match, but this list has none, so the result is -1, where
    // GetCapValues succeeds with a count of 0.
    EXPECT_EQ(profile.GetCapParam("Empty", "RANGE", &out, 0L), -1);
}

TEST(CapabilityTable, APICodesSetTheirBitsOnly)
{
    TableProfile profile;
    profile.SetCapabilityFromAPICodes({});
    EXPECT_EQ(BitsOf(profile), "");
    // The repeated code sets its bit once more without effect, and 0x9999 is expected to match no
    // entry. Code 74 lands in word 1 at position 10.
    profile.SetCapabilityFromAPICodes({RSDK_API_FOCUS_AREA_CUSTOM_GET, RSDK_API_FOCUS_AREA_CUSTOM_GET, 0x9999});
    EXPECT_EQ(BitsOf(profile), "74");

    TableProfile every;
    // Bit 26 is set beforehand to show that the codes are ORed in and do not replace the word.
    every.SetWord(0, std::uint64_t{1} << 26);  // a bit no API code stands for stays set
    every.SetCapabilityFromAPICodes({RSDK_API_BACKUP_SETTINGS_SET,
                                     RSDK_API_FOLDERNAME_SUFFIX_SET,
                                     RSDK_API_WIDE_DYNAMIC_RANGE_SET,
                                     RSDK_API_SHADOWING_SET,
                                     RSDK_API_BLACK_IMAGE_TONE_SET,
                                     RSDK_API_SMOOTH_SKIN_EFFECT_SET,
                                     RSDK_API_CUSTOM_WB_MODE_SET,
                                     RSDK_API_FOCUS_LIMITER_POS_SET,
                                     RSDK_API_BLUE_EFFECT_SET,
                                     RSDK_API_COLOR_MONOCHROME_SET,
                                     RSDK_API_CLARITY_MODE_SET,
                                     RSDK_API_RAW_COMPRESSION_SET,
                                     RSDK_API_PERFORMANCE_SETTINGS_SET,
                                     RSDK_API_MODE_CAP,
                                     RSDK_API_DRIVE_MODE_SET,
                                     RSDK_API_RELEASE_EX,
                                     RSDK_API_LIVEVIEW_SEAMLESS,
                                     RSDK_API_SUBJECT_DETECTION_SETTING_SET,
                                     RSDK_API_LENS_ZOOM_SPEED_SET,
                                     RSDK_API_IMAGE_FORMAT_SET,
                                     RSDK_API_DIGITAL_TELECONVERTER_SET,
                                     RSDK_API_LIVEVIEW_START_LOCAL,
                                     RSDK_API_LIVEVIEW_FRAME_GET,
                                     RSDK_API_FOCUS_AREA_CUSTOM_GET});
    // The 24 codes give 24 different bits, and with bit 26 that makes 25. Adding an entry to the
    // code table calls for its code in the list above and its bit here.
    EXPECT_EQ(BitsOf(every), "1 3-6 13-17 19 22-23 26 29-31 64-65 67 69-71 73-74");
}

}  // namespace
