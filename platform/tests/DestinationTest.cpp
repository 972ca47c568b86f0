/*
 * Checks that CheckDestination returns 0 for a folder that takes new files and -1 for anything
 * else tried here, and that it leaves the contents of the folder as they were.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/Destination.h"
#include "testsupport/TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// readdir gives names in no fixed order, so the tests compare only empty lists or lists of one
// name.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

TEST(CheckDestination, WritableFolderWithOrWithoutTrailingSlashLeavesNothingBehind)
{
    TempDir dir;
    EXPECT_EQ(CheckDestination(dir.path()), 0);
    EXPECT_EQ(CheckDestination(dir.path() + "/"), 0);
    EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(CheckDestination, FailuresReportMinusOne)
{
    TempDir dir;
    EXPECT_EQ(CheckDestination(""), -1);
    EXPECT_EQ(CheckDestination(dir.file("missing")), -1);
    writeFile(dir.file("plain"), "x");
    EXPECT_EQ(CheckDestination(dir.file("plain")), -1);
    // Folders no one may write to whatever the permissions say, so that these run as root too: a path through a
    // file, and a file system that takes no new files.
    EXPECT_EQ(CheckDestination(dir.file("plain/inner")), -1);
    EXPECT_EQ(CheckDestination("/proc"), -1);
    // The file was passed as a destination and as a parent folder; neither attempt may change it.
    EXPECT_EQ(readFile(dir.file("plain")), "x");
}

TEST(CheckDestination, ReadOnlyFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    std::string folder = dir.file("ro");
    // Mode 0500 forbids new files but still lets the owner list the folder, which entries() needs.
    ASSERT_EQ(mkdir(folder.c_str(), 0500), 0);
    EXPECT_EQ(CheckDestination(folder), -1);
    EXPECT_TRUE(entries(folder).empty());
}

TEST(CheckDestination, AUsersFileOrLinkNamedLikeTheTestFileSurvives)
{
    TempDir dir;
    std::string file = dir.file("___test.___");
    writeFile(file, "user data");
    EXPECT_EQ(CheckDestination(dir.path()), 0);
    EXPECT_EQ(readFile(file), "user data");
    // Exactly one entry: the user's file is neither removed nor joined by a leftover.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"___test.___"});

    TempDir linked;
    std::string target = dir.file("target");
    writeFile(target, "linked data");
    ASSERT_EQ(symlink(target.c_str(), linked.file("___test.___").c_str()), 0);
    EXPECT_EQ(CheckDestination(linked.path()), 0);
    EXPECT_EQ(readFile(target), "linked data");
    // Writing through the link would change the target, and replacing the link would leave the
    // target intact, so both are checked. lstat looks at the link itself.
    struct stat st {};
    EXPECT_EQ(lstat(linked.file("___test.___").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
