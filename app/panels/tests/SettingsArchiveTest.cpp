// The panels' settings archive: "AppSettings.plist" in the folder the bridge gives, and the process-wide cache of
// the members registered as cache-only.
#include <filesystem>
#include <functional>

#include "PanelFixture.h"
#include "host/PropertyList.h"
#include "panels/framework/ControlSettingArchive.h"

namespace panelstest {
namespace {

namespace plist = host::plist;

// A panel that registers a member of every kind, once for the file and once for the cache only.
class SettingsPanel : public KVTBase {
public:
    // The id, as decimal text, is the key of the panel's entry, so 600 is stored under "600" and
    // two panels of one id share an entry.
    explicit SettingsPanel(std::uint32_t id) : KVTBase(id) {}
    void OnNotify(std::uint64_t, std::uint64_t) override {}
    void Enable() override {}
    void Disable() override {}
    void Refresh() override {}

    // One member for each kind of setting. The text and the bytes have small fixed sizes, so that
    // stored values can be longer than they are.
    struct Members {
        std::int32_t number = 0;
        std::uint8_t flag = 0;
        char text[8] = {};
        std::string string;
        std::uint8_t bytes[6] = {};
        std::int64_t wide = 0;
    };
    Members file, cached;

    // The base class registers first and adds m_bShowCtrl, the seventh member of a saved entry
    // beside the six of the file set.
    void RegisterSettings() override
    {
        KVTBase::RegisterSettings();
        registerMembers(file, "", 0);
        // Both sets belong to one id, so the prefix is what keeps their names apart.
        registerMembers(cached, "cached_", 1);
    }
    // Gives every member a value that depends on the seed, so a value from the wrong panel, set or
    // save shows up in a comparison.
    void Fill(Members& m, int seed)
    {
        // Too large for 16 bits and negative, so a narrowed or unsigned number would not come back
        // the same.
        m.number = -70000 - seed;
        m.flag = static_cast<std::uint8_t>(5 + seed);  // any byte but 0 stands for true
        std::snprintf(m.text, sizeof m.text, "txt%d", seed);
        m.string = "a longer text " + std::to_string(seed);
        // Seed 1 gives 16 to 21 and seed 3 gives 48 to 53.
        for (std::size_t i = 0; i < sizeof m.bytes; ++i)
            m.bytes[i] = static_cast<std::uint8_t>(seed * 16 + i);
        // Beyond 32 bits, so a passage through a narrower type would be noticed.
        m.wide = -(std::int64_t{1} << 40) - seed;
    }

private:
    void registerMembers(Members& m, const std::string& prefix, std::uint32_t cacheOnly)
    {
        // Two calls of six names fill the 12 places exactly. A thirteenth name could move the
        // strings, and with them the short texts kept inside the string objects, leaving the
        // registered pointers dangling.
        m_names.reserve(12);
        auto name = [&](const char* base) { return m_names.emplace_back(prefix + base).c_str(); };
        AddSetting(kSettingInt32, name("number"), &m.number, sizeof m.number, cacheOnly);
        AddSetting(kSettingBool, name("flag"), &m.flag, sizeof m.flag, cacheOnly);
        AddSetting(kSettingCString, name("text"), m.text, sizeof m.text, cacheOnly);
        // The pointer is to the string object itself, which has no fixed room, hence the size 0;
        // the other kinds give their size in bytes.
        AddSetting(kSettingString, name("string"), &m.string, 0, cacheOnly);
        AddSetting(kSettingBytes, name("bytes"), m.bytes, sizeof m.bytes, cacheOnly);
        AddSetting(kSettingInt64, name("wide"), &m.wide, sizeof m.wide, cacheOnly);
    }
    std::vector<std::string> m_names;  // reserved, so that the registered names stay where they are
};

void expectSame(const SettingsPanel::Members& a, const SettingsPanel::Members& b)
{
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_STREQ(a.text, b.text);
    EXPECT_EQ(a.string, b.string);
    EXPECT_EQ(std::memcmp(a.bytes, b.bytes, sizeof a.bytes), 0);
    EXPECT_EQ(a.wide, b.wide);
}

plist::Dictionary readRoot(const std::string& path)
{
    // The result is kept in a local because the pointer taken from it below points into it.
    auto read = plist::readFile(path);
    const auto* value = std::get_if<plist::Value>(&read);
    // A file that cannot be read, or whose root is no dictionary, gives an empty dictionary, so
    // callers fail on a missing key rather than on a null pointer.
    return value && value->dictionary() ? *value->dictionary() : plist::Dictionary{};
}

class SettingsArchive : public PanelFixture {
protected:
    // The settings are written before the service starts. A failed assertion here keeps the test
    // body from running, so the tests can count on an initialized session.
    void SetUp() override
    {
        PanelFixture::SetUp();
        WriteSettings();
        StartService();
        ASSERT_TRUE(Session().m_bInitialized);
    }
};

// One panel saves with seed 1 in the file set and seed 2 in the cached set. The two stores are
// inspected directly, then a fresh panel of the same id loads from both.
TEST_F(SettingsArchive, EveryKindRoundTripsAndCacheOnlyMembersStayOutOfTheFile)
{
    RefHolder<SettingsPanel> saved = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(600));
    saved->Fill(saved->file, 1);
    saved->Fill(saved->cached, 2);
    saved->SetShowCtrl(true);
    saved->SaveSettings();

