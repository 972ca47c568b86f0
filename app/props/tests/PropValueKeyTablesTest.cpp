/*
 * Pins the contents of the global key tables and of the two property maps, so that an accidental
 * edit to a row, a code or the row order shows up. Tables are read up to the row with a null key,
 * while the maps are searched by the hash of a property name. Row order is part of what is tested,
 * because the first row with a code wins a lookup and table-ordered lists follow the rows. The
 * tests share these writable tables: naming may leave texts behind, and the one test that adds a
 * row takes it out again.
 */
#include "props/PropValueKeyTables.h"
#include "props/PropValueKeyLookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The row count leaves out the end row, so it is also the index of that row.
struct TableRows {
    const char* name;
    const PropValueKey* table;
    long rows;
};

// Stringizing the name lets a failure say which table it came from.
#define TABLE(name, rows)                                                                                              \
    TableRows { #name, name, rows }

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Names every value of values in the table's order, as an extended-property model does.
DevicePropDesc NamedInTableOrder(PropValueKey* table, std::vector<long> values)
{
    // Passing keepOrder as false sorts into table order only while the question answers true, so
    // it has to be installed before the naming call. It is removed afterwards so that other tests
    // start without one.
    SetExtendedPropertyModelQuery([] { return true; });
    DevicePropDesc desc;
    desc.m_vecValues = std::move(values);
    SetDescNamesFromKeyTable(table, desc, false);
    SetExtendedPropertyModelQuery(nullptr);
    return desc;
}

}  // namespace

TEST(PropValueKeyTables, EveryTableHasItsRowsAndOneEndRow)
{
    const TableRows tables[] = {
        TABLE(AEModeKeyTable, 4),
        TABLE(ShutterSpeedKeyTable, 1573),
        TABLE(BulbShootKeyTable, 0),
        TABLE(SensitivityKeyTable, 45),
        TABLE(WBModeKeyTable, 16),
        TABLE(WBColorTempKeyTable, 31),
        TABLE(ExposureBiasKeyTable, 33),
        TABLE(BatteryKeyTable, 14),
        TABLE(MeteringModeKeyTable3, 3),
        TABLE(MeteringModeKeyTable4, 4),
        TABLE(FocusModeKeyTable3, 3),
        TABLE(FocusModeKeyTable2, 2),
        TABLE(ImageSizeKeyTable, 21),
        TABLE(DynamicRangeKeyTable, 5),
        TABLE(RAWCompressionKeyTable, 3),
        TABLE(AFModeKeyTable4, 4),
        TABLE(AFModeKeyTable2, 2),
        TABLE(AFModeKeyTable3, 3),
        TABLE(ImageQualityKeyTable, 7),
        TABLE(ImageFormatKeyTable, 2),
        TABLE(LookModeKeyTable, 20),
        TABLE(ClarityKeyTable, 11),
        TABLE(BlueEffectKeyTable, 3),
        TABLE(BlackImageToneKeyTable, 19),
        TABLE(WideDynamicRangeKeyTable, 4),
        TABLE(GrainEffectKeyTable, 3),
        TABLE(ShadowingKeyTable, 3),
        TABLE(SmoothSkinEffectKeyTable, 3),
        TABLE(HighLightToneKeyTable, 13),
        TABLE(ShadowToneKeyTable, 13),
        TABLE(ColorKeyTable, 9),
        TABLE(SharpnessKeyTable, 9),
        TABLE(NoiseReductionKeyTable, 9),
        TABLE(LongExposureNRKeyTable, 2),
        TABLE(ColorSpaceKeyTable, 2),
        TABLE(SportsFinderModeKeyTable, 2),
        TABLE(LensISSwitchKeyTable, 2),
        TABLE(ISModeKeyTable, 5),
        TABLE(CropModeKeyTable, 3),
        TABLE(DigitalTeleconverterKeyTable, 3),
        TABLE(FocusPointKeyTable, 4),
        TABLE(FaceEyeDetectionKeyTable, 5),
        TABLE(FaceEyeDetectionComboKeyTable, 5),
        TABLE(FaceDetectionKeyTable, 2),
        TABLE(SubjectDetectionKeyTable, 7),
        TABLE(FocusLimiterModeKeyTable, 4),
        TABLE(DateTimeDispFormatKeyTable, 3),
        TABLE(DispMModeKeyTable, 3),
        TABLE(FrameGuideModeKeyTable, 3),
        TABLE(PerformanceKeyTable, 6),
        TABLE(PerformanceKeyTable2, 5),
        TABLE(PreAFModeKeyTable, 2),
        TABLE(DriveModeKeyTable, 16),
        TABLE(ModeKeyTable, 10),
        TABLE(LensZoomSpeedKeyTable, 8),
    };
    // Guards the list above: a table dropped from it would otherwise go unchecked without any
    // failure.
    EXPECT_EQ(std::size(tables), 55u);
    for (const TableRows& t : tables) {
        EXPECT_EQ(KeyTableRowCount(t.table), t.rows) << t.name;
        // Loops over a table stop at the null key, so the row after the last real one must be a
        // default row: null key, code 0 and empty text.
        const PropValueKey& end = t.table[t.rows];
        EXPECT_TRUE(end.key == nullptr && end.code == 0 && end.text.empty()) << t.name;
        for (long i = 0; i < t.rows; ++i)
            EXPECT_TRUE(StartsWith(t.table[i].key, "KVCamera_")) << t.name << " row " << i;
    }
    // Room for the row added at run time: a second end row.
    EXPECT_EQ(DateTimeDispFormatKeyTable[4].key, nullptr);
}

