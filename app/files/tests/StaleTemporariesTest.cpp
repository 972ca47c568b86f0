// Partial files of a killed run are removed at start; nothing else is, and no link is followed.
#include "files/StaleTemporaries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "files/FolderListing.h"
#include "testsupport/TempDir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Sets up a save folder with partial files beside things that only resemble them, runs
// RemoveStaleTemporaries once, and checks both the returned paths and what is left. Regular files
// with a temporary name go from the folder and from its direct subfolders; deeper levels, folders
// and links stay.
TEST(StaleTemporaries, OnlyOurOwnPartialFilesGoInTheFolderAndItsCameraFolders)
{
    TempDir root;
    const std::string dest = root.file("dest"), outside = root.file("outside");
    for (const std::string& folder : {dest, dest + "/100ABCDE", dest + "/100ABCDE/deeper", dest + "/dir.___", outside})
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    for (const char* name : {"SHOT0001.___", "SHOT0002.____", "KRVL0003.JPG", "notes.__", "100ABCDE/X.___",
                             "100ABCDE/deeper/Y.___", "100ABCDE/KRVL0004.RQX"})
        writeFile(dest + "/" + name, "bytes");
    writeFile(outside + "/Z.___", "not ours to clean");
    writeFile(outside + "/target", "t");
    // Z.___ behind this link has a temporary's name, so it would be deleted if linked folders were
    // searched.
    ASSERT_EQ(symlink(outside.c_str(), (dest + "/100LINKD").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/target").c_str(), (dest + "/link.___").c_str()), 0);

    std::vector<std::string> removed = RemoveStaleTemporaries(dest);
    // Sorted so that the check does not depend on the order in which the folders were read.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed,
              (std::vector<std::string>{dest + "/100ABCDE/X.___", dest + "/SHOT0001.___", dest + "/SHOT0002.____"}));
    // dir.___ and link.___ have the right form but are a folder and a link, and notes.__ is one
    // underscore short.
    EXPECT_EQ(ListFolderFiles(dest),
              (std::vector<std::string>{"100ABCDE", "100LINKD", "KRVL0003.JPG", "dir.___", "link.___", "notes.__"}));
    EXPECT_EQ(ListFolderFiles(dest + "/100ABCDE"), (std::vector<std::string>{"KRVL0004.RQX", "deeper"}));
    EXPECT_EQ(ListFolderFiles(dest + "/100ABCDE/deeper"), std::vector<std::string>{"Y.___"});
    EXPECT_EQ(ListFolderFiles(outside), (std::vector<std::string>{"Z.___", "target"}));
    EXPECT_EQ(readFile(outside + "/target"), "t");

    // A missing folder or an empty path gives an empty list, not an error.
    EXPECT_EQ(RemoveStaleTemporaries(root.file("missing")), std::vector<std::string>{});
    EXPECT_EQ(RemoveStaleTemporaries(""), std::vector<std::string>{});
}
