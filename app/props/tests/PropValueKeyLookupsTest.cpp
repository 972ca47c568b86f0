/*
 * Checks the functions that name property codes from key tables, format values as text, rank
 * values by table order and hash property names, along with a few small classifiers. The naming
 * tests build a DevicePropDesc from raw values, run one function over it and compare the value
 * list with the key list, which stay parallel. The key tables are global and writable, and naming
 * fills the text of a matched row, so tests that look at those texts clear them first. The
 * extended-model question is global too and decides whether a list may be put in table order, so
 * it is installed before naming.
 */
#include "props/PropValueKeyLookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::string>;
using Values = std::vector<long>;

// Installs an answer to "is the session's model an extended-property model" for one test.
class ExtendedModel {
public:
    explicit ExtendedModel(bool extended)
    {
        // Unary plus turns each captureless lambda into a plain function pointer, which gives both
        // arms of the conditional the same type.
        SetExtendedPropertyModelQuery(extended ? +[] { return true; } : +[] { return false; });
    }
    // Removing the question here keeps one test's answer out of the next, even when an ASSERT
    // leaves the test early.
    ~ExtendedModel() { SetExtendedPropertyModelQuery(nullptr); }
};

// The table is not const because naming a value also writes the text of the row it matched.
DevicePropDesc Named(PropValueKey* table, Values values, bool keepOrder)
{
    DevicePropDesc desc;
    desc.m_vecValues = std::move(values);
    SetDescNamesFromKeyTable(table, desc, keepOrder);
    return desc;
}

void ClearTexts(PropValueKey* table)
{
    for (PropValueKey* row = table; row->key != nullptr; ++row)
        row->text.clear();
}

}  // namespace

TEST(HashPropName, FoldsFromTheLastCharacterWithSignedBytes)
{
    // Bytes are sign-extended: for "\x80", 5381 * 33 is 0x2B5A5, and XOR with -128 flips all the
    // upper bits. An unsigned 0x80 would give 0x2B525 instead.
    const std::pair<const char*, std::uint64_t> hashes[] = {
        {"", 5381},
        {"ShutterSpeed", 0x99AB7A09276559FBull},
        {"WBMode", 0x65244F60533ull},
        {"\x80", 0xFFFFFFFFFFFD4A25ull},  // 5381 * 33 XOR -128
        {"Caf\xE9", 0xFFFFFFFE839A19A8ull},
    };
    for (const auto& [name, hash] : hashes)
        EXPECT_EQ(HashPropName(name), hash) << name;
    // The second argument skips leading characters: 7 drops "Shutter" and leaves "Speed", while 12
    // leaves nothing to fold, so the starting value 5381 comes back.
    EXPECT_EQ(HashPropName("ShutterSpeed", 7), HashPropName("Speed"));
    EXPECT_EQ(HashPropName("ShutterSpeed", 12), 5381u);
    EXPECT_NE(HashPropName("AEMode"), HashPropName("AFMode"));
}

TEST(FindKeyByCode, FirstRowWinsAndAMissIsEmptyNotNull)
{
    // Two rows of this table carry code 1, OFF and then OFFOFF, and the earlier one is returned.
    EXPECT_STREQ(FindKeyByCode(FaceEyeDetectionKeyTable, 1), "KVCamera_FaceEyeDetection_OFF");
    for (const PropValueKey* table :
         {static_cast<const PropValueKey*>(BulbShootKeyTable), static_cast<const PropValueKey*>(AEModeKeyTable)}) {
        const char* key = FindKeyByCode(table, 99);
        ASSERT_NE(key, nullptr);
        EXPECT_STREQ(key, "");
    }
    EXPECT_STREQ(FindKeyByCode(AEModeKeyTable, 0), "");  // the end row's code does not match
}

TEST(KeyTableTexts, InitFillsEveryRowsText)
{
    ClearTexts(FrameGuideModeKeyTable);
    InitKeyTableTexts(FrameGuideModeKeyTable);
    for (const PropValueKey* row = FrameGuideModeKeyTable; row->key != nullptr; ++row)
        EXPECT_EQ(row->text, row->key);
    // Index 3 is the end row of a three-row table, as index 0 is for the table without rows;
    // filling has to stop before it.
    EXPECT_TRUE(FrameGuideModeKeyTable[3].text.empty());
    InitKeyTableTexts(BulbShootKeyTable);
    EXPECT_TRUE(BulbShootKeyTable[0].text.empty());
}

TEST(AppendKeyTableToDesc, AppendsEveryRowAfterWhatIsThere)
{
    DevicePropDesc desc;
    desc.m_vecValues = {7};
    desc.m_vecKeys = {"first"};
    AppendKeyTableToDesc(DispMModeKeyTable, desc);
    EXPECT_EQ(desc.m_vecValues, (Values{7, 1, 2, 3}));
    EXPECT_EQ(desc.m_vecKeys,
              (Keys{"first", "KVCamera_DispMMode_EXPWB", "KVCamera_DispMMode_WB", "KVCamera_DispMMode_OFF"}));
    AppendKeyTableToDesc(BulbShootKeyTable, desc);
    EXPECT_EQ(desc.m_vecValues.size(), 4u);
}

