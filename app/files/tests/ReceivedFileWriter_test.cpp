// Publishing a received file: temporary names, never replacing, and nothing half-written left on a full disk.
#include "files/ReceivedFileWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "files/FolderListing.h"
#include "testsupport/TempDir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Checks that a picture is written under a temporary name and appears under its final one only
// when whole, and only if both names were free. The tests put obstacles in the writer's way (an
// existing file, a foreign temporary, a link, a missing folder, a size limit) and compare the
// outcome with what the folder then holds.
TEST(TemporaryName, CutsOnlyTheFileName)
{
    struct Case {
        const char* final;
        bool heif;
        const char* temporary;
    } cases[] = {
        {"/d/SHOT0001.JPG", false, "/d/SHOT0001.___"},
        {"/d/SHOT0001.heic", true, "/d/SHOT0001.____"},
        {"/my.photos/IMG", false, "/my.photos/IMG.___"},
        {"/d/a.b.RQX", false, "/d/a.b.___"},
        {"/d/X.___", false, "/d/X.____"},
    };
    // With "/d/X.___" the usual three underscores would give the final name itself, so a fourth
    // keeps the two apart.
    for (const Case& c : cases)
        EXPECT_EQ(TemporaryPathFor(c.final, c.heif), c.temporary) << c.final;
}

TEST(Publishing, WritesTheBytesAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string bytes(100000, 'j');
    ASSERT_EQ(WriteReceivedFile(dir.file("SHOT0001.JPG"), bytes.data(), bytes.size(), false), WriteOutcome::Saved);
    EXPECT_EQ(readFile(dir.file("SHOT0001.JPG")), bytes);
    EXPECT_EQ(ListFolderFiles(dir.path()), std::vector<std::string>{"SHOT0001.JPG"});
}

TEST(Publishing, NeverReplacesAFileOrATemporary)
{
    TempDir dir;
    writeFile(dir.file("SHOT0001.JPG"), "mine");
    EXPECT_EQ(WriteReceivedFile(dir.file("SHOT0001.JPG"), "new", 3, false), WriteOutcome::NameTaken);
    EXPECT_EQ(readFile(dir.file("SHOT0001.JPG")), "mine");
    EXPECT_EQ(ListFolderFiles(dir.path()), std::vector<std::string>{"SHOT0001.JPG"});

    writeFile(dir.file("SHOT0002.___"), "other writer");
    // SHOT0002.JPG is free, but its temporary name belongs to another writer, so nothing is
    // written.
    EXPECT_EQ(WriteReceivedFile(dir.file("SHOT0002.JPG"), "new", 3, false), WriteOutcome::NameTaken);
    EXPECT_EQ(readFile(dir.file("SHOT0002.___")), "other writer");

    // A link in place of the temporary name is not followed.
    writeFile(dir.file("target"), "t");
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("SHOT0003.___").c_str()), 0);
    // Had the link been followed, "new" would have ended up in target.
    EXPECT_EQ(WriteReceivedFile(dir.file("SHOT0003.JPG"), "new", 3, false), WriteOutcome::NameTaken);
    EXPECT_EQ(readFile(dir.file("target")), "t");

    EXPECT_FALSE(RenameNoReplace(dir.file("SHOT0002.___"), dir.file("SHOT0001.JPG")));
    // errno is read straight after the rename, before another call can change it.
    EXPECT_EQ(errno, EEXIST);
}

TEST(Publishing, AMissingFolderFailsToOpen)
{
    TempDir dir;
    EXPECT_EQ(WriteReceivedFile(dir.file("gone/SHOT0001.JPG"), "x", 1, false), WriteOutcome::OpenFailed);
}

// A file-size limit makes writes fail part-way as a full disk does.
TEST(Publishing, AFullDiskLeavesNothingBehind)
{
    TempDir dir;
    const std::string bytes(65536, 'r');
    ScopedFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.isSet());
    // The limit lets 4096 of the 65536 bytes through, so a partial temporary exists and has to be
    // removed by the writer.
    const WriteOutcome outcome = WriteReceivedFile(dir.file("SHOT0001.RQX"), bytes.data(), bytes.size(), false);
    limit.lift();
    EXPECT_EQ(outcome, WriteOutcome::WriteFailed);
    EXPECT_EQ(ListFolderFiles(dir.path()), std::vector<std::string>{});
}

} // namespace
