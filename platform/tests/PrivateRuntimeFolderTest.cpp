// The user's private runtime folder: where it lies for each environment, and which folders pass as private. Folders
// of another user are made with chown, so those cases need a privileged run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/DebugLog.h"
#include "platform/PrivateRuntimeFolder.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

constexpr uid_t kOtherUser = 65534;

// Examines the path itself, not what a link points to. A failed lstat gives 0, which no test here
// expects, so a missing folder fails the comparison. The mask 07777 also keeps the setuid, setgid
// and sticky bits, so a stray one shows up.
mode_t modeOf(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool exists(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

TEST(PrivateRuntimeFolder, LiesInTheRuntimeFolderElseInTheTemporaryFolderUnderTheUserId)
{
    const std::string uid = std::to_string(geteuid());
    // The runtime folder counts only as an absolute path, an empty TMPDIR acts like an unset one,
    // and trailing slashes are dropped before the name is added: "/run/user/1000//" gives
    // "/run/user/1000/KORVALUX". Only the name in the temporary folder, which users commonly
    // share, carries the user id.
    const struct {
        std::optional<std::string> runtime, temporary;
        std::string folder;
    } cases[] = {
        {"/run/user/1000", "/var/tmp", "/run/user/1000/KORVALUX"},
        {"/run/user/1000//", std::nullopt, "/run/user/1000/KORVALUX"},
        {"relative/run", "/var/tmp", "/var/tmp/KORVALUX-" + uid},  // not a runtime folder by the standard's rule
        {"", "/var/tmp/", "/var/tmp/KORVALUX-" + uid},
        {std::nullopt, "/var/tmp", "/var/tmp/KORVALUX-" + uid},
        {std::nullopt, "", "/tmp/KORVALUX-" + uid},
        {std::nullopt, std::nullopt, "/tmp/KORVALUX-" + uid},
    };
    for (const auto& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        ScopedEnv temporary("TMPDIR", c.temporary);
        EXPECT_EQ(platform::privateRuntimeFolder(), c.folder) << c.runtime.value_or("(unset)");
        EXPECT_EQ(platform::debugLogPath("kv_plugin.log"), c.folder + "/kvdbg/kv_plugin.log");
    }
}

TEST(PrivateRuntimeFolder, IsMadeWithModeSevenHundredAndAnExistingOneIsNotChanged)
{
    TempDir dir;
    const std::string folder = dir.file("run/user/KORVALUX");  // its parents are missing too
    ASSERT_TRUE(platform::openPrivateFolder(folder, true));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(dir.file("run")), 0700u);

    // chmod, unlike the mode passed to mkdir, is not reduced by the umask, so the folder surely
    // has 0750 when it is opened again.
    ASSERT_EQ(chmod(folder.c_str(), 0750), 0);
    const platform::UniqueFd fd = platform::openPrivateFolder(folder, true);
    ASSERT_TRUE(fd);
    EXPECT_EQ(modeOf(folder), 0750u) << "readable by the group, writable by nobody else: used as it is";
    ASSERT_TRUE(platform::openPrivateFolderAt(fd.get(), "lock", true));
    EXPECT_EQ(modeOf(folder + "/lock"), 0700u);

    // With false as the second argument a missing folder is a failure and nothing is created.
    EXPECT_FALSE(platform::openPrivateFolder(dir.file("missing"), false));
    EXPECT_FALSE(exists(dir.file("missing")));
    // These names do not denote a single entry below the opened folder: ".." leads out of it and
    // "a/b" goes two levels down. They are refused even with creation allowed.
    for (const char* name : {"", ".", "..", "a/b"})
        EXPECT_FALSE(platform::openPrivateFolderAt(fd.get(), name, true)) << name;
}

TEST(PrivateRuntimeFolder, ALinkAFileOrAFolderOthersMayWriteToIsRefused)
{
    TempDir dir;
    // The link's target would pass by itself, being the user's own with mode 0700, so a refusal of
    // "link" can only come from the link.
    const std::string real = dir.file("real");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(symlink(real.c_str(), dir.file("link").c_str()), 0);
    testsupport::writeFile(dir.file("file"), "");
    const std::pair<const char*, mode_t> shared[] = {{"group", 0770}, {"others", 0707}, {"everyone", 0777}};
    for (const auto& [name, mode] : shared) {
        ASSERT_EQ(mkdir(dir.file(name).c_str(), 0700), 0);
        // The mode is set separately because mkdir applies the umask: with 022 a requested 0777
        // would become 0755 and lack the write bits under test.
        ASSERT_EQ(chmod(dir.file(name).c_str(), mode), 0);
    }
    const platform::UniqueFd parent = platform::openPrivateFolder(dir.path(), false);
    ASSERT_TRUE(parent);
    for (const char* name : {"link", "file", "group", "others", "everyone"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::openPrivateFolder(dir.file(name), true));
        EXPECT_FALSE(platform::openPrivateFolderAt(parent.get(), name, true));
    }
    EXPECT_FALSE(exists(real + "/lock"));
    EXPECT_EQ(modeOf(dir.file("everyone")), 0777u) << "a refused folder is left as it was";

    // The debug log's path is given up when the private folder cannot be used.
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv temporary("TMPDIR", dir.path());
    // With no runtime folder set, this lies inside the test folder as KORVALUX- and the user id,
    // so a link can be planted under exactly that name.
    const std::string own = platform::privateRuntimeFolder();
    ASSERT_EQ(symlink(real.c_str(), own.c_str()), 0);
    EXPECT_EQ(platform::debugLogPath("kv_plugin.log"), "");
}

TEST(PrivateRuntimeFolder, AFolderOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making folders of another user needs root";
    TempDir dir;
    const std::string theirs = dir.file("theirs");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    // Root may enter a folder of mode 0700 whoever owns it, so this refusal has to come from the
    // owner, not from a denied access.
    EXPECT_FALSE(platform::openPrivateFolder(theirs, true));
    const platform::UniqueFd parent = platform::openPrivateFolder(dir.path(), false);
    EXPECT_FALSE(platform::openPrivateFolderAt(parent.get(), "theirs", true));
    EXPECT_FALSE(exists(theirs + "/lock"));

    ScopedEnv runtime("XDG_RUNTIME_DIR", theirs);
    // The inner folder is made by root and has to be handed over as well, otherwise it would be
    // the caller's own.
    ASSERT_EQ(mkdir((theirs + "/KORVALUX").c_str(), 0700), 0);
    ASSERT_EQ(chown((theirs + "/KORVALUX").c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(platform::debugLogPath("kv_plugin.log"), "");
}

TEST(PrivateRuntimeFolder, TheDebugLogIsWrittenOnlyWhenItsFolderWasMadeThere)
{
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    const std::string folder = dir.file("KORVALUX/kvdbg");
    InitLogFile(platform::debugLogPath("kv_plugin.log").c_str());
    debugmsg("dropped");
    EXPECT_FALSE(exists(dir.file("KORVALUX"))) << "the log makes no folder";

    ASSERT_TRUE(platform::openPrivateFolder(dir.file("KORVALUX"), true));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    InitLogFile(platform::debugLogPath("kv_plugin.log").c_str());
    debugmsg("kept %d", 1);
    const std::string text = testsupport::readFile(folder + "/kv_plugin.log");
    // The space before the text shows that debugmsg puts something ahead of it on the line; it
    // also adds the newline.
    EXPECT_NE(text.find(" kept 1\n"), std::string::npos) << text;
    EXPECT_EQ(modeOf(folder + "/kv_plugin.log"), 0600u);
    InitLogFile("");
}

}  // namespace