    // The file holds the file members under "600", by kind; the cache-only ones are in the cache instead.
    const plist::Dictionary root = readRoot(SettingsFile());
    ASSERT_TRUE(root.count("600"));
    const plist::Dictionary& entry = *root.at("600").dictionary();
    // Six file members and m_bShowCtrl; any cached name in the file would raise the count.
    EXPECT_EQ(entry.size(), 7u);
    EXPECT_EQ(entry.at("m_bShowCtrl"), plist::Value(true));
    EXPECT_EQ(entry.at("number"), plist::Value(std::int64_t{-70001}));
    // The member holds 6, but a boolean is stored as true and not as its byte.
    EXPECT_EQ(entry.at("flag"), plist::Value(true));
    EXPECT_EQ(entry.at("text"), plist::Value("txt1"));
    EXPECT_EQ(entry.at("string"), plist::Value("a longer text 1"));
    EXPECT_EQ(entry.at("bytes"), plist::Value(plist::Data{16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(entry.at("wide"), plist::Value(-(std::int64_t{1} << 40) - 1));
    const plist::Dictionary cache = GetSettingCache();
    ASSERT_TRUE(cache.count("600"));
    // The six cached members alone, since m_bShowCtrl goes to the file.
    EXPECT_EQ(cache.at("600").dictionary()->size(), 6u);
    EXPECT_EQ(cache.at("600").find("cached_string")->string()->c_str(), std::string("a longer text 2"));

    // Starts with zeros and empty strings, so whatever matches afterwards came from the archive.
    RefHolder<SettingsPanel> loaded = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(600));
    loaded->LoadSettings();
    // Fill writes only to the members it is given, so the saved panel can also build the expected
    // values.
    SettingsPanel::Members expected;
    saved->Fill(expected, 1);
    expected.flag = 1;  // a boolean comes back as 1
    expectSame(loaded->file, expected);
    saved->Fill(expected, 2);
    expected.flag = 1;
    expectSame(loaded->cached, expected);
    EXPECT_TRUE(loaded->GetShowCtrl());

    // A panel of an id without an entry keeps what it has.
    RefHolder<SettingsPanel> other = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(601));
    // Filled before loading, so that a load which cleared or replaced members would show.
    other->Fill(other->file, 9);
    other->LoadSettings();
    saved->Fill(expected, 9);
    expectSame(other->file, expected);
}

TEST_F(SettingsArchive, StoredValuesNeverReachBeyondTheirMembers)
{
    // Written by another build: a text longer than its member, raw bytes of another length, numbers as booleans
    // and booleans as numbers, a number a 32-bit member cannot hold.
    plist::Dictionary entry = {
        {"text", plist::Value("far too long for eight")},
        {"bytes", plist::Value(plist::Data{1, 2, 3})},
        {"flag", plist::Value(std::int64_t{7})},
        {"number", plist::Value(true)},
        {"cached_bytes", plist::Value(plist::Data{9, 9, 9, 9, 9, 9, 9, 9, 9, 9})},
        {"cached_number", plist::Value(std::int64_t{4294967295})},
    };
    std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
    ASSERT_TRUE(plist::writeXmlFile(SettingsFile(), plist::Value(plist::Dictionary{{"602", plist::Value(entry)}})));
    RefHolder<SettingsPanel> panel = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(602));
    // Both sets hold seed 3 beforehand, which makes visible which bytes and numbers the load
    // leaves alone.
    panel->Fill(panel->file, 3);
    panel->Fill(panel->cached, 3);
    panel->LoadSettings();
    // Seven characters and the terminating null fill the eight bytes.
    EXPECT_STREQ(panel->file.text, "far too");
    // Three bytes come from the file; the others are seed 3's, 3 * 16 + 3 = 51 and the two after
    // it.
    const std::uint8_t bytes[6] = {1, 2, 3, 51, 52, 53};  // the rest of the member as it was
    EXPECT_EQ(std::memcmp(panel->file.bytes, bytes, 6), 0);
    EXPECT_EQ(panel->file.flag, 1);
    EXPECT_EQ(panel->file.number, 1);
    // A member of the file's entry is read whatever its flag; the cache-only one takes six of the ten bytes.
    const std::uint8_t nines[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(std::memcmp(panel->cached.bytes, nines, 6), 0);
    // 4294967295 is 2^32 - 1, whose 32 bits read as -1 when signed. The member keeps -70000 - 3
    // instead.
    EXPECT_EQ(panel->cached.number, -70003) << "left out, not narrowed to -1";
}

// A panel that does something more once it has loaded.
class LoadingPanel : public SettingsPanel {
public:
    LoadingPanel(std::uint32_t id, std::function<void()> after) : SettingsPanel(id), m_after(std::move(after)) {}
    void LoadSettings() override
    {
        // The load comes first, so the added action runs only once the file has been read.
        SettingsPanel::LoadSettings();
        // Calling an empty std::function throws, so a panel without an action is let through here.
        if (m_after)
            m_after();
    }

private:
    std::function<void()> m_after;
};

// The number in the file is raised behind the panels' backs, so the number a panel loads tells
// which state of the file it was given.
TEST_F(SettingsArchive, AHostReadsTheFileOnceForAllItsPanelsAndAgainAfterASave)
{
    // Both entries get the same number. The assertion inside the lambda leaves only the lambda,
    // not the test.
    const auto write = [this](std::int64_t number) {
        const plist::Dictionary entry = {{"number", plist::Value(number)}};
        std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
        ASSERT_TRUE(plist::writeXmlFile(SettingsFile(), plist::Value(plist::Dictionary{{"641", plist::Value(entry)},
                                                                                       {"642", plist::Value(entry)}})));
    };
    write(1);
    // The first panel changes the file once it has read it: the others still load what the host read.
    PanelHost& host = Host({Entry("first", [&] { return new LoadingPanel(640, [&] { write(2); }); }),
                            Entry("second", [] { return new SettingsPanel(641); })});
    // The cast holds because the second entry's factory makes the panel of id 641.
    auto* second = static_cast<SettingsPanel*>(host.FindPanel(641));
    // The file already holds 2 at this point, so the 1 can only come from the host's single read.
    EXPECT_EQ(second->file.number, 1);
    second->LoadSettings();
    EXPECT_EQ(second->file.number, 2) << "read anew by a load on its own";

    RefHolder<SettingsPanel> third = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(642));
    {
        // While this object lives, loads share one read of the file: the next load reads 2, and
        // the 3 written after it stays unseen.
        const ControlSettingReadOnce readOnce;
        second->LoadSettings();
        write(3);
        third->LoadSettings();
        EXPECT_EQ(third->file.number, 2);
        // The save puts the second panel's entry into the file as it now stands. Had it built on
        // the shared read, the entry of 642 would have gone back to 2 and the last check would
        // fail.
        second->SaveSettings();
        third->LoadSettings();
        EXPECT_EQ(third->file.number, 3) << "the file a save leaves is read again";
    }
}

// Entry 610 belongs to the panel under test. Entry 611 has no panel here, so it can reach the new
// file only by being carried over.
TEST_F(SettingsArchive, TheFirstSaveCarriesTheDocumentsSideFileForwardAndLeavesItAsItIs)
{
    std::filesystem::create_directories(std::filesystem::path(DocumentsSettingsFile()).parent_path());
    const plist::Dictionary older = {
        {"610", plist::Value(plist::Dictionary{{"number", plist::Value(std::int64_t{42})}})},
        {"611", plist::Value(plist::Dictionary{{"m_bShowCtrl", plist::Value(true)}})},
    };
    ASSERT_TRUE(plist::writeXmlFile(DocumentsSettingsFile(), plist::Value(older)));
    // The raw bytes are kept, since comparing parsed values would miss a file rewritten with the
    // same content.
    const std::string olderBytes = Bytes(DocumentsSettingsFile());
    // The older file is read only in place of a missing settings file, so one already present
    // would defeat the test.
    ASSERT_FALSE(std::filesystem::exists(SettingsFile()));

    RefHolder<SettingsPanel> panel = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(610));
    panel->LoadSettings();
    EXPECT_EQ(panel->file.number, 42) << "read from the documents-side file while the settings file is missing";
    // A new value separates what the panel saves from the 42 that was carried along.
    panel->file.number = 43;
    panel->SaveSettings();

