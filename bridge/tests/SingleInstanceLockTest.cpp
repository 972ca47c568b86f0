// The single-instance lock in a folder everyone may write to: taken once per computer, and nothing planted there
// is followed or changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/SingleInstanceLock.h"
#include "testsupport/TempDir.h"

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Whether another process can take the lock at root now.
bool lockableElsewhere(const std::string& root)
{
    const pid_t child = fork();
    if (child == 0) {
        const int fd = SyncLockAt(root.c_str());
        _exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(SingleInstanceLockTest, OneHolderAtATime)
{
    testsupport::TempDir dir;
    const std::string root = dir.path() + "/KORVALUX";
    const int fd = SyncLockAt(root.c_str());
    ASSERT_GE(fd, 0);
    // The folders and the file are made for every user.
    EXPECT_EQ(modeOf(root), 0777u);
    EXPECT_EQ(modeOf(root + "/lock"), 0777u);
    EXPECT_EQ(modeOf(root + "/lock/KVTether.lock"), 0666u);
    EXPECT_FALSE(lockableElsewhere(root));
    EXPECT_EQ(SyncUnlock(fd), 0);
    EXPECT_TRUE(lockableElsewhere(root));
}

TEST(SingleInstanceLockTest, PlantedLinksAreRefusedAndExistingEntriesKeepTheirMode)
{
    testsupport::TempDir dir;
    const std::string target = dir.file("victim");
    testsupport::writeFile(target, "keep");
    chmod(target.c_str(), 0600);

    // A link in place of the lock file.
    const std::string root = dir.path() + "/KORVALUX";
    std::filesystem::create_directories(root + "/lock");
    chmod(root.c_str(), 0700);
    symlink(target.c_str(), (root + "/lock/KVTether.lock").c_str());
    EXPECT_EQ(SyncLockAt(root.c_str()), -1);
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(testsupport::readFile(target), "keep");
    EXPECT_EQ(modeOf(root), 0700u);  // an existing folder is not opened up

    // A link in place of a folder.
    const std::string other = dir.path() + "/other";
    std::filesystem::create_directories(other);
    chmod(other.c_str(), 0700);
    const std::string linked = dir.path() + "/LINKED";
    symlink(other.c_str(), linked.c_str());
    EXPECT_EQ(SyncLockAt(linked.c_str()), -1);
    EXPECT_EQ(modeOf(other), 0700u);
    EXPECT_FALSE(std::filesystem::exists(other + "/lock"));
}

TEST(SingleInstanceLockTest, AnotherUsersEntryIsRefused)
{
    testsupport::TempDir dir;
    const std::string root = dir.path() + "/KORVALUX";
    std::filesystem::create_directories(root + "/lock");
    testsupport::writeFile(root + "/lock/KVTether.lock", "");
    // Only a privileged test run can hand an entry to another user.
    const uid_t other = geteuid() + 4321;
    if (chown((root + "/lock/KVTether.lock").c_str(), other, other) != 0)
        GTEST_SKIP() << "cannot give a file to another user here";
    EXPECT_EQ(SyncLockAt(root.c_str()), -1);
    ASSERT_EQ(chown((root + "/lock/KVTether.lock").c_str(), geteuid(), getegid()), 0);
    ASSERT_EQ(chown(root.c_str(), other, other), 0);
    EXPECT_EQ(SyncLockAt(root.c_str()), -1);
    chown(root.c_str(), geteuid(), getegid());
}
