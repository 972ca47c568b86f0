/*
 * Checks reading and writing of property lists in XML and binary form, with sound values and with
 * input broken on purpose. everyKind gives the reference value, toXml and toBinary turn it into
 * bytes, and parsed unwraps what readBytes and readFile return, a variant of Value and ParseError.
 * For hostile shapes binaryOf and ref put a binary list together from raw object bytes. Bad input
 * has to come back as a ParseError, and a failed write has to leave the old file alone.
 */
#include "host/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "testsupport/TempDir.h"

namespace {

using namespace host::plist;
using namespace std::chrono;

// Counts from 1970. The binary format counts its dates from 2001-01-01T00:00:00Z, which is
// 978307200 on this scale.
Date at(std::int64_t unixSeconds) { return Date(seconds(unixSeconds)); }

// One value of every kind, with the edges of each: negative and extreme integers, empty and NUL-holding data,
// characters that XML must escape, dates before and after the property-list epoch.
Value everyKind()
{
    Dictionary nested{{"empty array", Array{}}, {"empty dict", Dictionary{}}};
    return Dictionary{
        {"string", "plain"},
        {"escaped", "a < b & c > \"d\" 'e'"},
        {"utf8", "F\xC3\xBC\x6E\x66 \xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"empty string", ""},
        {"integers", Array{0, 1, -1, 42, std::int64_t{INT64_MAX}, std::int64_t{INT64_MIN}, std::int64_t{-4294967296}}},
        {"reals", Array{0.1, -2.5e300, 1.0 / 3.0, 0.0}},
        {"booleans", Array{true, false}},
        {"data", Data{0x00, 0xFF, 0x10, 0x00}},
        {"empty data", Data{}},
        {"dates", Array{at(978307200), at(1615766400), at(0), at(-1000000000)}},
        {"nested", nested},
        {"array of dicts", Array{Dictionary{{"k", 1}}, Dictionary{{"k", "two"}}}},
    };
}

// On an error it records a failure and returns an empty Value, so the caller's comparison fails as
// well, instead of std::get throwing.
Value parsed(const std::variant<Value, ParseError>& result)
{
    if (auto* e = std::get_if<ParseError>(&result)) {
        ADD_FAILURE() << e->message;
        return {};
    }
    return std::get<Value>(result);
}

// Binary form of an XML property list, made by libplist itself; with fineDateMicros, the root dictionary also gets
// "fine date" at 2021-03-15T00:00:00Z plus that many microseconds (XML cannot carry them).
std::string toBinary(const std::string& xml, std::optional<std::int32_t> fineDateMicros = std::nullopt)
{
    plist_t node = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &node);
    EXPECT_NE(node, nullptr);
    // libplist takes seconds since 2001, hence the subtraction: 1615766400 - 978307200 =
    // 637459200. The dictionary takes over the new node, so freeing the root frees it too.
    if (fineDateMicros)
        plist_dict_set_item(node, "fine date", plist_new_date(1615766400 - 978307200, *fineDateMicros));
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    // The length is passed along because binary data holds NUL bytes, and the copy is made before
    // libplist frees its buffer.
    std::string bytes(bin, length);
    plist_to_bin_free(bin);
    plist_free(node);
    return bytes;
}

TEST(PropertyList, EveryKindRoundTripsThroughXmlFile)
{
    testsupport::TempDir dir;
    const Value original = everyKind();
    ASSERT_TRUE(writeXmlFile(dir.file("all.plist"), original));
    // Whole values are compared, so reals such as 0.1 and 1.0 / 3.0 have to survive the text form
    // without loss.
    EXPECT_EQ(parsed(readFile(dir.file("all.plist"))), original);
}

TEST(PropertyList, ReadsBinaryWithSubSecondDates)
{
    const Value original = everyKind();
    const std::string bin = toBinary(toXml(original), 250000);
    // Makes sure the input really is binary; otherwise this would test the XML reader once more.
    ASSERT_EQ(bin.compare(0, 6, "bplist"), 0);
    Value read = parsed(readBytes(bin.data(), bin.size()));
    ASSERT_NE(read.find("fine date"), nullptr);
    EXPECT_EQ(read.find("fine date")->date(), at(1615766400) + microseconds(250000));
    // The extra date is not in the original, so it has to go before the rest is compared.
    read.dictionary()->erase("fine date");
    EXPECT_EQ(read, original);
}

TEST(PropertyList, TypedAccessGivesNothingForOtherKinds)
{
    const Value v = everyKind();
    EXPECT_EQ(v.kind(), Kind::Dictionary);
    const Value* s = v.find("string");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->is(Kind::String));
    // Asking for the wrong kind gives an empty optional or a null pointer, and find on something
    // that is no dictionary finds nothing.
    EXPECT_EQ(s->integer(), std::nullopt);
    EXPECT_EQ(s->dictionary(), nullptr);
    EXPECT_EQ(s->find("x"), nullptr);
    EXPECT_EQ(v.find("absent"), nullptr);
    // Index 2 is the third integer of everyKind: 0, 1, -1.
    EXPECT_EQ(v.find("integers")->array()->at(2).integer(), -1);
    EXPECT_EQ(v.find("booleans")->array()->at(0).boolean(), true);
}

