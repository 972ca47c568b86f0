// The single-instance lock: one holder per user at a time, each user with a lock of their own, and nothing planted
// in its place followed or changed. Other users are played by child processes that take another user id, so those
// cases need a privileged run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/SingleInstanceLock.h"
#include "platform/PrivateRuntimeFolder.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

// Checks who gets the single-instance lock, through SyncLockAt on a folder chosen by the test and
// through SyncLock on the user's default folder. Rivals run in forked children, since a second
// holder has to be another process and a change of user id must not touch the test process.
// inChild makes one attempt and reports it by exit status, while Holder keeps a lock until it is
// destroyed. A child's lock ends with its process.
constexpr uid_t kOtherUser = 4321;

// Uses lstat, so a planted link is judged itself and not by its target. A missing path gives 0,
// which matches none of the expected modes.
mode_t modeOf(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Runs take in a child process, as user (or as this user), and answers whether it returned true.
bool inChild(std::optional<uid_t> user, const std::function<bool()>& take)
{
    const pid_t child = fork();
    if (child == 0) {
        // Groups go first and the user id last: once setuid has given up root, the other two calls
        // would be refused. Status 2 marks a failed switch, which the parent takes as false.
        if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0))
            _exit(2);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // process.
        _exit(take() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as false too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A child that takes the default lock as user and holds it until released.
class Holder {
public:
    // Two pipes join parent and child: the child sends one byte on ready once it has tried the
    // lock, then waits on release until the parent closes its end. If a pipe cannot be made,
    // holds() stays false and there is no child to wait for.
    explicit Holder(uid_t user)
    {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // While the child kept its own copy of the write end, its read below would never see
            // the end of the pipe and the child would never leave.
            close(release[1]);
            const bool ok = setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0 && SyncLock() >= 0;
            const char answer = ok ? 1 : 0;
            (void)!write(ready[1], &answer, 1);
            char done;
            (void)!read(release[0], &done, 1);
            _exit(0);
        }
        // Without this a child that died before answering would leave the parent blocked in read,
        // since the pipe would still have a writer.
        close(ready[1]);
        close(release[0]);
        char answer = 0;
        // Blocks until the child has answered, so the lock is held, or known to be refused, when
        // the constructor returns.
        m_holds = read(ready[0], &answer, 1) == 1 && answer == 1;
        close(ready[0]);
        m_release = release[1];
    }
    // Closing the pipe ends the child's read. The wait then makes sure that the process, and its
    // lock with it, is gone before the test goes on.
    ~Holder()
    {
        close(m_release);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    bool holds() const { return m_holds; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holds = false;
};

TEST(SingleInstanceLockTest, OneHolderAtATimeInFoldersOfThisUserAlone)
{
    testsupport::TempDir dir;
    const std::string root = dir.path() + "/KORVALUX";
    const int fd = SyncLockAt(root.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(modeOf(root + "/lock"), 0700u);
    EXPECT_EQ(modeOf(root + "/lock/KVTether.lock"), 0600u);
    // The child is the same user and may open the file, so only the held lock can refuse it.
    EXPECT_FALSE(inChild(std::nullopt, [&] { return SyncLockAt(root.c_str()) >= 0; }));
    EXPECT_EQ(SyncUnlock(fd), 0);
    EXPECT_TRUE(inChild(std::nullopt, [&] { return SyncLockAt(root.c_str()) >= 0; }));
}

TEST(SingleInstanceLockTest, PlantedLinksAndSharedFoldersAreRefusedAndLeftAsTheyAre)
{
    testsupport::TempDir dir;
    // The link targets belong to this user and have the modes a real lock would have, 0600 and
    // 0700. Only being reached through a link can make them unfit.
    const std::string target = dir.file("victim");
    testsupport::writeFile(target, "keep");
    chmod(target.c_str(), 0600);
    const std::string other = dir.file("other");
    std::filesystem::create_directories(other);
    chmod(other.c_str(), 0700);

    struct Case {
        const char* what;
        std::function<void(const std::string& root)> plant;
    } cases[] = {
        {"a link in place of the lock file",
         [&](const std::string& root) {
             std::filesystem::create_directories(root + "/lock");
             symlink(target.c_str(), (root + "/lock/KVTether.lock").c_str());
         }},
        {"a link in place of the lock folder",
         [&](const std::string& root) {
             std::filesystem::create_directories(root);
             symlink(other.c_str(), (root + "/lock").c_str());
         }},
        {"a link in place of the private folder",
         [&](const std::string& root) { symlink(other.c_str(), root.c_str()); }},
        {"a private folder everyone may write to",
         [&](const std::string& root) {
             std::filesystem::create_directories(root);
             chmod(root.c_str(), 0777);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a root of its own, KORVALUX-1 to KORVALUX-4; the check after the loop
        // relies on the shared folder being the fourth.
        const std::string root = dir.file("KORVALUX-" + std::to_string(++n));
        c.plant(root);
        EXPECT_EQ(SyncLockAt(root.c_str()), -1);
        EXPECT_EQ(testsupport::readFile(target), "keep");
        EXPECT_EQ(modeOf(target), 0600u);
        EXPECT_EQ(modeOf(other), 0700u);
        // A followed link at the root would leave a lock folder here, and a followed link at the
        // lock folder would leave the lock file itself.
        EXPECT_FALSE(std::filesystem::exists(other + "/lock"));
        EXPECT_FALSE(std::filesystem::exists(other + "/KVTether.lock"));
    }
    EXPECT_EQ(modeOf(dir.file("KORVALUX-4")), 0777u) << "an existing folder is not changed";
}

TEST(SingleInstanceLockTest, AnotherUsersFolderOrFileIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving entries to another user needs root";
    testsupport::TempDir dir;
    for (const char* entry : {"", "/lock", "/lock/KVTether.lock"}) {
        SCOPED_TRACE(*entry ? entry : "the private folder");
        const std::string root = dir.file("KORVALUX");
        std::filesystem::remove_all(root);
        // Taking and freeing the lock builds the whole tree with the right modes, so the owner of
        // one entry is all that differs afterwards.
        ASSERT_GE(SyncUnlock(SyncLockAt(root.c_str())), 0);
        ASSERT_EQ(chown((root + entry).c_str(), kOtherUser, kOtherUser), 0);
        // Root could open the entry whoever owns it, so the refusal has to come from a look at the
        // owner.
        EXPECT_EQ(SyncLockAt(root.c_str()), -1);
    }
}

TEST(SingleInstanceLockTest, EachUserSharingTheTemporaryFolderHoldsALockOfTheirOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "playing a second user needs root";
    testsupport::TempDir dir;
    const std::string shared = dir.file("tmp");
    std::filesystem::create_directories(shared);
    // The second user must be able to pass through this folder to reach the shared one.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);  // as /tmp is
    // With this variable unset the private folder is placed under TMPDIR, which both users share
    // here.
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    testsupport::ScopedEnv temporary("TMPDIR", shared);

    const int mine = SyncLock();
    ASSERT_GE(mine, 0);
    EXPECT_EQ(platform::privateRuntimeFolder(), shared + "/KORVALUX-" + std::to_string(geteuid()));
    {
        const Holder theirs(kOtherUser);
        EXPECT_TRUE(theirs.holds()) << "the first user's Ombrix keeps the second user out";
        EXPECT_EQ(modeOf(shared + "/KORVALUX-" + std::to_string(kOtherUser) + "/lock/KVTether.lock"), 0600u);
        // A third process, run as the second user, meets that user's own lock, which Holder still
        // keeps.
        EXPECT_FALSE(inChild(kOtherUser, [] { return SyncLock() >= 0; })) << "the second user starts a second Ombrix";
    }
    EXPECT_TRUE(inChild(kOtherUser, [] { return SyncLock() >= 0; }));
    // The second user's coming and going has not freed the first user's lock.
    EXPECT_FALSE(inChild(std::nullopt, [] { return SyncLock() >= 0; }));
    EXPECT_EQ(SyncUnlock(mine), 0);
}

}  // namespace