TEST(SetDescNamesFromKeyTable, CameraOrderKeepsTheValues)
{
    for (const bool extended : {false, true}) {
        ExtendedModel model(extended);
        ClearTexts(AEModeKeyTable);
        // Not extended: camera order whatever keepOrder says; extended: only with keepOrder.
        const DevicePropDesc desc = Named(AEModeKeyTable, {3, 99}, true);
        // 99 has no row, yet it stays with an empty key so that the key at each index still
        // belongs to the value there.
        EXPECT_EQ(desc.m_vecValues, (Values{3, 99}));
        EXPECT_EQ(desc.m_vecKeys, (Keys{"KVCamera_AEMode_A", ""}));
        EXPECT_EQ(AEModeKeyTable[2].text, "KVCamera_AEMode_A");
        EXPECT_TRUE(AEModeKeyTable[0].text.empty());
    }
    ExtendedModel model(false);
    EXPECT_EQ(Named(AEModeKeyTable, {1, 99, 6}, false).m_vecValues, (Values{1, 99, 6}));
    // Without a session (no question installed) lists keep the camera's order too.
    SetExtendedPropertyModelQuery(nullptr);
    EXPECT_EQ(Named(AEModeKeyTable, {1, 6}, false).m_vecValues, (Values{1, 6}));
}

TEST(SetDescNamesFromKeyTable, TableOrderPutsKnownValuesFirstAndKeepsTheOthers)
{
    ExtendedModel model(true);
    struct Case {
        PropValueKey* table;
        Values camera;
        Values values;
        Keys keys;
    };
    // Values with a row come first in table order, then the unknown ones in camera order, once
    // each: {98, 6, 99, 98} gives 6, then 98 and 99, and the second 98 is dropped.
    const Case cases[] = {
        {AEModeKeyTable, {1, 99, 6}, {6, 1, 99}, {"KVCamera_AEMode_P", "KVCamera_AEMode_M", ""}},
        {ExposureBiasKeyTable, {5, 5}, {5}, {"KVCamera_ExposureBias_1_6"}},
        {AEModeKeyTable, {98, 6, 99, 98}, {6, 98, 99}, {"KVCamera_AEMode_P", "", ""}},
        {BulbShootKeyTable, {2, 1}, {2, 1}, {"", ""}},
        {AEModeKeyTable, {}, {}, {}},
        // A table with two rows of one code lists it twice; a value it does not know is still kept, even
        // when that makes the lists as long as the camera's.
        {FaceEyeDetectionKeyTable,
         {1, 2, 99},
         {2, 1, 1, 99},
         {"KVCamera_FaceEyeDetection_AUTO", "KVCamera_FaceEyeDetection_OFF", "KVCamera_FaceEyeDetection_OFFOFF", ""}},
    };
    for (const Case& c : cases) {
        const DevicePropDesc desc = Named(c.table, c.camera, false);
        EXPECT_EQ(desc.m_vecValues, c.values) << c.table[0].key;
        EXPECT_EQ(desc.m_vecKeys, c.keys) << c.table[0].key;
    }
    ClearTexts(AEModeKeyTable);
    Named(AEModeKeyTable, {1}, false);
    EXPECT_EQ(AEModeKeyTable[3].text, "KVCamera_AEMode_M");
    EXPECT_TRUE(AEModeKeyTable[0].text.empty());
}

TEST(DescNameFormatters, FormattedKeysPerValue)
{
    DevicePropDesc temps;
    temps.m_vecValues = {5500, 10000, -1};
    SetDescNamesByFormat("%dK", temps);
    EXPECT_EQ(temps.m_vecKeys, (Keys{"5500K", "10000K", "-1K"}));

    // Below 1000 the text has one decimal, plus a second when the hundredths digit is not zero:
    // 280 is "2.8" but 105 is "1.05". From 1000 up these values print as whole numbers, and 0 is a
    // bare "0".
    const std::pair<std::int64_t, const char*> hundredths[] = {
        {0, "0"},     {100, "1.0"}, {1000, "10"}, {1100, "11"},  {1400, "14"},  {900, "9.0"}, {280, "2.8"},
        {560, "5.6"}, {50, "0.5"},  {95, "0.95"}, {105, "1.05"}, {125, "1.25"}, {5, "0.05"},  {-280, "-2.8"},
    };
    DevicePropDesc apertures;
    for (const auto& [value, text] : hundredths) {
        std::string out = "old";
        FormatHundredthsText(value, out);
        EXPECT_EQ(out, text) << value;
        apertures.m_vecValues.push_back(value);
    }
    SetDescNamesAsHundredths(apertures);
    ASSERT_EQ(apertures.m_vecKeys.size(), std::size(hundredths));
    EXPECT_EQ(apertures.m_vecKeys[6], "2.8");

    const std::pair<std::int64_t, const char*> percents[] = {{65535, "AUTO"}, {0, "0%"}, {200, "200%"}, {-5, "-5%"}};
    DevicePropDesc ranges;
    for (const auto& [value, text] : percents) {
        std::string out;
        FormatPercentText(value, out);
        EXPECT_EQ(out, text) << value;
        ranges.m_vecValues.push_back(value);
    }
    SetDescNamesAsPercent(ranges);
    EXPECT_EQ(ranges.m_vecKeys, (Keys{"AUTO", "0%", "200%", "-5%"}));
}

