// The formats of the windows: the INI condition file, the backup file name, the status window's value texts and
// the camera address check.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "WindowTestSupport.h"
#include "props/PropValueKeyTables.h"
#include "testsupport/TempDir.h"
#include "ui/CameraConditionIni.h"
#include "ui/IPAddressTextValidator.h"
#include "ui/SettingsBackup.h"
#include "ui/StatusFormat.h"

namespace {

// Checks the text formats behind the windows by comparing results with literal expected strings.
// The condition file tests export property maps to a temporary folder and read the text back, then
// import both exported and handwritten files. The remaining tests call the formatting functions
// directly with tables of inputs, including values that must give no text. Property values carry a
// result code beside the number, and much of the export behaviour depends on it, so the helper
// here builds values that count as read.
DevicePropValue readLong(long value)
{
    DevicePropValue v;
    v.SetLong(value);
    v.m_lResult = 0;
    return v;
}

// A file that cannot be opened gives an empty string, so a missing export shows up as a failed
// text comparison.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The record is zeroed first, so fields not filled here are empty. Export joins manufacturer and
// model with a blank on the MODEL line.
RSDK_DeviceInformation device()
{
    RSDK_DeviceInformation info{};
    std::strcpy(info.strManufacturer, "KORVALUX");
    std::strcpy(info.strModelName, "Q-M3");
    std::strcpy(info.strDeviceVersion, "1.20");
    return info;
}

TEST(CameraConditionIni, ExportWritesTheKeysTheExposureModeCallsFor)
{
    testsupport::TempDir dir;
    // The present text spans neighbouring lines, so it pins the order of the entries as well as
    // their presence.
    struct Case {
        long aeMode;
        const char* present;
        const char* absent;
    };
    const Case cases[] = {{1, "Aperture=280\nShutterSpeed=5\n", "ExposureBias"},
                          {3, "Aperture=280\nExposureBias=-10\n", "ShutterSpeed"},
                          {4, "ShutterSpeed=5\nExposureBias=-10\n", "Aperture"},
                          {6, "Sensitivity=400\nExposureBias=-10\n", "Aperture"},
                          {2, "Sensitivity=400\nMeteringMode=2\n", "ShutterSpeed"}};
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/mode" + std::to_string(c.aeMode) + ".ini";
        // Every property is supplied as read in each case, so an entry missing from the file can
        // only be due to the exposure mode.
        DevicePropValueMap values{
            {"AEMode", readLong(c.aeMode)}, {"DynamicRange", readLong(100)}, {"Sensitivity", readLong(400)},
            {"Aperture", readLong(280)},    {"ShutterSpeed", readLong(5)},   {"ExposureBias", readLong(-10)},
            {"MeteringMode", readLong(2)},  {"FocusMode", readLong(1)},      {"AFMode", readLong(32769)}};
        FocusAreaRecord area{{-2, 3, 1}};
        values["FocusArea"].SetFocusArea(&area);
        // The entry is created by the subscript, and it needs result 0 set by hand to count as
        // read.
        values["FocusArea"].m_lResult = 0;
        ExportCameraCondition(path.c_str(), device(), values);
        const std::string text = fileText(path);
        // Position 0 ties this block to the very start of the file, so nothing may come before the
        // header.
        EXPECT_EQ(text.find("[CAMERA]\nMODEL=KORVALUX Q-M3\nVERSION=1.20\n\n[CONDITION]\nAEMode="), 0u) << text;
        EXPECT_NE(text.find(c.present), std::string::npos) << c.aeMode << "\n" << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << c.aeMode << "\n" << text;
        // The single focus area record {-2, 3, 1} becomes three lines: horizontal, vertical and
        // size.
        EXPECT_NE(text.find("FocusMode=1\nAFMode=32769\nFocusAreaH=-2\nFocusAreaV=3\nFocusAreaSize=1\n"),
                  std::string::npos)
            << text;
    }
}

