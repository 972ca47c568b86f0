// RSDK.DAT as the writer makes it, read back by a decoder written from the file layout.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "ModelModuleTable.h"
#include "RSDKDatDecoder.h"
#include "RSDKDatEncoder.h"
#include "rsdkdat/RSDKDatScheme.h"
#include "testsupport/TempDir.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Runs the tool with an argument vector (no shell) and gives its exit status.
int runWriter(const std::string& table, const std::string& output)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const char* argv[] = {RSDKDAT_WRITER_PATH, table.c_str(), output.c_str(), nullptr};
        execv(argv[0], const_cast<char* const*>(argv));
        // Reached only if execv failed. _exit ends the child without running the exit handlers or
        // flushing the stdio buffers it inherited from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which cannot be mistaken for an exit status, since those
    // run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(RSDKDatWriter, ToolOutputDecodesToItsTable)
{
    testsupport::TempDir dir;
    // One table with the layouts the parser has to take: a comment, two blanks between the names,
    // a CRLF ending, an empty line, tabs before and between the names, and a last line without a
    // newline.
    testsupport::writeFile(dir.file("table.txt"), "# models\nQ-M1  QM1\r\n\n\tTetherQ\tTether_Q\nX-1 KV0000");
    ASSERT_EQ(runWriter(dir.file("table.txt"), dir.file("RSDK.DAT")), 0);
    const auto text = rsdkdat_test::decodeText(bytesOf(testsupport::readFile(dir.file("RSDK.DAT"))));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "3,Q-M1,QM1,TetherQ,Tether_Q,X-1,KV0000");
}

TEST(RSDKDatWriter, BuiltFileHoldsTheModelTable)
{
    // The expected pairs come from the source table through the parser, the actual ones from the
    // built file through the separate decoder. The comparison covers the order of the rows as well
    // as their content.
    const auto rows = rsdkdat::parseModelModuleTable(testsupport::readFile(RSDKDAT_TABLE_PATH));
    ASSERT_FALSE(rows.empty());
    const auto text = rsdkdat_test::decodeText(bytesOf(testsupport::readFile(RSDKDAT_FILE_PATH)));
    ASSERT_TRUE(text.has_value());
    Pairs expected;
    for (const auto& row : rows)
        expected.emplace_back(row.key, row.module);
    EXPECT_EQ(rsdkdat_test::pairsOf(*text), expected);
    // The fallback keys of an open by text are in the file.
    for (const char* key : {"Webcam", "TetherVLM", "TetherQ"})
        EXPECT_NE(text->find(std::string(",") + key + ","), std::string::npos) << key;
}

TEST(RSDKDatWriter, ToolRefusesTablesThatAreNotPlainNames)
{
    const char* tables[] = {
        "Q-M1 ../../tmp/x\n",    // a path
        "Q-M1\n",                // no module
        "Q,M1 QM1\n",            // the field separator of the text form
        "Q-M1 QM1\nQ-M1 QM2\n",  // a key twice
        "Q-M1 Q\xC3\xA9\n",      // not ASCII
    };
    // Each table has to fail while it is parsed, which happens before the tool opens any output.
    // That is why neither the target nor its temporary file may exist afterwards. A fresh folder
    // for each case keeps one case from hiding the leftovers of another.
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        testsupport::TempDir dir;
        testsupport::writeFile(dir.file("table.txt"), table);
        EXPECT_EQ(runWriter(dir.file("table.txt"), dir.file("RSDK.DAT")), 1);
        EXPECT_FALSE(exists(dir.file("RSDK.DAT")));
        EXPECT_FALSE(exists(dir.file("RSDK.DAT.tmp")));
    }
    EXPECT_NE(runWriter("/nonexistent/table.txt", "/nonexistent/RSDK.DAT"), 0);
}

TEST(RSDKDatWriter, AKeyMayHoldTheBlanksOfAModelName)
{
    // Only the last word is the module: "Q 70 C  Q70C" splits into four words, and the first three
    // form the key "Q 70 C".
    const auto rows = rsdkdat::parseModelModuleTable("VLM 90\tVLM90\nQ 70 C  Q70C\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "VLM 90");
    EXPECT_EQ(rows[0].module, "VLM90");
    EXPECT_EQ(rows[1].key, "Q 70 C");
    EXPECT_THROW(rsdkdat::parseModelModuleTable("VLM 90 VLM90\nVLM  90 VLM91\n"), rsdkdat::TableError)
        << "the same key however the blanks are written";
}

TEST(RSDKDatWriter, NameLengthLimit)
{
    // A module of 255 letters is accepted and one of 256 refused; the key "k" is far from the
    // limit, so only the module can cause the error.
    const std::string longest(rsdkdat::kMaxNameLength, 'a');
    EXPECT_NO_THROW(rsdkdat::parseModelModuleTable("k " + longest));
    EXPECT_THROW(rsdkdat::parseModelModuleTable("k " + longest + "a"), rsdkdat::TableError);
}

TEST(RSDKDatWriter, EveryTextLengthRoundTrips)
{
    // Lengths around the word size cover whole words only, a partial last word and all four permutations.
    for (std::size_t length = 0; length <= 41; ++length) {
        std::string text;
        // 7 and 26 share no factor, so the letters repeat only after 26 characters. The eight
        // bytes of a word therefore all differ, and a byte put back in the wrong place changes the
        // text.
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>('A' + (i * 7) % 26));
        const auto file = rsdkdat::encodeRSDKDat(text, 0x0123456789ABCDEFULL, 1700000000);
        // The body has neither padding nor a length field, so even the empty text gives a valid
        // file that is just the header.
        ASSERT_EQ(file.size(), rsdkdat::kHeaderSize + length);
        EXPECT_EQ(rsdkdat_test::decodeText(file), text) << length;
    }
}

TEST(RSDKDatWriter, BodyIsScrambledWithTheFileRandomValue)
{
    const std::string text = "2,Q-M1,QM1,TetherQ,TetherQ";
    const auto a = rsdkdat::encodeRSDKDat(text, 1, 0);
    const auto b = rsdkdat::encodeRSDKDat(text, 2, 0);
    EXPECT_NE(a, b);
    // The search starts behind the 24-byte header, in the body alone.
    EXPECT_EQ(std::string(a.begin() + 24, a.end()).find("Q-M1"), std::string::npos);
    auto damaged = a;
    // One flipped bit in the first byte spoils the magic, which the decoder has to answer with
    // nullopt instead of text.
    damaged[0] ^= 1;
    EXPECT_FALSE(rsdkdat_test::decodeText(damaged).has_value());
}

}  // namespace
