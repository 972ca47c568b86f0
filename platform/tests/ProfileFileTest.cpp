/*
 * Checks reading and writing of ini files through GetPrivateProfileString and
 * WritePrivateProfileString, plus read_line, which cuts a stream into lines. Each test works in a
 * temporary folder of its own. Most reads go through get, which also checks the returned length.
 * The table of write cases compares the whole file afterwards, so unrelated lines are covered too,
 * and then reads the new value back with get. A write replaces the file as a whole, and refused
 * arguments leave it as it was.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ProfileFile.h"
#include "testsupport/TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The order of the lines matters. NameX stands ahead of Name, so a prefix match would return
// "other" instead of "Q1", and Last exists only in [Other], so a search in [Camera] that ran on
// past the next header would return "tail".
const std::string kProfile = "[Camera]\n"
                             "NameX=other\n"
                             "Name=Q1\n"
                             "Mode=a=b=c\n"
                             "CR=yes\r\n"
                             "Empty=\n"
                             "\n"
                             "[Other]\n"
                             "Name=second\n"
                             "Last=tail";  // no newline at the end

// The file must exist: for a missing one the buffer stays filled with '#', without a terminator to
// end the string. The returned length has to equal the text without its terminator, also when the
// value was cut.
std::string get(const std::string& path, const char* section, const char* key, const char* fallback = "default",
                size_t size = 64)
{
    std::vector<char> buffer(size + 1, '#');
    size_t length = GetPrivateProfileString(section, key, fallback, buffer.data(), size, path.c_str());
    std::string text(buffer.data());
    EXPECT_EQ(length, text.size()) << section << "/" << (key ? key : "(null)");
    return text;
}

TEST(ProfileRead, SectionAndExactKeyLookup)
{
    TempDir dir;
    std::string path = dir.file("a.ini");
    writeFile(path, kProfile);
    // A null key gives the fallback here, whereas Windows would return the list of keys. Section
    // names are case-sensitive.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Camera", "Name", "Q1"},                                      // not the earlier NameX
        {"Camera", "NameX", "other"},   {"Camera", "Nam", "default"},  // a prefix is no key
        {"Camera", "Mode", "a=b=c"},                                   // the value keeps its own "="
        {"Camera", "CR", "yes"},        {"Camera", "Empty", ""},
        {"Camera", "Last", "default"},                              // the next section ends the search
        {"Other", "Name", "second"},    {"Other", "Last", "tail"},  // last line without a newline
        {"Missing", "Name", "default"}, {"Camera", "", "default"},
        {"Camera", nullptr, "default"}, {"camera", "Name", "default"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(path, c.section, c.key), c.expected) << c.section << "/" << (c.key ? c.key : "(null)");
}

TEST(ProfileRead, OutputsAreCutAndTerminated)
{
    TempDir dir;
    std::string path = dir.file("a.ini");
    std::string longValue(700, 'v');
    writeFile(path, "[S]\nK=" + longValue + "\n");
    EXPECT_EQ(get(path, "S", "K", "", 800), longValue);  // lines are not limited to the classic 511 characters
    // The size includes the terminator, so 5 leaves room for four characters; the fallback is cut
    // in the same way, 4 giving "fal".
    EXPECT_EQ(get(path, "S", "K", "", 5), "vvvv");
    EXPECT_EQ(get(path, "S", "missing", "fallback", 4), "fal");
    EXPECT_EQ(get(path, "S", "missing", nullptr), "");
}

TEST(ProfileRead, MissingFileLeavesTheBufferUntouched)
{
    TempDir dir;
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The fallback is not copied when the file is missing, so a caller that wants a default in
    // this case must fill the buffer beforehand.
    EXPECT_EQ(GetPrivateProfileString("S", "K", "default", buffer, sizeof buffer, dir.file("none.ini").c_str()), 0u);
    EXPECT_EQ(buffer[0], '#');
}

TEST(ProfileRead, ReadLineCutsLongLinesAndReturnsTheLastLine)
{
    TempDir dir;
    std::string path = dir.file("lines.txt");
    writeFile(path, "abcdefgh\r\nxy\n\nlast");
    FILE* stream = std::fopen(path.c_str(), "r");
    ASSERT_NE(stream, nullptr);
    // Room for four characters: the first line gives "abcd" and its rest is skipped, so the next
    // call starts at "xy". The blank line comes back as an empty string and does not end the loop.
    char buffer[5];
    std::vector<std::string> lines;
    while (read_line(stream, buffer, sizeof buffer))
        lines.emplace_back(buffer);
    std::fclose(stream);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "xy", "", "last"}));
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(ProfileWrite, PlacesTheLineAndKeepsEverythingElse)
{
    // A new key goes after the last non-blank line of its section, so the blank line before [B]
    // stays a separator. A new section gets a blank line in front, and a last line without a
    // newline gets one.
    const WriteCase cases[] = {
        {"replaces the key in place", "[A]\nx=1\nk=old\ny=2\n[B]\nk=b\n", "A", "k", "new",
         "[A]\nx=1\nk=new\ny=2\n[B]\nk=b\n"},
        {"a prefix is another key", "[A]\nkey2=1\n", "A", "key", "v", "[A]\nkey2=1\nkey=v\n"},
        {"new key at the end of its section, not in a later one", "[A]\nx=1\n\n[B]\nk=b\n", "A", "k", "v",
         "[A]\nx=1\nk=v\n\n[B]\nk=b\n"},
        {"new key in the last section", "[A]\nx=1\n", "A", "k", "v", "[A]\nx=1\nk=v\n"},
        {"key after a blank line of its section", "[A]\nx=1\n\nk=old\n", "A", "k", "new", "[A]\nx=1\n\nk=new\n"},
        {"missing section is appended", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
        {"last line without newline is kept", "[A]\nx=1\n[B]\ny=2", "A", "k", "v", "[A]\nx=1\nk=v\n[B]\ny=2\n"},
        {"values may hold =", "[A]\n", "A", "k", "a=b", "[A]\nk=a=b\n"},
        {"a 0xFF byte is text, not the end", "[A]\nn=\xff\xfe\nx=1\n", "A", "x", "2", "[A]\nn=\xff\xfe\nx=2\n"},
    };
    for (const WriteCase& c : cases) {
        TempDir dir;
        std::string path = dir.file("p.ini");
        writeFile(path, c.before);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path.c_str())) << c.name;
        EXPECT_EQ(readFile(path), c.after) << c.name;
        EXPECT_EQ(get(path, c.section, c.key), c.value) << c.name;
    }
}

TEST(ProfileWrite, MissingFileGetsTheHeaderAndTheLine)
{
    TempDir dir;
    std::string path = dir.file("new.ini");
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "V", path.c_str()));
    EXPECT_EQ(readFile(path), "[S]\nK=V\n");
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", dir.file("no/such/folder.ini").c_str()));
}

TEST(ProfileWrite, NewFileTakesTheFileCreationMask)
{
    TempDir dir;
    // The expected mode is 0666 without the bits of the mask: 0666 with 027 cleared is 0640.
    const struct {
        mode_t mask;
        mode_t mode;
    } cases[] = {{077, 0600}, {027, 0640}, {002, 0664}};
    for (const auto& c : cases) {
        std::string path = dir.file("mask" + std::to_string(c.mask) + ".ini");
        const mode_t before = umask(c.mask);
        const bool written = WritePrivateProfileString("S", "K", "V", path.c_str());
        // The mask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        umask(before);
        ASSERT_TRUE(written);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << std::oct << c.mask;
    }
}

TEST(ProfileWrite, ReplacesTheFileWholeInItsOwnFolderKeepingItsMode)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    writeFile(path, "[A]\nx=1\n");
    // 0640 differs from the 0644 a new file would get under the common mask 022, so there the mode
    // must be carried over from the old file.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "2", path.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::vector<std::string> entries;
    DIR* folder = opendir(dir.path().c_str());
    while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            entries.emplace_back(entry->d_name);
    closedir(folder);
    EXPECT_EQ(entries, std::vector<std::string>{"p.ini"}) << "a temporary file was left behind";
}

TEST(ProfileWrite, RefusesTextsThatCouldNotBeReadBack)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    const std::string before = "[A]\nx=1\n";
    writeFile(path, before);
    // A line break in the value would start new lines, here a whole section; "x=y" with "1" would
    // be read back as key x with value "y=1"; and "[x" would look like a section header.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "x", "1\n[Evil]\ny=2"},
        {"A\n", "x", "1"},
        {"A", "x\r", "1"},
        {"A", "x=y", "1"},
        {"A", "", "1"},
        {"A", "[x", "1"},
        {nullptr, "x", "1"},
        {"A", nullptr, "1"},
        {"A", "x", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()));
    EXPECT_EQ(readFile(path), before);
}

}  // namespace
