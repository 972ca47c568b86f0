// The settings file and folders, on a temporary HOME.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/RavelInfo.h"
#include "platform/ModulePath.h"
#include "settings/RavelSettings.h"
#include "settings/SettingsPaths.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
namespace plist = host::plist;

// Runs the reading and writing of settings, and the functions that name the folders, against real
// files under a temporary HOME made anew for each test. A test plants a settings.plist, calls
// ReadProperty or WriteProperty, and compares the record, the file on disk or the text on stderr
// with what it expects. The module path and the option word live outside the fixture and decide
// which folders are used, so SetUp sets both before a test asks for a path. Records are mostly
// fresh and zeroed, so that a value found in one must have come from the call under test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bridge bundle lies in a folder of its own, where a fallback settings file may be put.
        fs::create_directories(m_bridgeFolder);
        // The bundle itself is not created: only the folder part of this path counts, as the place
        // where the fallback settings.plist and ShortcutDefault.plist are looked for.
        SetModulePath((m_bridgeFolder + "/Ravel.bundle").c_str());
        // settingsFolder() spells out the main program's folder. With an option word of 0 the code
        // would use "KORVALUX Tether Plugin" instead, and the tests would plant files that are not
        // read.
        SetRavelOption(OPTION_MAIN_PROGRAM);
    }
    // The option word outlives the fixture, so it is put back for whichever test runs next in this
    // process.
    void TearDown() override { SetRavelOption(0); }

    std::string settingsFolder() const
    {
        return m_home.path() + "/.local/share/com.korvalux/KORVALUX Ombrix/CONDITIONS";
    }
    std::string picturesFolder() const { return m_home.path() + "/Pictures/KORVALUX"; }

    // A missing or unreadable file gives an empty dictionary, for which a count of 0 proves
    // little. Tests that check for an absent key therefore also look up one that must be there.
    static plist::Dictionary readFile(const std::string& path)
    {
        return readSettingsDictionary(path).value_or(plist::Dictionary{});
    }
    // Makes the parent folders first, so a test can plant a file before any settings folder
    // exists. A failed ASSERT leaves only this helper, not the test that called it.
    static void writeFile(const std::string& path, const plist::Dictionary& keys)
    {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(plist::writeXmlFile(path, plist::Value(keys)));
    }

    // Must stay ahead of m_bridgeFolder, whose initializer asks it for its path: members are
    // initialized in the order of their declaration.
    testsupport::TempHome m_home;
    std::string m_bridgeFolder = m_home.path() + "/app/Resources";
    _RAVEL_PROPERTY m_record{};
};

TEST_F(SettingsTest, FirstStartCreatesTheFileWithTheDefaultsOfANewFile)
{
    // Nothing but the bridge folder exists yet, so this one call has to make the settings folder,
    // the picture folder and the file.
    ASSERT_EQ(ReadProperty(&m_record), 0);
    EXPECT_TRUE(fs::is_directory(settingsFolder()));
    EXPECT_TRUE(fs::is_directory(picturesFolder()));
    const plist::Dictionary file = readFile(settingsFolder() + "/settings.plist");
    EXPECT_EQ(file.size(), 20u);  // the twenty written keys, no interval key
    for (const char* key : {"TransferJPEG", "TransferRAW", "CardJPEG", "CardRAW"})
        EXPECT_EQ(file.at(key).boolean(), std::optional<bool>(true)) << key;
    for (const char* key : {"FolderSync", "StorageSave", "DisplayFramerate"})
        EXPECT_EQ(file.at(key).boolean(), std::optional<bool>(false)) << key;
    EXPECT_EQ(file.at("ConnectType").integer(), 1);
    EXPECT_EQ(*file.at("StorageSavePath").string(), picturesFolder());
    EXPECT_TRUE(m_record.boTransferJPEG && m_record.boTransferRAW && m_record.boCardJPEG && m_record.boCardRAW);
    // The unary plus makes a promoted copy, so EXPECT_EQ binds its reference to a plain integer
    // and not to the field inside the record.
    EXPECT_EQ(+m_record.connectType, 1);
    EXPECT_EQ(std::string(m_record.ptchStorageSavePath), picturesFolder());
    // The file has no interval keys, and the record says so with -1, which keeps an absent key
    // apart from an interval of 0.
    EXPECT_EQ(+m_record.lIntervalWifiSession, -1);
    EXPECT_EQ(+m_record.lIntervalNewImagesForGetLiveviewData, -1);
}