TEST(PropertyList, ReadsFilesWrittenByOthers)
{
    // Hand-written XML as other tools write it: a root array, whitespace and an integer beyond 32 bits.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
                            "  <integer>-9000000000</integer>\n  <true/>\n  <date>2021-03-15T00:00:00Z</date>\n"
                            "  <data>AAEC</data>\n  <real>1.5</real>\n</array>\n</plist>\n";
    const Value v = parsed(readBytes(xml.data(), xml.size()));
    EXPECT_EQ(v, Value(Array{std::int64_t{-9000000000}, true, at(1615766400), Data{0, 1, 2}, 1.5}));
}

TEST(PropertyList, MalformedInputGivesParseError)
{
    const std::string valid = toXml(everyKind());
    const std::string bin = toBinary(valid);
    // Deep nesting in bracket form, without any XML tag.
    const std::string deep = std::string(100000, '[');
    // 5000 arrays are opened and none is closed, so the text is both deep and incomplete.
    std::string deepXml = "<plist>";
    for (int i = 0; i < 5000; ++i)
        deepXml += "<array>";
    const std::string cases[] = {
        "",
        "garbage",
        "<plist><dict><string>a</string></dict></plist>",  // value without key
        "<plist><array><string>a</array></plist>",
        valid.substr(0, valid.size() / 2),
        bin.substr(0, bin.size() - 1),
        bin.substr(0, 40),
        "bplist00",
        deepXml,
        deep,
    };
    for (const std::string& c : cases)
        EXPECT_TRUE(std::holds_alternative<ParseError>(readBytes(c.data(), c.size()))) << c.substr(0, 60);
    // A null pointer with length 0 counts as empty input and is refused like the empty string
    // above.
    EXPECT_TRUE(std::holds_alternative<ParseError>(readBytes(nullptr, 0)));
}

TEST(PropertyList, BinaryStringOrKeyHoldingNulIsRefused)
{
    // libplist aborts on such strings; they must come back as errors instead. UTF-16 strings too.
    const std::string xml = toXml(Value(Dictionary{{"KEYQ", "valQ"}, {"u", "\xE2\x82\xAC\xE2\x82\xAC"}}));
    const std::string bin = toBinary(xml);
    // Binary lists store text beyond ASCII as big-endian UTF-16, so the two euro signs of the
    // value appear as the bytes 20 AC 20 AC.
    for (const std::string& text : {std::string("KEYQ"), std::string("valQ"), std::string("\x20\xAC\x20\xAC")}) {
        std::string patched = bin;
        const auto at = patched.find(text);
        ASSERT_NE(at, std::string::npos) << text;
        // Overwrites the last byte in place, so lengths and offsets in the file still hold and the
        // NUL is the only thing wrong.
        patched[at + text.size() - 1] = '\0';
        // A UTF-16 character has two bytes and both must be zero to make a NUL: 20 AC 20 AC
        // becomes 20 AC 00 00.
        if (text[0] == '\x20')
            patched[at + text.size() - 2] = '\0';
        EXPECT_TRUE(std::holds_alternative<ParseError>(readBytes(patched.data(), patched.size()))) << text;
    }
}

