/*
 * Checks what the debug log writes and where it refuses to write, on real files in a temporary
 * folder. A test names the log with InitLogFile, sends messages, then looks at the disk.
 * InitLogFile deletes an old log at once, while a new one appears only with a message, so several
 * tests plant a link, a FIFO or a foreign file between the two calls. The log name is shared by
 * the whole process and is cleared after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DebugLog.h"
#include "testsupport/Bounded.h"
#include "testsupport/TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Only has to differ from root, since the test that uses it runs as root.
constexpr uid_t kOtherUser = 65534;

bool exists(const std::string& path)
{
    // lstat does not follow links, so a link counts as existing even when its target is gone.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// "YYYY/MM/DD hh:mm:ss.mmm " followed by the message: 'd' stands for a digit in the pattern.
bool isLogLine(const std::string& line, const std::string& message)
{
    const std::string pattern = "dddd/dd/dd dd:dd:dd.ddd ";
    // Comparing the full length first keeps line[i] in range below and rules out text after the
    // message.
    if (line.size() != pattern.size() + message.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        bool ok = pattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == pattern[i];
        if (!ok)
            return false;
    }
    return line.compare(pattern.size(), std::string::npos, message) == 0;
}

// getline drops the newlines, and a final newline adds no empty entry: two messages give two
// lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

class DebugLog : public testing::Test {
protected:
    // An empty name turns the log off, so no later message goes to a path in this test's folder.
    void TearDown() override { InitLogFile(""); }
    TempDir dir;
};

TEST_F(DebugLog, WritesOneLinePerMessageAfterDeletingTheOldLog)
{
    std::string log = dir.file("kv_plugin.log");
    writeFile(log, "old run\n");
    InitLogFile(log.c_str());
    // The old log must be gone before the first message, not replaced by it.
    EXPECT_FALSE(exists(log));

    debugmsg("hello %d", 42);
    OutputDebugString("second %s", "line");
    std::string text = readFile(log);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_TRUE(isLogLine(lines[0], "hello 42")) << lines[0];
    EXPECT_TRUE(isLogLine(lines[1], "second line")) << lines[1];
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // The tolerance of one year covers a New Year between the message and this clock reading.
    EXPECT_NEAR(std::stoi(lines[0].substr(0, 4)), local.tm_year + 1900, 1);

    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    // Owner access only, with no bits for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DebugLog, LongMessagesAreCutToTheBuffer)
{
    std::string log = dir.file("long.log");
    InitLogFile(log.c_str());
    debugmsg("%s", std::string(3 * DEBUG_MESSAGE_BUFFER_SIZE, 'x').c_str());
    std::string text = readFile(log);
    const size_t prefix = sizeof("2024/01/01 00:00:00.000 ") - 1;
    // The prefix is 24 characters. The buffer's last byte holds the terminator, so one character
    // less than its size survives from the message, and the final 1 is the newline.
    EXPECT_EQ(text.size(), prefix + DEBUG_MESSAGE_BUFFER_SIZE - 1 + 1);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(DebugLog, NothingIsWrittenWithoutANameOrAFolder)
{
    std::string folder = dir.file("kvdbg");
    InitLogFile((folder + "/kv_plugin.log").c_str());
    debugmsg("dropped");
    EXPECT_FALSE(exists(folder)) << "the log must not create its folder";

    // Now the folder exists, so only the empty name can keep the file from appearing.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    InitLogFile("");
    debugmsg("dropped");
    EXPECT_FALSE(exists(folder + "/kv_plugin.log"));
}

TEST_F(DebugLog, NeverWritesThroughALink)
{
    std::string target = dir.file("victim");
    writeFile(target, "precious\n");

    // The log file itself is a link.
    std::string log = dir.file("linked.log");
    // Called before the link exists, so that debugmsg alone has to deal with it.
    InitLogFile(log.c_str());
    ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
    debugmsg("through a file link");
    EXPECT_EQ(readFile(target), "precious\n");

    // The folder is a link to a real folder.
    std::string realFolder = dir.file("real");
    std::string linkedFolder = dir.file("kvdbg");
    ASSERT_EQ(mkdir(realFolder.c_str(), 0700), 0);
    ASSERT_EQ(symlink(realFolder.c_str(), linkedFolder.c_str()), 0);
    writeFile(realFolder + "/kv_plugin.log", "kept\n");
    // Deleting and writing are separate steps, so the file is compared after this call and again
    // after the message.
    InitLogFile((linkedFolder + "/kv_plugin.log").c_str());
    EXPECT_EQ(readFile(realFolder + "/kv_plugin.log"), "kept\n") << "deleted through a folder link";
    debugmsg("through a folder link");
    EXPECT_EQ(readFile(realFolder + "/kv_plugin.log"), "kept\n");
}

TEST_F(DebugLog, NeitherAFifoNorAFolderOthersMayWriteTakesTheLog)
{
    // A FIFO in the log's place: the message is dropped at once instead of waiting for a reader.
    std::string fifo = dir.file("fifo.log");
    InitLogFile(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testsupport::returnsWithin(std::chrono::seconds(3), "debugmsg on a FIFO", [] { debugmsg("into a fifo"); });

    // A folder of this user that group or others may write to.
    for (mode_t mode : {0770, 0707}) {
        std::string folder = dir.file("shared" + std::to_string(mode));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        // mkdir applies the umask to its mode and could strip the write bits under test; chmod
        // sets them exactly.
        ASSERT_EQ(chmod(folder.c_str(), mode), 0);
        InitLogFile((folder + "/kv_plugin.log").c_str());
        debugmsg("into a shared folder");
        EXPECT_FALSE(exists(folder + "/kv_plugin.log")) << std::oct << mode;
    }
}

TEST_F(DebugLog, NeverWritesIntoAFileOrFolderOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    std::string log = dir.file("other.log");
    InitLogFile(log.c_str());
    // Written after InitLogFile, which would delete a file that still belonged to this user.
    writeFile(log, "theirs\n");
    ASSERT_EQ(chown(log.c_str(), kOtherUser, kOtherUser), 0);
    debugmsg("into their file");
    EXPECT_EQ(readFile(log), "theirs\n");

    std::string folder = dir.file("theirs");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    writeFile(folder + "/kv_plugin.log", "theirs\n");
    InitLogFile((folder + "/kv_plugin.log").c_str());
    EXPECT_EQ(readFile(folder + "/kv_plugin.log"), "theirs\n") << "deleted in a folder of another user";
    // With the planted file gone, the message would have to create a new one, which tests the
    // folder's owner instead of the file's.
    unlink((folder + "/kv_plugin.log").c_str());
    debugmsg("into their folder");
    EXPECT_FALSE(exists(folder + "/kv_plugin.log"));
}

}  // namespace