TEST(CameraConditionIni, ExportLeavesOutEntriesThatWereNotRead)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/partial.ini";
    // AFMode counts as read here and is still expected to be absent below. With FocusMode 1 the
    // test above sees it written; here FocusMode is 2.
    DevicePropValueMap values{{"AEMode", readLong(1)}, {"FocusMode", readLong(2)}, {"AFMode", readLong(32770)}};
    values["Aperture"].SetLong(400);  // never read from the camera: result -1
    // This entry holds bytes rather than a number, and its result is not set to 0 either.
    values["ShutterSpeed"].SetAlloc("x", 1);
    ExportCameraCondition(path.c_str(), device(), values);
    const std::string text = fileText(path);
    // The two names must be adjacent, which also shows that skipped entries leave no blank line or
    // empty key between them.
    EXPECT_NE(text.find("AEMode=1\nFocusMode=2\n"), std::string::npos) << text;
    for (const char* absent : {"Aperture", "ShutterSpeed", "AFMode", "FocusArea"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

TEST(CameraConditionIni, ImportReadsBackAndDropsWhatItMustNot)
{
    testsupport::TempDir dir;
    const std::string exported = dir.path() + "/exported.ini";
    // With mode 6 the export leaves out aperture and shutter speed although both are given, so
    // they cannot come back on import.
    DevicePropValueMap values{{"AEMode", readLong(6)},        {"DynamicRange", readLong(200)},
                              {"Sensitivity", readLong(-10)}, {"Aperture", readLong(280)},
                              {"ShutterSpeed", readLong(7)},  {"ExposureBias", readLong(20)},
                              {"MeteringMode", readLong(3)},  {"FocusMode", readLong(2)}};
    ExportCameraCondition(exported.c_str(), device(), values);
    // An entry from before the import, to show that the map is replaced rather than merged into.
    DevicePropValueMap back{{"stale", readLong(1)}};
    ImportCameraCondition(exported.c_str(), back);
    EXPECT_EQ(back.count("stale"), 0u);
    EXPECT_EQ(back.count("Aperture"), 0u);
    EXPECT_EQ(back.count("ShutterSpeed"), 0u);
    for (const char* key : {"AEMode", "DynamicRange", "Sensitivity", "ExposureBias", "MeteringMode", "FocusMode"}) {
        ASSERT_EQ(back.count(key), 1u) << key;
        EXPECT_EQ(back[key].GetLong(), values[key].GetLong()) << key;
        EXPECT_EQ(back[key].m_lResult, 0) << key;
    }

    const std::string hand = dir.path() + "/hand.ini";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the import reads it. The values cover a word, an empty value, hexadecimal, a leading zero, a
    // number beyond 64 bits and a negative one.
    std::ofstream(hand) << "[CONDITION]\nAEMode=2\nSensitivity=Error\nAperture=\nShutterSpeed=0x1F\nExposureBias=010\n"
                           "MeteringMode=99999999999999999999\nFocusMode=-3\n";
    ImportCameraCondition(hand.c_str(), back);
    // Only the mode itself is dropped. The other entries are judged one by one, so ShutterSpeed
    // from the same file still arrives.
    EXPECT_EQ(back.count("AEMode"), 0u) << "mode 2 is not one to import";
    EXPECT_EQ(back.count("Sensitivity"), 0u);
    EXPECT_EQ(back.count("Aperture"), 0u);
    EXPECT_EQ(back.count("MeteringMode"), 0u) << "overflow";
    // The prefix chooses the base: 0x1F is 16 + 15 = 31, and 010 below is 8.
    EXPECT_EQ(back["ShutterSpeed"].GetLong(), 31);
    EXPECT_EQ(back["ExposureBias"].GetLong(), 8) << "octal";
    EXPECT_EQ(back["FocusMode"].GetLong(), -3);

    // Opening the stream again truncates the file. The single entry expected afterwards shows that
    // the previous import's entries are gone too.
    std::ofstream(hand) << "[CONDITION]\nAEMode=0x3\n";
    ImportCameraCondition(hand.c_str(), back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back["AEMode"].GetLong(), 3);

    // A missing file also empties the map, so a caller is not left with the values of an earlier
    // import.
    ImportCameraCondition((dir.path() + "/missing.ini").c_str(), back);
    EXPECT_TRUE(back.empty());
}

TEST(BackupFileName, PadsMonthDayAndHourWithBlanks)
{
    std::tm may{};
    // The year counts from 1900 and the month from 0, so 124 and 4 mean May 2024. Minutes are
    // padded with a zero, unlike the other parts: 9:05 becomes " 905".
    may.tm_year = 124, may.tm_mon = 4, may.tm_mday = 3, may.tm_hour = 9, may.tm_min = 5;
    EXPECT_EQ(BackupFileName("KORVALUX", "Q-M3", may), "KORVALUX_Q-M3_2024 5 3_ 905.dat");
    std::tm december{};
    december.tm_year = 126, december.tm_mon = 11, december.tm_mday = 24, december.tm_hour = 23, december.tm_min = 59;
    EXPECT_EQ(BackupFileName("KORVALUX", "VLM90", december), "KORVALUX_VLM90_20261224_2359.dat");
}

TEST(StatusFormat, ApertureAndSensitivityTexts)
{
    // Apertures are in hundredths: 280 / 100 is 2.8. A whole value below 10 keeps one decimal, as
    // 400 gives 4.0, while 1000 gives 10. A second decimal appears only when needed, as in 1.05.
    const std::pair<long, const char*> apertures[] = {{65535, "AUTO"}, {0, ""},      {280, "2.8"}, {400, "4.0"},
                                                      {1000, "10"},    {1100, "11"}, {100, "1.0"}, {105, "1.05"},
                                                      {125, "1.25"},   {2200, "22"}, {950, "9.5"}};
    for (auto [value, text] : apertures)
        EXPECT_EQ(FormatAperture(value), text) << value;
    // Negative values are automatic settings: -400 gives A400, while -1, -4 and -10 have texts of
    // their own. Negatives that fit no form, such as -5, -9 and -401, give an empty text.
    const std::pair<long, const char*> isos[] = {{-5, ""},       {-10, "AUTO"}, {12800, "12800"}, {-3200, "A3200"},
                                                 {-400, "A400"}, {-1, "AUTO1"}, {-4, "AUTO4"},    {0, ""},
                                                 {-9, ""},       {1, "1"},      {-401, ""}};
    for (auto [value, text] : isos)
        EXPECT_EQ(FormatSensitivity(value), text) << value;
}

TEST(StatusFormat, ExposureCompensationFields)
{
    using V = ExposureCompensationView;
    struct Case {
        bool read;
        long value;
        V::Sign sign;
        bool keep, whole, fraction, alone;
        const char* wholeText;
        const char* numerator;
    };
    // The value is split into wholes of 30 and thirds of 10: -40 is 1 and 1/3, 20 is 2/3 alone, 90
    // is 3. The 15 fits no third, so the sign changes but the number fields are to be kept. An
    // unread value has no sign, whatever its number.
    const Case cases[] = {
        {true, 0, V::Zero, false, true, false, false, "0", ""},
        {true, -40, V::Minus, false, true, true, false, "1", "1"},
        {true, 20, V::Plus, false, false, false, true, "", "2"},
        {true, 90, V::Plus, false, true, false, false, "3", ""},
        {true, -60, V::Minus, false, true, false, false, "2", ""},
        {true, 15, V::Plus, true, false, false, false, "", ""},
        {true, 0x7FFFFFFF, V::NoValue, false, false, false, false, "", ""},
        {false, 30, V::NoValue, false, false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        V view = ExposureCompensation(c.read, c.value);
        EXPECT_EQ(view.sign, c.sign) << c.value;
        EXPECT_EQ(view.keepFields, c.keep) << c.value;
        EXPECT_EQ(view.wholeShown, c.whole) << c.value;
        EXPECT_EQ(view.fractionShown, c.fraction) << c.value;
        EXPECT_EQ(view.fractionAloneShown, c.alone) << c.value;
        EXPECT_EQ(view.whole, c.wholeText) << c.value;
        EXPECT_EQ(view.numerator, c.numerator) << c.value;
    }
}

TEST(StatusFormat, WhiteBalanceIconChoice)
{
    // The first argument decides which auto rows the list gets, so the same mode 2 gives different
    // pictures below. The temperatures add one row each.
    const auto single = WhiteBalanceIconList(1, {5000, 5500});
    const auto triple = WhiteBalanceIconList(3, {});
    const auto unknown = WhiteBalanceIconList(std::nullopt, {});
    EXPECT_EQ(single.front().fileName, "WB_BLANK.png");
    EXPECT_EQ(WhiteBalanceImageName(single, true, 2, false, 0, false), "WB_AUTO.png");
    EXPECT_EQ(WhiteBalanceImageName(triple, true, 2, false, 0, false), "WBA.png");
    EXPECT_EQ(WhiteBalanceImageName(triple, true, 0x8021, false, 0, false), "WBAA.png");
    EXPECT_EQ(WhiteBalanceImageName(unknown, true, 2, false, 0, false), "WB_BLANK.png") << "no auto rows";
    EXPECT_EQ(WhiteBalanceImageName(single, true, 0x800A, false, 0, false), "WB_CUS3.png");
    EXPECT_EQ(WhiteBalanceImageName(single, true, 0x8007, true, 5000, false), "WB_5000.png");
    // Without the extended model a temperature needs a row in the list, and this one holds only
    // 5000 and 5500.
    EXPECT_EQ(WhiteBalanceImageName(single, true, 0x8007, true, 6100, false), "WB_BLANK.png") << "not offered";
    // This list was built without temperatures, so the picture name must come from the value
    // itself.
    EXPECT_EQ(WhiteBalanceImageName(triple, true, 0x8007, true, 6100, true), "WB_6100.png") << "extended model";
    EXPECT_EQ(WhiteBalanceImageName(single, true, 0x8007, false, 0, false), "WB_BLANK.png");
    EXPECT_EQ(WhiteBalanceImageName(single, false, 4, true, 0, false), "WB_BLANK.png");
    EXPECT_EQ(WhiteBalanceImageName(single, true, 4, true, 0, false), "WB_DAYLIGHT.png");

    // Every temperature a camera can be set to has its picture in the bundle.
    for (const PropValueKey* row = WBColorTempKeyTable; row->key; ++row) {
        const std::string name = WhiteBalanceImageName(triple, true, 0x8007, true, row->code, true);
        EXPECT_TRUE(AppBundle().resource(name)) << name;
    }
}

TEST(IPAddressTextValidator, AcceptsTheLooseFormOnly)
{
    IPAddressTextValidator validator;
    // Each non-empty text here has at least three dots. Nothing need follow the third, and a fifth
    // number is accepted.
    for (const char* good : {"", "192.168.0.1", "10.0.0.", "1.2.3.4.5", "255.255.255.255", "0.0.0.0", "192.168.0."})
        EXPECT_TRUE(validator.validate(QString(good))) << good;
    // Refused are too few dots, a number above 255, a leading zero, an empty group, letters, and
    // blanks or a line break at either end.
    for (const char* bad : {"192.168.0", "192.168.0.256", "01.2.3.4", "192.168.0.1 ", "192.168", "10.0", "a.b.c.d",
                            " 1.2.3.4", "1.2.3.4\n", "1..2.3"})
        EXPECT_FALSE(validator.validate(QString(bad))) << bad;
    // A null text is refused, although the empty string is accepted above.
    EXPECT_FALSE(validator.validate(nullptr));
}

}  // namespace