TEST(PropValueKeyTables, KeysAndCodesAsTranscribed)
{
    struct Lookup {
        const PropValueKey* table;
        std::int64_t code;
        const char* key;
    };
    // Several codes are scaled from the number in their key. Exposure bias uses 30 per step, so 5
    // is 1/6 and -140 is -4 2/3; shadow tone, sharpness and lens zoom speed use 10, so -15 is M1_5
    // and 80 is 8. Noise reduction does not follow such a scale, with 0 for P2 and 0x8000 for M4.
    // Keys are compared character by character, so their spelling is pinned too.
    const Lookup lookups[] = {
        {AEModeKeyTable, 6, "KVCamera_AEMode_P"},
        {AEModeKeyTable, 1, "KVCamera_AEMode_M"},
        {SensitivityKeyTable, 102400, "KVCamera_ISO_Sensitivity_102400"},
        {SensitivityKeyTable, 50, "KVCamera_ISO_Sensitivity_50"},
        {SensitivityKeyTable, -10, "KVCamera_ISO_Sensitivity_AUTO"},
        {SensitivityKeyTable, -1, "KVCamera_ISO_Sensitivity_AUTO_1"},
        {WBModeKeyTable, 0x8020, "KVCamera_WBMode_AUTO_STRONG"},
        {WBModeKeyTable, 0x8, "KVCamera_WBMode_UNDER_WATER"},
        {WBColorTempKeyTable, 10000, "KVCamera_WBColorTemp_10000"},
        {ExposureBiasKeyTable, -140, "KVCamera_ExposureBias_-4_2_3"},
        {ExposureBiasKeyTable, 5, "KVCamera_ExposureBias_1_6"},
        {BatteryKeyTable, 255, "KVCamera_Battery_DC"},
        {FocusModeKeyTable3, 0x8002, "KVCamera_FocusMode_AF-C"},
        {ImageSizeKeyTable, 21, "KVCamera_ImageSize_M_7_6"},
        {DynamicRangeKeyTable, 0xFFFF, "KVCamera_DynamicRange_AUTO"},
        {LookModeKeyTable, 19, "KVCamera_LookMode_HAZEL"},
        {BlueEffectKeyTable, 1, "KVCamera_HueDepth_0"},
        {ShadowingKeyTable, 3, "KVCamera_HueDepthEffect_STRONG"},
        {ShadowToneKeyTable, -15, "KVCamera_ShadowTone_M1_5"},
        {SharpnessKeyTable, -40, "KVCamera_Sharpness_M4"},
        {NoiseReductionKeyTable, 0x0, "KVCamera_NoiseReducation_P2"},
        {NoiseReductionKeyTable, 0x8000, "KVCamera_NoiseReducation_M4"},
        {SportsFinderModeKeyTable, 0, "KVCamera_CropMode_Off"},
        {CropModeKeyTable, 0x8001, "KVCamera_CropMode_Auto"},
        {FaceEyeDetectionKeyTable, 1, "KVCamera_FaceEyeDetection_OFF"},
        {FaceEyeDetectionComboKeyTable, 0x21, "KVCamera_FaceEyeDetection_OFFOFF"},
        {SubjectDetectionKeyTable, 1, "KVCamera_DetectionSettings_OFF"},
        {PerformanceKeyTable2, 6, "KVCamera_Performance_Boost_AFPriority_Normal"},
        {DriveModeKeyTable, 5, "KVCamera_DriveMode_MultiExpocure"},
        {ModeKeyTable, 0xB1, "KVCamera_Mode_StillSP"},
        {LensZoomSpeedKeyTable, 80, "KVCamera_LensZoomSpeed_8"},
        {BulbShootKeyTable, 0, ""},
        {BulbShootKeyTable, 1, ""},
    };
    // Code 0 is a real code in some tables and also the code of every end row. It is found where a
    // row has it and gives an empty key for the table without rows, because the null key ends the
    // search.
    for (const Lookup& l : lookups)
        EXPECT_STREQ(FindKeyByCode(l.table, l.code), l.key) << l.code;

    // Tables that repeat another's suffixes and codes under their own prefix.
    for (long i = 0; i < 13; ++i) {
        EXPECT_EQ(ShadowToneKeyTable[i].code, HighLightToneKeyTable[i].code);
        // Moving each pointer past its own prefix leaves just the suffix, such as "M1_5", to
        // compare.
        EXPECT_STREQ(ShadowToneKeyTable[i].key + std::strlen("KVCamera_ShadowTone_"),
                     HighLightToneKeyTable[i].key + std::strlen("KVCamera_HighLightTone_"));
    }
    for (long i = 0; i < 9; ++i)
        EXPECT_EQ(SharpnessKeyTable[i].code, ColorKeyTable[i].code);

    // Each combined face and eye code is 16 x the face code plus the eye code of the same key.
    for (long i = 0; i < 5; ++i) {
        const char* suffix = FaceEyeDetectionComboKeyTable[i].key + std::strlen("KVCamera_FaceEyeDetection_");
        // OFFOFF takes face code 2 and the other keys take 1. OFF is 16 * 1 + 1 = 0x11 and OFFOFF
        // is 16 * 2 + 1 = 0x21, so the combined codes tell apart two rows that share eye code 1.
        const std::int64_t face = std::strcmp(suffix, "OFFOFF") == 0 ? 2 : 1;
        EXPECT_STREQ(FaceEyeDetectionKeyTable[i].key, FaceEyeDetectionComboKeyTable[i].key);
        EXPECT_EQ(FaceEyeDetectionComboKeyTable[i].code, 16 * face + FaceEyeDetectionKeyTable[i].code) << suffix;
    }
}

