/*
 * Feeds small .strings texts to StringsTable::parse, a file to load and a test bundle to
 * localizedString, then compares what comes back. An unknown key gives the key itself, so a lookup
 * alone cannot tell a missing entry from one whose value equals its key. Where that matters,
 * size() settles it.
 */
#include "host/Strings.h"

#include <gtest/gtest.h>

#include "host/Bundle.h"
#include "testsupport/TempDir.h"

namespace {

using host::StringsTable;

TEST(Strings, ParsesEntriesCommentsAndEscapes)
{
    // The doubled backslashes leave single ones in the text, so the parser decodes the \U escapes,
    // not C++. Ud83d and Udcf7 form a surrogate pair: 0x10000 + 0x3d * 0x400 + 0xf7 = 0x1F4F7, one
    // character of four UTF-8 bytes. The leading bytes are a UTF-8 byte order mark, which must not
    // spoil the parse.
    const StringsTable t = StringsTable::parse(
        "\xEF\xBB\xBF/* A header comment\n spanning lines; with \"quotes\" = inside */\n"
        "\"TITLE\" = \"Camera\";  // trailing comment\n"
        "\"QUOTED\"=\"say \\\"cheese\\\"\";\n"
        "\"PATH\" = \"C:\\\\DCIM\";\n"
        "\"LINES\" = \"one\\ntwo\\tthree\";\n"
        "\"UNICODE\" = \"\\U00e9 \\U20AC \\Ud83d\\Udcf7\";\n"
        "  \"SPACED KEY\"   =   \"a // not a comment\"  ;\n"
        "bare_key = bare.value;\n"
        "\"SAME\";\n"
        "\"UTF8\" = \"F\xC3\xBCnf\";\n"
        "\"LAST\" = \"no semicolon\"");
    const std::pair<const char*, const char*> expected[] = {
        {"TITLE", "Camera"},
        {"QUOTED", "say \"cheese\""},
        {"PATH", "C:\\DCIM"},
        {"LINES", "one\ntwo\tthree"},
        {"UNICODE", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"SPACED KEY", "a // not a comment"},
        {"bare_key", "bare.value"},
        {"SAME", "SAME"},
        {"UTF8", "F\xC3\xBCnf"},
        {"LAST", "no semicolon"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(t.lookup(key), value) << key;
    // SAME would look up as SAME even if it had been dropped; the count of 10 shows that it was
    // stored.
    EXPECT_EQ(t.size(), std::size(expected));
}

TEST(Strings, MissingKeyGivesTheKey)
{
    const StringsTable t = StringsTable::parse("\"A\" = \"1\";");
    EXPECT_EQ(t.lookup("A"), "1");
    EXPECT_EQ(t.lookup("EXCLUSION_ERROR_TITLE"), "EXCLUSION_ERROR_TITLE");
    EXPECT_EQ(StringsTable::parse("").lookup(""), "");
}

TEST(Strings, MalformedEntryIsSkippedAndTheRestKept)
{
    const StringsTable t = StringsTable::parse(
        "\"GOOD1\" = \"a\";\n"
        "\"BROKEN\" \"x\";\n"     // no '='
        "\"ALSO; BROKEN\" = ;\n"  // no value; the ';' inside the key's quotes is no end
        "\"GOOD2\" = \"b\";\n"
        "\"OPEN\" = \"never closed;\n");
    EXPECT_EQ(t.lookup("GOOD1"), "a");
    EXPECT_EQ(t.lookup("GOOD2"), "b");
    EXPECT_EQ(t.lookup("BROKEN"), "BROKEN");
    // Shows that neither the broken entries nor the unclosed OPEN left anything in the table.
    EXPECT_EQ(t.size(), 2u);
}

TEST(Strings, LoadReadsAFileAndFailsForAMissingOne)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("T.strings"), "\"K\" = \"V\";\n");
    auto t = StringsTable::load(dir.file("T.strings"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->lookup("K"), "V");
    EXPECT_FALSE(StringsTable::load(dir.file("missing.strings")));
}

TEST(Strings, LocalizedStringLooksInTheBundlesTables)
{
    host::Bundle* b = host::Bundle::open(TEST_BUNDLE);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(host::localizedString(*b, "GREETING"), "Hello, \"world\"");
    EXPECT_EQ(host::localizedString(*b, "EXIT_MESSAGE"), "Quit?\nUnsaved work is lost.");
    EXPECT_EQ(host::localizedString(*b, "ALERT_TITLE", "Alerts"), "Alert");
    // Without a table name, the text in Alerts is not found.
    EXPECT_EQ(host::localizedString(*b, "ALERT_TITLE"), "ALERT_TITLE");
    EXPECT_EQ(host::localizedString(*b, "GREETING", "NoSuchTable"), "GREETING");
    b->release();
}

}  // namespace
