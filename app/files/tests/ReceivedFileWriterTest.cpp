// Publishing a received file: temporary names, never replacing, and nothing half-written left on a full disk.
#include "files/ReceivedFileWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "FileSizeLimit.h"
#include "files/FolderListing.h"
#include "platform/PathUtils.h"
#include "testsupport/TempDir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Checks the way a picture's bytes reach their final name: they go into a temporary file beside
// it, which then takes that name only if it is free. Each outcome of WriteReceivedFile is compared
// with what is left in the folder, since a refused or failed write must change nothing there. The
// naming and renaming steps are also called directly. The name forms matter to the later tests,
// which put files exactly where the writer will want its temporary.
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
    // The dot in "/my.photos/IMG" belongs to the folder, so the suffix is added and nothing is
    // cut. "X.___" would be its own temporary name, so it gets four underscores instead of three.
    for (const Case& c : cases) {
        EXPECT_EQ(TemporaryPathFor(c.final, c.heif), c.temporary) << c.final;
        EXPECT_TRUE(IsTemporaryName(GetFileName(c.temporary))) << c.temporary;
    }
    // A temporary ends in a dot and exactly three or four underscores; "____" has no dot and
    // "a.___b" goes on after them.
    for (const char* name : {"SHOT0001.JPG", "a.__", "a._x_", "____", "a.___b"})
        EXPECT_FALSE(IsTemporaryName(name)) << name;
}

// Every outcome leaves no temporary and no note of one (the notes are hidden files of the notes folder).
TEST(Publishing, WritesTheBytesAndLeavesNoTemporaryNorItsNote)
{
    TempDir dir, notes;
    const std::string bytes(100000, 'j');
    ASSERT_EQ(WriteReceivedFile(dir.file("SHOT0001.JPG"), bytes.data(), bytes.size(), false, notes.path()),
              WriteOutcome::Saved);
    EXPECT_EQ(readFile(dir.file("SHOT0001.JPG")), bytes);
    EXPECT_EQ(ListFolderFiles(dir.path()), std::vector<std::string>{"SHOT0001.JPG"});
    EXPECT_EQ(WriteReceivedFile(dir.file("SHOT0001.JPG"), "x", 1, false, notes.path()), WriteOutcome::NameTaken);
    {
        // 100000 bytes against a limit of 4096, so this write breaks off after the temporary and
        // its note were made.
        ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isSet());
        EXPECT_EQ(WriteReceivedFile(dir.file("SHOT0002.JPG"), bytes.data(), bytes.size(), false, notes.path()),
                  WriteOutcome::WriteFailed);
    }
    // is_empty also counts hidden files, which ListFolderFiles would leave out, and the notes are
    // hidden.
    EXPECT_TRUE(std::filesystem::is_empty(notes.path()));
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
    // The final name is free here; it is the temporary name that is taken, and that gives the same
    // outcome.
    EXPECT_EQ(WriteReceivedFile(dir.file("SHOT0002.JPG"), "new", 3, false), WriteOutcome::NameTaken);
    EXPECT_EQ(readFile(dir.file("SHOT0002.___")), "other writer");

    // A link in place of the temporary name is not followed.
    writeFile(dir.file("target"), "t");
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("SHOT0003.___").c_str()), 0);
    EXPECT_EQ(WriteReceivedFile(dir.file("SHOT0003.JPG"), "new", 3, false), WriteOutcome::NameTaken);
    EXPECT_EQ(readFile(dir.file("target")), "t");

    // Both names exist, so a plain rename would have replaced "mine".
    EXPECT_FALSE(RenameNoReplace(dir.file("SHOT0002.___"), dir.file("SHOT0001.JPG")));
    EXPECT_EQ(errno, EEXIST);
}

// The way to publish on file systems without a no-replace rename and without hard links.
TEST(Publishing, ThroughAPlaceholderOfTheFinalName)
{
    TempDir dir;
    writeFile(dir.file("SHOT0001.___"), "new");
    // The final name is first claimed with an empty file, and the temporary is then renamed over
    // it. Claiming fails with EEXIST if the name is taken.
    ASSERT_TRUE(PublishByPlaceholder(dir.file("SHOT0001.___"), dir.file("SHOT0001.JPG")));
    EXPECT_EQ(readFile(dir.file("SHOT0001.JPG")), "new");

    writeFile(dir.file("SHOT0002.___"), "other");
    EXPECT_FALSE(PublishByPlaceholder(dir.file("SHOT0002.___"), dir.file("SHOT0001.JPG")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(dir.file("SHOT0001.JPG")), "new");

    // A rename that fails takes its placeholder away again.
    EXPECT_FALSE(PublishByPlaceholder(dir.file("gone.___"), dir.file("SHOT0003.JPG")));
    EXPECT_EQ(errno, ENOENT);
    // SHOT0003.JPG is absent, so its placeholder is gone, while the refused SHOT0002.___ is still
    // there for its owner.
    EXPECT_EQ(ListFolderFiles(dir.path()), (std::vector<std::string>{"SHOT0001.JPG", "SHOT0002.___"}));
}

TEST(Publishing, AMissingFolderFailsToOpen)
{
    TempDir dir;
    // The writer does not create the missing folder.
    EXPECT_EQ(WriteReceivedFile(dir.file("gone/SHOT0001.JPG"), "x", 1, false), WriteOutcome::OpenFailed);
}

// A file-size limit makes writes fail part-way as a full disk does.
TEST(Publishing, AFullDiskLeavesNothingBehind)
{
    TempDir dir;
    const std::string bytes(65536, 'r');
    ScopedFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.isSet());
    const WriteOutcome outcome = WriteReceivedFile(dir.file("SHOT0001.RQX"), bytes.data(), bytes.size(), false);
    // Lifted before the checks, so that the test's own output isn't held to the limit when it goes
    // to a file.
    limit.lift();
    EXPECT_EQ(outcome, WriteOutcome::WriteFailed);
    EXPECT_EQ(ListFolderFiles(dir.path()), std::vector<std::string>{});
}

}  // namespace