// A binary property list of the given objects (each marker and contents), 4-byte offsets and references.
std::string binaryOf(const std::vector<std::string>& objects)
{
    // Writes the lowest n bytes of v, highest first: be(258, 4) gives 00 00 01 02.
    auto be = [](std::uint64_t v, int n) {
        std::string out;
        for (int i = n - 1; i >= 0; --i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    std::string bytes = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& o : objects) {
        // Offsets count from the start of the file, so the first object lies at 8, right after the
        // header.
        offsets.push_back(bytes.size());
        bytes += o;
    }
    const std::size_t table = bytes.size();
    for (std::size_t o : offsets)
        bytes += be(o, 4);
    // The trailer has 32 bytes: six zeros, the sizes of an offset and of a reference (4 each),
    // then three 8-byte numbers for the object count, the root and the start of the offset table.
    // The root is object 0, so callers must put the outermost object first.
    return bytes + std::string(6, '\0') + "\x04\x04" + be(objects.size(), 8) + be(0, 8) + be(table, 8);
}

// Has to match the reference size of 4 in the trailer that binaryOf writes. ref(1) gives 00 00 00
// 01.
std::string ref(std::uint32_t index)
{
    return {static_cast<char>(index >> 24), static_cast<char>(index >> 16), static_cast<char>(index >> 8),
            static_cast<char>(index)};
}

TEST(PropertyList, HostileNestingIsRefusedWithoutExhaustingStackOrMemory)
{
    // A chain of 100000 one-element arrays, and 64 levels of arrays that refer twice to the next (2^64 objects
    // once copied out).
    std::vector<std::string> chain, shared;
    // In an array marker the high half A means array and the low half is the number of elements,
    // so each A1 is followed by one reference, here to the next object.
    for (std::uint32_t i = 0; i + 1 < 100000; ++i)
        chain.push_back("\xA1" + ref(i + 1));
    // The marker 08 is the value false, the leaf at which the chain ends.
    chain.push_back("\x08");
    // The file holds just 64 objects, but a reader that copies each reference doubles its work at
    // every level: ten levels down there are already 1024 copies. A limit on depth or file size
    // alone need not catch this.
    for (std::uint32_t i = 0; i + 1 < 64; ++i)
        shared.push_back("\xA2" + ref(i + 1) + ref(i + 1));
    shared.push_back("\x08");
    std::string deepXml = "<plist>", deepDicts = "<plist>";
    // Unlike the open arrays of the malformed cases, these are closed properly, so the depth is
    // the only reason to refuse them.
    for (int i = 0; i < 300000; ++i) {
        deepXml += "<array>";
        deepDicts += "<dict><key>k</key>";
    }
    // The innermost key needs a value, or the text would be malformed for another reason.
    deepDicts += "<true/>";
    for (int i = 0; i < 300000; ++i) {
        deepXml += "</array>";
        deepDicts += "</dict>";
    }
    for (const std::string& c : {binaryOf(chain), binaryOf(shared), deepXml + "</plist>", deepDicts + "</plist>"})
        EXPECT_TRUE(std::holds_alternative<ParseError>(readBytes(c.data(), c.size())));

    // Ordinary nesting, and a little sharing, still read.
    std::string fine = "<plist>";
    // Each round opens one level that stays open. The tag inside the XML comment and the
    // self-closing array must not add to the depth.
    for (int i = 0; i < 100; ++i)
        fine += "<array><!-- <array> --><array/>";
    for (int i = 0; i < 100; ++i)
        fine += "</array>";
    EXPECT_TRUE(std::holds_alternative<Value>(readBytes(fine.data(), fine.size())));
    // Object 0 refers twice to object 1, which refers twice to object 2, the value true (marker
    // 09). Three objects thus become two arrays of two values each.
    const std::string few = binaryOf({"\xA2" + ref(1) + ref(1), "\xA2" + ref(2) + ref(2), "\x09"});
    EXPECT_EQ(parsed(readBytes(few.data(), few.size())), Value(Array{Array{true, true}, Array{true, true}}));
}

TEST(PropertyList, EveryTruncationOfBinaryAndXmlIsSafe)
{
    const std::string xml = toXml(Value(Dictionary{{"a", Array{1, "two", 3.0, Data{1, 2}}}, {"b", true}}));
    const std::string bin = toBinary(xml);
    // Stops one byte short of the full size, so each input really is cut. The trailer sits at the
    // end of the file, so even the smallest cut damages it.
    for (std::size_t n = 0; n < bin.size(); ++n)
        EXPECT_TRUE(std::holds_alternative<ParseError>(readBytes(bin.data(), n))) << n;
    for (std::size_t n = 0; n < xml.size(); ++n)
        readBytes(xml.data(), n);  // must not crash or hang; some prefixes are complete documents
}

TEST(PropertyList, ReadFileRefusesWhatIsNoRegularFile)
{
    testsupport::TempDir dir;
    // Nobody writes to this FIFO, so a plain blocking open would hang the test.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("missing.plist"), dir.path(), dir.file("fifo")})
        EXPECT_TRUE(std::holds_alternative<ParseError>(readFile(path))) << path;
}

TEST(PropertyList, WriteReplacesAtomicallyAndKeepsMode)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("settings.plist");
    ASSERT_TRUE(writeXmlFile(path, Dictionary{{"v", 1}}));
    // Set between the two writes: the second write replaces the file, and the new one has to take
    // over this mode from the old.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(writeXmlFile(path, Dictionary{{"v", 2}}));
    EXPECT_EQ(parsed(readFile(path)).find("v")->integer(), 2);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask leaves just the permission bits and drops the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A value that cannot be written leaves the old file as it was; no temporary file stays behind.
    EXPECT_TRUE(toXml(Value(std::string("a\0b", 3))).empty());
    // The three-byte string holds a NUL, for which toXml returns empty text, so there is nothing
    // to write and the old file must stay.
    EXPECT_FALSE(writeXmlFile(path, Dictionary{{"v", std::string("a\0b", 3)}}));
    // 200 years of 365 days after 1970 end in 2169, a date the writer has to refuse.
    EXPECT_FALSE(writeXmlFile(path, Dictionary{{"v", Date(hours(24 * 365 * 200))}}));
    EXPECT_EQ(parsed(readFile(path)).find("v")->integer(), 2);
    // A missing folder is not created; the write fails.
    EXPECT_FALSE(writeXmlFile(dir.file("no/such/folder.plist"), Dictionary{}));
    // Counts what is left in the folder: settings.plist alone, with nothing from the failed
    // writes.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

}  // namespace