TEST(TableOrderComparators, RankByFirstRowWithUnknownValuesLast)
{
    const AEModeOrderLess less;
    const Values ranked = {6, 4, 3, 1};
    // The pairs with i equal to j matter as well: a value must not rank before itself, since
    // std::sort needs a strict ordering.
    for (std::size_t i = 0; i < ranked.size(); ++i)
        for (std::size_t j = 0; j < ranked.size(); ++j)
            EXPECT_EQ(less(ranked[i], ranked[j]), i < j) << ranked[i] << " vs " << ranked[j];
    EXPECT_TRUE(less(1, 99));
    EXPECT_FALSE(less(99, 1));
    EXPECT_FALSE(less(98, 99));
    EXPECT_FALSE(less(99, 98));
    const long p = 6, m = 1;
    EXPECT_TRUE(less(&p, &m));
    EXPECT_FALSE(less(&m, &p));

    Values values = {0x2, 77, 0x8001, 0x8003};
    std::sort(values.begin(), values.end(), AFMode4OrderLess());
    EXPECT_EQ(values, (Values{0x8001, 0x8003, 0x2, 77}));
    values = {0x2, 0x8002, 0x8001};
    std::sort(values.begin(), values.end(), AFMode3OrderLess());  // MULTI is not in this table
    EXPECT_EQ(values, (Values{0x8001, 0x8002, 0x2}));
    // Table order is not numeric order: -6400 comes before -10 although it is smaller.
    values = {-10, 100, 102400, -6400};
    std::sort(values.begin(), values.end(), SensitivityOrderLess());
    EXPECT_EQ(values, (Values{102400, 100, -6400, -10}));
    // Three rows cannot rank four values, so the one without a row, 2, goes last.
    values = {2, 4, 3, 1};
    std::sort(values.begin(), values.end(), MeteringMode3OrderLess());
    EXPECT_EQ(values, (Values{1, 3, 4, 2}));

    // Only the first n rows rank; with no rows nothing ranks before anything.
    const long six = 6, one = 1;
    EXPECT_TRUE(TableOrderLess(&six, &one, AEModeKeyTable, 1));
    EXPECT_FALSE(TableOrderLess(&one, &six, AEModeKeyTable, 1));
    EXPECT_FALSE(TableOrderLess(&six, &one, AEModeKeyTable, 0));
    EXPECT_FALSE(TableOrderLess(&six, &one, AEModeKeyTable, -1));
}

TEST(FocusAreaCustomSize, SizeOfACustomModeWhenStored)
{
    // Custom modes 30, 31 and 32 use entries 0, 1 and 2, so mode 31 reads 30 x 40. The zero width
    // in the last entry makes mode 32 count as not stored, and a failed call leaves the -7 markers
    // untouched.
    const FocusAreaCustomSize sizes[3] = {{10, 20}, {30, 40}, {0, 60}};
    long width = -7, height = -7;
    EXPECT_TRUE(GetFocusAreaCustomSize(sizes, 31, &width, &height));
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 40);
    EXPECT_TRUE(GetFocusAreaCustomSize(sizes, 30, nullptr, &height));
    EXPECT_EQ(height, 20);

    width = height = -7;
    EXPECT_FALSE(GetFocusAreaCustomSize(sizes, 32, &width, &height));  // width 0
    EXPECT_FALSE(GetFocusAreaCustomSize(sizes, 29, &width, &height));
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);

    for (long mode : {30, 31, 32})
        EXPECT_TRUE(IsFocusAreaCustomMode(mode)) << mode;
    for (long mode : {0, 29, 33, -30})
        EXPECT_FALSE(IsFocusAreaCustomMode(mode)) << mode;
}

TEST(MediaStatus, ReadyAboveZeroExceptThreeAndNine)
{
    for (long status : {1, 2, 4, 8, 10})
        EXPECT_TRUE(IsMediaStatusReady(status)) << status;
    for (long status : {0, 3, 9, -1, -9})
        EXPECT_FALSE(IsMediaStatusReady(status)) << status;
}