TEST(ShutterSpeedKeyTable, FourFamiliesInOrderWithTheirRowCounts)
{
    // The trailing underscore keeps the families apart: "KVCamera_ShutterSpeed_" does not match a
    // key that starts with "KVCamera_ShutterSpeedX_".
    const char* prefixes[] = {"KVCamera_ShutterSpeed_", "KVCamera_HFFShutterSpeed_1_", "KVCamera_ShutterSpeedX_",
                              "KVCamera_HFFShutterSpeedX_1_"};
    long counts[4] = {};
    int family = 0;
    std::vector<int> familyOfCode;
    std::vector<std::int64_t> codes;
    for (const PropValueKey* row = ShutterSpeedKeyTable; row->key != nullptr; ++row) {
        while (family < 4 && !StartsWith(row->key, prefixes[family]))
            ++family;  // the families follow each other; a row of an earlier family would never match again
        // Reaching 4 means the row has an unknown prefix or is out of order; stopping here also
        // prevents an index past the end of counts.
        ASSERT_LT(family, 4) << row->key;
        ++counts[family];
        codes.push_back(row->code);
        familyOfCode.push_back(family);
        // Another test may already have named this row, so its text can be empty or filled, but
        // never anything other than the key.
        EXPECT_TRUE(row->text.empty() || row->text == row->key) << row->key;
    }
    // The four counts add up to the table's 1573 rows: 110 + 600 + 263 + 600.
    EXPECT_EQ(counts[0], 110);
    EXPECT_EQ(counts[1], 600);
    EXPECT_EQ(counts[2], 263);
    EXPECT_EQ(counts[3], 600);

    // No code is in two families.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        for (std::size_t j = i + 1; j < codes.size(); ++j) {
            // Equal codes are allowed within one family, as 1,587,401 is both 1P5 and 1P6. Across
            // families they would let the earlier family hide a row of the later one in a lookup
            // by code.
            if (codes[i] == codes[j]) {
                EXPECT_EQ(familyOfCode[i], familyOfCode[j]) << codes[i];
            }
        }
    }

    EXPECT_STREQ(ShutterSpeedKeyTable[0].key, "KVCamera_ShutterSpeed_1_180000");
    EXPECT_STREQ(ShutterSpeedKeyTable[109].key, "KVCamera_ShutterSpeed_BULB");
    EXPECT_STREQ(ShutterSpeedKeyTable[1572].key, "KVCamera_HFFShutterSpeedX_1_50P0");
}