TEST_F(SettingsTest, AnExistingFileIsReadAsItStands)
{
    struct Case {
        const char* what;
        plist::Dictionary file;
        // A plain function pointer, so the lambdas in the table cannot capture; the picture
        // folder, known only at run time, is handed in as an argument.
        void (*check)(const _RAVEL_PROPERTY&, const std::string& pictures);
    };
    const Case cases[] = {
        {"an empty save path reads as the picture folder",
         {{"StorageSavePath", ""}},
         [](const _RAVEL_PROPERTY& r, const std::string& pictures) {
             EXPECT_EQ(std::string(r.ptchStorageSavePath), pictures);
         }},
        {"interval keys: present or -1, a value that is no number -1",
         {{"IntervalWifiSession", std::int64_t(500)}, {"IntervalWifiGetCommand", "fast"}},
         [](const _RAVEL_PROPERTY& r, const std::string&) {
             EXPECT_EQ(+r.lIntervalWifiSession, 500);
             EXPECT_EQ(+r.lIntervalWifiCameraEvent, -1);
             EXPECT_EQ(+r.lIntervalWifiGetCommand, -1);
         }},
        {"texts longer than their fields are cut and terminated",
         {{"CameraIPAddress", std::string(40, '1')},
          {"JPEGAppPath", std::string(400, 'p')},
          {"RAWAppOption", std::string(259, 'a') + "\xC3\xA9"}},
         [](const _RAVEL_PROPERTY& r, const std::string&) {
             // Forty digits are cut to 15, the length of the longest dotted IPv4 address, such as
             // 255.255.255.255.
             EXPECT_EQ(std::string(r.ptchCameraIPAddress), std::string(15, '1'));
             // 400 characters are cut to 260. The text checked next has 259 letters and a two-byte
             // character, 261 bytes in all, so a cut at 260 would keep half of that character.
             EXPECT_EQ(std::string(r.ptchJPEGAppPath), std::string(260, 'p'));
             // A two-byte character that does not fit is left out whole.
             EXPECT_EQ(std::string(r.ptchRAWAppOption), std::string(259, 'a'));
         }},
        {"numbers of the record's widths",
         {{"ProcessId", std::int64_t(1) << 40},
          {"ConnectType", std::int64_t(0x20)},
          {"WiFiDetectionMethod", std::int64_t(1)},
          {"hgDispMode", std::int64_t(-3)}},
         [](const _RAVEL_PROPERTY& r, const std::string&) {
             // 1 << 40 does not fit in 32 bits, so a narrower field or a cast on the way would
             // lose it.
             EXPECT_EQ(+r.processId, std::int64_t(1) << 40);
             EXPECT_EQ(+r.connectType, 0x20);
             EXPECT_EQ(+r.wifiDetectionMethod, 1);
             EXPECT_EQ(+r.hgDispMode, -3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(settingsFolder() + "/settings.plist", c.file);
        // A new zeroed record for each case, so that a value left by the case before cannot
        // satisfy the check.
        _RAVEL_PROPERTY record{};
        ASSERT_EQ(ReadProperty(&record), 0);
        c.check(record, picturesFolder());
    }
}

TEST_F(SettingsTest, WriteReplacesTheFileAndDropsTheKeysOnlyTheFileSets)
{
    writeFile(settingsFolder() + "/settings.plist",
              {{"IntervalWifiSession", std::int64_t(500)}, {"UseSerialTag", true}, {"TransferRAW", true}});
    ASSERT_EQ(ReadProperty(&m_record), 0);
    // Shows that the interval had reached the record before the write, so its absence from the
    // file below is the doing of WriteProperty.
    EXPECT_EQ(+m_record.lIntervalWifiSession, 500);
    m_record.boCardRAW = false;
    ASSERT_EQ(WriteProperty(&m_record), 0);
    const plist::Dictionary file = readFile(settingsFolder() + "/settings.plist");
    EXPECT_EQ(file.count("IntervalWifiSession"), 0u);
    EXPECT_EQ(file.count("UseSerialTag"), 0u);
    EXPECT_EQ(file.at("CardRAW").boolean(), std::optional<bool>(false));
    _RAVEL_PROPERTY again{};
    // Without the key in the new file the interval reads as -1 again; the 500 read earlier is not
    // carried over.
    ReadProperty(&again);
    EXPECT_EQ(+again.lIntervalWifiSession, -1);
}

TEST_F(SettingsTest, FallbackFileBesideTheBridgeIsReadButNotCopied)
{
    writeFile(m_bridgeFolder + "/settings.plist",
              {{"TransferJPEG", false}, {"ConnectType", std::int64_t(0x10)}, {"UseSerialTag", true}});
    ASSERT_EQ(ReadProperty(&m_record), 0);
    EXPECT_FALSE(m_record.boTransferJPEG);
    EXPECT_EQ(+m_record.connectType, 0x10);
    // Unlike a first start with no file at all, a read that finds the fallback leaves the settings
    // folder without a file of its own.
    EXPECT_FALSE(fs::exists(settingsFolder() + "/settings.plist"));
    _RAVEL_INFO info;
    ReadUseSerialTag(&info);
    EXPECT_TRUE(info.boUseSerialTag);

    // The write goes to the settings folder, not back to the fallback. It carries the connection
    // type, 0x10, which came from the fallback through the record, but not UseSerialTag, which is
    // not among the written keys.
    ASSERT_EQ(WriteProperty(&m_record), 0);
    EXPECT_EQ(readFile(settingsFolder() + "/settings.plist").at("ConnectType").integer(), 0x10);
    ReadUseSerialTag(&info);  // the settings folder's own file now, without the key
    // The fallback still says true. Once the settings folder has its own file, that file alone is
    // asked, and a key it lacks is not looked up in the fallback.
    EXPECT_FALSE(info.boUseSerialTag);
}

TEST_F(SettingsTest, UnreadableFileKeepsTheLastGoodRecord)
{
    const std::string file = settingsFolder() + "/settings.plist";
    // The broken text is written raw, because the fixture's own writeFile can only produce a
    // well-formed property list.
    fs::create_directories(settingsFolder());
    // Unreadable from the start: the record of a new file.
    testsupport::writeFile(file, "<plist><dict><key>TransferJPEG");
    // Unreadable content is not reported as a failure: the call still returns 0 and fills the
    // record.
    ASSERT_EQ(ReadProperty(&m_record), 0);
    EXPECT_TRUE(m_record.boTransferJPEG && m_record.boTransferRAW);
    EXPECT_EQ(+m_record.connectType, 1);
    EXPECT_EQ(std::string(m_record.ptchStorageSavePath), picturesFolder());
    EXPECT_EQ(+m_record.lIntervalWifiSession, -1);
    // Neither replaced nor repaired.
    EXPECT_EQ(testsupport::readFile(file), "<plist><dict><key>TransferJPEG");

    // Once read, the record stays as the file last said while the file cannot be read: cut in half, or a
    // property list that holds no dictionary.
    writeFile(file, {{"TransferJPEG", false},
                     {"TransferRAW", true},
                     {"ConnectType", std::int64_t(0x10)},
                     {"UseSerialTag", true},
                     {"IntervalWifiSession", std::int64_t(700)}});
    ASSERT_EQ(ReadProperty(&m_record), 0);
    // Taken as raw text, so that half of it is a real property list broken off in the middle. The
    // array in the second case does parse and fails only for its type.
    const std::string good = testsupport::readFile(file);
    for (const std::string& broken : {good.substr(0, good.size() / 2), std::string("<plist><array/></plist>")}) {
        testsupport::writeFile(file, broken);
        // The caller's record starts out zeroed, so the values checked below must be ones the
        // reader itself kept from the last good read.
        _RAVEL_PROPERTY record{};
        ASSERT_EQ(ReadProperty(&record), 0);
        EXPECT_FALSE(record.boTransferJPEG);
        EXPECT_TRUE(record.boTransferRAW);
        // The kept values differ from those of a new file: 0x10 against 1, 700 against -1, and
        // TransferJPEG false against true. A fall back to the defaults would therefore show.
        EXPECT_EQ(+record.connectType, 0x10);
        EXPECT_EQ(+record.lIntervalWifiSession, 700);
        _RAVEL_INFO info;
        ReadUseSerialTag(&info);
        // The serial tag is read by a separate call, and it too keeps its last good value while
        // the file is broken.
        EXPECT_TRUE(info.boUseSerialTag);
    }
    // A readable file is read again.
    writeFile(file, {{"TransferJPEG", true}, {"TransferRAW", false}});
    ASSERT_EQ(ReadProperty(&m_record), 0);
    EXPECT_TRUE(m_record.boTransferJPEG);
    EXPECT_FALSE(m_record.boTransferRAW);
}

// The bridge deletes on the camera every picture of a kind that is neither transferred nor kept on the card: only
// a file that says so reads that way. A key that is missing or holds another kind of value reads as a new file
// has it, and a value that is not understood is told once, with the value used instead.
TEST_F(SettingsTest, AMissingOrMistypedValueReadsAsANewFileHasIt)
{
    struct Case {
        const char* what;
        plist::Dictionary file;
        // The expected flags, in the order in which the table's rows give them.
        bool transferJPEG, transferRAW, cardJPEG, cardRAW;
        std::int64_t connectType;
    };
    // An integer 0 counts as a plain false, while a real 0.0 or the text "NO" is not understood
    // and leaves the flag true. Text is not turned into a number either: "16" gives connection
    // type 1, not 16.
    const Case cases[] = {
        {"no key at all", {}, true, true, true, true, 1},
        {"the four flags as strings and reals",
         {{"TransferJPEG", "NO"}, {"TransferRAW", "false"}, {"CardJPEG", 0.0}, {"CardRAW", ""}},
         true,
         true,
         true,
         true,
         1},
        {"neither transferred nor kept, said in so many words",
         {{"TransferJPEG", false}, {"CardJPEG", false}, {"TransferRAW", std::int64_t(0)}, {"CardRAW", false}},
         false,
         false,
         false,
         false,
         1},
        {"one flag said, the rest missing", {{"TransferRAW", false}}, true, false, true, true, 1},
        {"a connection type that is no number", {{"ConnectType", "16"}}, true, true, true, true, 1},
        {"a connection type as a number", {{"ConnectType", std::int64_t(0x10)}}, true, true, true, true, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(settingsFolder() + "/settings.plist", c.file);
        _RAVEL_PROPERTY record{};
        ASSERT_EQ(ReadProperty(&record), 0);
        EXPECT_EQ(record.boTransferJPEG, c.transferJPEG);
        EXPECT_EQ(record.boTransferRAW, c.transferRAW);
        EXPECT_EQ(record.boCardJPEG, c.cardJPEG);
        EXPECT_EQ(record.boCardRAW, c.cardRAW);
        EXPECT_EQ(+record.connectType, c.connectType);
        // No row sets these three keys, so they read as in a new file, where they are false.
        EXPECT_FALSE(record.bFolderSync || record.bStorageSave || record.bDisplayFramerate);
    }

    // Told once while the value stays unreadable (the file is read at every pass), again once it was readable.
    const std::string file = settingsFolder() + "/settings.plist";
    const plist::Dictionary mistyped = {{"ConnectType", "USB"}, {"StorageSavePath", std::int64_t(7)}};
    // Reads the file once and returns just what that read wrote to stderr; an empty text means
    // nothing was told.
    auto readTold = [&] {
        testing::internal::CaptureStderr();
        ReadProperty(&m_record);
        return testing::internal::GetCapturedStderr();
    };
    writeFile(file, mistyped);
    const std::string first = readTold();
    // The message names the key, the kind of value found, the kind expected and the value used in
    // its place.
    EXPECT_NE(first.find("settings.plist: ConnectType holds a string, not an integer; 1 is used"), std::string::npos)
        << first;
    EXPECT_NE(
        first.find("settings.plist: StorageSavePath holds an integer, not a string; " + picturesFolder() + " is used"),
        std::string::npos)
        << first;
    EXPECT_EQ(std::string(m_record.ptchStorageSavePath), picturesFolder());
    // The same unreadable values a second time: nothing is told.
    EXPECT_EQ(readTold(), "");
    // ConnectType becomes readable and StorageSavePath goes missing. A missing key is not
    // reported, and the good read makes the next bad ConnectType count as new.
    writeFile(file, {{"ConnectType", std::int64_t(1)}});
    EXPECT_EQ(readTold(), "");
    writeFile(file, mistyped);
    EXPECT_NE(readTold().find("ConnectType holds a string"), std::string::npos);
}

TEST_F(SettingsTest, FoldersFollowTheOptionWord)
{
    const std::string support = m_home.path() + "/.local/share/com.korvalux/";
    const std::string documents = m_home.path() + "/Documents/KORVALUX";
    struct Case {
        unsigned long options;
        std::string host;
        std::string documents;
    };
    // With both bits set the main program wins. The plugin bit alone changes the support folder
    // but not the documents folder.
    const Case cases[] = {
        {0, "KORVALUX Tether Plugin", documents},
        {OPTION_MAIN_PROGRAM, "KORVALUX Ombrix", documents + "/Ombrix"},
        {OPTION_PRO_PLUGIN, "KORVALUX VLM Tether Plugin PRO", documents},
        {OPTION_MAIN_PROGRAM | OPTION_PRO_PLUGIN, "KORVALUX Ombrix", documents + "/Ombrix"},
    };
    for (const Case& c : cases) {
        SetRavelOption(c.options);
        char out[RAVEL_PATH_TEXT];
        MakeDafaultPathForMac(out, false);
        EXPECT_EQ(std::string(out), support + c.host);
        MakeDafaultPathForMac(out, true);
        EXPECT_EQ(std::string(out), support + c.host + "/CONDITIONS");
        // Checked only in the first case, whose folder nothing has made yet. The second and fourth
        // cases share the "KORVALUX Ombrix" folder, so by the fourth it exists already.
        if (c.options == 0) {
            EXPECT_FALSE(fs::exists(out));  // only GetDefaultPath creates it
        }
        GetDefaultPath(out, true);
        EXPECT_TRUE(fs::is_directory(out));
        GetUserDocumentsPath(out, false);
        EXPECT_EQ(std::string(out), c.documents);
        GetUserDocumentsPath(out, true);
        // The CONDITIONS folder lies directly under the common documents folder; the main
        // program's "/Ombrix" part is not in this path.
        EXPECT_EQ(std::string(out), documents + "/CONDITIONS");
    }
    // Follows the option word left by the last case, which has the main program bit set. The
    // default shortcut file follows the module path instead.
    EXPECT_EQ(ShortcutFilePath(), support + "KORVALUX Ombrix/CONDITIONS/Shortcut.plist");
    EXPECT_EQ(ShortcutDefaultFilePath(), m_bridgeFolder + "/ShortcutDefault.plist");
}

TEST_F(SettingsTest, OldSettingsAreCopiedOnceAndOnlyIntoAMissingSettingsFolder)
{
    const std::string old = m_home.path() + "/Documents/KORVALUX/CONDITIONS/Ombrix";
    writeFile(old + "/settings.plist", {{"ConnectType", std::int64_t(0x20)}});
    testsupport::writeFile(old + "/Shortcut.plist", "shortcuts");
    // Has to come before the first ReadProperty, which would create the settings folder and so
    // prevent the copy.
    CopySettingsFiles();
    EXPECT_EQ(testsupport::readFile(settingsFolder() + "/Shortcut.plist"), "shortcuts");
    ReadProperty(&m_record);
    EXPECT_EQ(+m_record.connectType, 0x20);

    // Once the settings folder exists nothing is copied, even into an empty one.
    fs::remove_all(settingsFolder());
    // The old files are still in their place, so a folder that stays empty shows that its mere
    // existence stops the copy.
    fs::create_directories(settingsFolder());
    CopySettingsFiles();
    EXPECT_TRUE(fs::is_empty(settingsFolder()));
}