    const plist::Dictionary root = readRoot(SettingsFile());
    EXPECT_EQ(root.at("611"), older.at("611"));
    EXPECT_EQ(root.at("610").find("number")->integer(), 43);
    EXPECT_EQ(Bytes(DocumentsSettingsFile()), olderBytes);
}

// The save must not overwrite a file it could not parse, yet the cached members still have to be
// kept and loaded.
TEST_F(SettingsArchive, AnUnreadableFileIsNeitherReadNorReplaced)
{
    std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
    // Breaks off after a key, with no value and no closing tags, so it cannot be parsed as a
    // property list.
    const std::string garbage = "<?xml version=\"1.0\"?><plist><dict><key>600</key>";
    {
        // The inner scope closes the stream, so the text is on disk before the panel saves.
        std::ofstream out(SettingsFile(), std::ios::binary);
        out << garbage;
    }
    RefHolder<SettingsPanel> panel = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(620));
    panel->Fill(panel->file, 4);
    panel->Fill(panel->cached, 5);
    panel->SaveSettings();
    EXPECT_EQ(Bytes(SettingsFile()), garbage);

    RefHolder<SettingsPanel> loaded = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(620));
    loaded->LoadSettings();
    EXPECT_EQ(loaded->file.number, 0) << "nothing from the file";
    EXPECT_EQ(loaded->cached.number, -70005) << "the cache is kept all the same";
}

using SettingsWithoutSession = PanelFixture;

// The plain fixture does not start the service, so there is no camera instance, and both saving
// and loading must do nothing.
TEST_F(SettingsWithoutSession, NothingIsReadOrWritten)
{
    ASSERT_EQ(CKVCamera::GetInstance(), nullptr);
    RefHolder<SettingsPanel> panel = RefHolder<SettingsPanel>::Adopt(new SettingsPanel(630));
    panel->Fill(panel->file, 6);
    panel->SaveSettings();
    // Differs from the -70006 that was filled in and saved, so a load that brought anything back
    // would change it.
    panel->file.number = 11;
    panel->LoadSettings();
    EXPECT_EQ(panel->file.number, 11);
    // Without a session not even the cache-only members are kept.
    EXPECT_FALSE(GetSettingCache().count("630"));
    for (const auto& [name, bytes] : tethertest::landedFiles(m_home.path(), true))
        EXPECT_EQ(name.find("AppSettings"), std::string::npos) << name;
}

}  // namespace
}  // namespace panelstest