TEST(ShutterSpeedKeyTable, CodesFindTheirKeys)
{
    // The HFF codes are 1,000,000,000 plus 100 times the number in the key: 6888P6 gives 688,860
    // and so 1,000,688,860. The X families use the negated codes, with -1 kept for BULB. Lookups
    // match exactly and do not round: 1,414,213 and 1,587,401 both find 1P5, but 1,500,000 between
    // them finds nothing.
    const std::pair<std::int64_t, const char*> lookups[] = {
        {1'587'401, "KVCamera_ShutterSpeed_1P5"},
        {1'414'213, "KVCamera_ShutterSpeed_1P5"},
        {-1, "KVCamera_ShutterSpeed_BULB"},
        {5, "KVCamera_ShutterSpeed_1_180000"},
        {64'000'030, "KVCamera_ShutterSpeed_2M"},
        {64'000'180, "KVCamera_ShutterSpeed_60M"},
        {1'024'000'000, "KVCamera_ShutterSpeed_1000"},
        {1'000'000, "KVCamera_ShutterSpeed_1"},
        {-1'000'000, "KVCamera_ShutterSpeedX_1"},
        {-2'048'000'000, "KVCamera_ShutterSpeedX_2000"},
        {-5, "KVCamera_ShutterSpeedX_1_180000"},
        {1'000'819'200, "KVCamera_HFFShutterSpeed_1_8192P0"},
        {1'000'688'860, "KVCamera_HFFShutterSpeed_1_6888P6"},
        {1'000'012'800, "KVCamera_HFFShutterSpeed_1_128P0"},
        {1'000'005'000, "KVCamera_HFFShutterSpeed_1_50P0"},
        {-1'000'005'000, "KVCamera_HFFShutterSpeedX_1_50P0"},
        {-1'000'819'200, "KVCamera_HFFShutterSpeedX_1_8192P0"},
        {1'000'000'001, ""},
        {1'500'000, ""},  // between two ladder values
    };
    for (const auto& [code, key] : lookups)
        EXPECT_STREQ(FindKeyByCode(ShutterSpeedKeyTable, code), key) << code;
}

TEST(ShutterSpeedKeyTable, TableOrderPutsTheFamiliesInTheirOrder)
{
    // The values go in roughly reversed, so the result has to come from the rows. Sorting by code
    // would not do either: 2M has code 64,000,030, below the 101,593,667 of 100, yet its row comes
    // after it.
    const DevicePropDesc desc = NamedInTableOrder(
        ShutterSpeedKeyTable, {-1'000'005'000, -1'000'000, 1'000'005'000, -1, 128'000'000, 64'000'030, 101'593'667, 5});
    EXPECT_EQ(desc.m_vecKeys,
              (std::vector<std::string>{"KVCamera_ShutterSpeed_1_180000", "KVCamera_ShutterSpeed_100",
                                        "KVCamera_ShutterSpeed_2M", "KVCamera_ShutterSpeed_125",
                                        "KVCamera_ShutterSpeed_BULB", "KVCamera_HFFShutterSpeed_1_50P0",
                                        "KVCamera_ShutterSpeedX_1", "KVCamera_HFFShutterSpeedX_1_50P0"}));

    // The whole table lists 1,587,401 once per row; the table without the "1P6" row names it once, as 1P5.
    const DevicePropDesc twice = NamedInTableOrder(ShutterSpeedKeyTable, {1'587'401});
    EXPECT_EQ(twice.m_vecKeys, (std::vector<std::string>{"KVCamera_ShutterSpeed_1P5", "KVCamera_ShutterSpeed_1P6"}));
    // The copy is a writable table of its own, since naming writes into rows, and the empty
    // element added after the loop is its end row; without that, a walk would run off the vector.
    std::vector<PropValueKey> without1P6;
    for (const PropValueKey* row = ShutterSpeedKeyTable; row->key != nullptr; ++row)
        if (std::strcmp(row->key, "KVCamera_ShutterSpeed_1P6") != 0)
            without1P6.emplace_back(row->key, row->code);
    without1P6.emplace_back();
    const DevicePropDesc once = NamedInTableOrder(without1P6.data(), {1'587'401});
    EXPECT_EQ(once.m_vecKeys, (std::vector<std::string>{"KVCamera_ShutterSpeed_1P5"}));
    EXPECT_EQ(once.m_vecValues, (std::vector<long>{1'587'401}));
}

TEST(PropertyGroupMap, GroupsOfWatchedProperties)
{
    EXPECT_EQ(PropertyGroupMap.size(), 36u);
    const std::pair<const char*, std::uint32_t> groups[] = {
        {"Mode", 0},   {"ShutterSpeed", 0}, {"FocusAreaCustom", 0}, {"ViveAngleRatio", 0},
        {"WBMode", 2}, {"WBTune", 2},       {"CustomWBSize", 2},
    };
    for (const auto& [name, group] : groups) {
        const auto it = PropertyGroupMap.find(HashPropName(name));
        // The iterator is dereferenced on the next line, so a missing name must end the test here.
        ASSERT_NE(it, PropertyGroupMap.end()) << name;
        EXPECT_EQ(it->second, group) << name;
    }
    // The whole name is hashed, so CropMode is not found even though it ends in the watched name
    // Mode.
    for (const char* name : {"CropMode", "Aperture2", ""})
        EXPECT_EQ(PropertyGroupMap.count(HashPropName(name)), 0u) << name;
}

TEST(DependentPropertyMap, WritingAPropertyMarksItThenItsDependentsInOrder)
{
    // A hash cannot be turned back into a name, so nameOf hashes these candidates until one
    // matches. A dependent that is not listed here shows up as "?" and fails the comparison.
    const char* names[] = {"SportsFinderMode",
                           "CropMode",
                           "DynamicRange",
                           "WideDynamicRange",
                           "LookMode",
                           "Sensitivity",
                           "FocusMode",
                           "AFMode",
                           "ImageQuality",
                           "AEMode",
                           "ImageSize",
                           "Mode",
                           "SubjectDetectionSetting",
                           "FaceDetectionSetting",
                           "DigitalTeleconverter",
                           "CropAreaFrameInfo",
                           "HighLightTone",
                           "ShadowTone",
                           "ShutterSpeed",
                           "BlackImageTone",
                           "Color",
                           "Aperture",
                           "FaceEyeDetectionSetting",
                           "FocusArea",
                           "NumberFocusPoint",
                           "ExposureBias"};
    auto nameOf = [&](std::uint64_t hash) -> std::string {
        for (const char* name : names)
            if (HashPropName(name) == hash)
                return name;
        return "?";
    };
    // What the writers mark for re-reading: the written property, then each of its dependents.
    auto marked = [&](const char* written) {
        std::vector<std::string> marks{written};
        // One level is followed: Sensitivity marks WideDynamicRange, but not the HighLightTone and
        // ShadowTone that depend on it in turn. A property without dependents, such as Aperture,
        // gives an empty range and marks just itself.
        const auto [first, last] = DependentPropertyMap.equal_range(HashPropName(written));
        for (auto it = first; it != last; ++it)
            marks.push_back(nameOf(it->second));
        return marks;
    };
    EXPECT_EQ(DependentPropertyMap.size(), 33u);
    using Names = std::vector<std::string>;
    EXPECT_EQ(marked("WideDynamicRange"),
              (Names{"WideDynamicRange", "DynamicRange", "HighLightTone", "ShadowTone", "ShutterSpeed"}));
    EXPECT_EQ(marked("Aperture"), (Names{"Aperture"}));
    EXPECT_EQ(marked("DigitalTeleconverter"),
              (Names{"DigitalTeleconverter", "SportsFinderMode", "CropAreaFrameInfo", "ImageSize"}));
    EXPECT_EQ(marked("Sensitivity"),
              (Names{"Sensitivity", "DynamicRange", "WideDynamicRange", "Aperture", "ShutterSpeed"}));
    EXPECT_EQ(marked("FaceDetectionSetting"), (Names{"FaceDetectionSetting", "SubjectDetectionSetting"}));
}

TEST(DateTimeDispFormatKeyTable, RunTimeRowTakesOneSlotAndLeavesAnEndRow)
{
    // The writer's rule: the first row that is an end row or already has code 4.
    auto addCurrentDate = [] {
        PropValueKey* row = DateTimeDispFormatKeyTable;
        while (row->key != nullptr && row->code != 4)
            ++row;
        *row = PropValueKey("Set CurrentDate", 4);
        return row - DateTimeDispFormatKeyTable;
    };
    // The first call stops at the end row, index 3, and overwrites it. The second finds code 4 in
    // that same row and reuses it, so repeated calls do not eat up the spare end row at index 4.
    EXPECT_EQ(addCurrentDate(), 3);
    EXPECT_EQ(addCurrentDate(), 3);
    EXPECT_EQ(KeyTableRowCount(DateTimeDispFormatKeyTable), 4);
    EXPECT_EQ(DateTimeDispFormatKeyTable[4].key, nullptr);
    EXPECT_STREQ(FindKeyByCode(DateTimeDispFormatKeyTable, 4), "Set CurrentDate");
    EXPECT_STREQ(FindKeyByCode(DateTimeDispFormatKeyTable, 3), "KVCamera_DateTimeDispFormat_MDY");
    // Puts the end row back, because the table is shared and the row-count test expects three rows
    // whichever test runs first.
    DateTimeDispFormatKeyTable[3] = PropValueKey();
}
