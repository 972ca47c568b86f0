/*
 * Checks the answers about photo authorization and the shape of a log line. The first test turns
 * the main loop until the callback has come; the second points the stderr descriptor at a file for
 * the length of one log call and then reads the file back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>

#include "host/Log.h"
#include "host/Photos.h"
#include "host/RunLoop.h"
#include "host/Thread.h"
#include "testsupport/TempDir.h"

namespace {

using namespace host::photos;

TEST(Photos, AlwaysAuthorizedAndTheAnswerComesOnTheMainQueue)
{
    EXPECT_EQ(authorizationStatus(), Authorization::Authorized);
    // Empty until the callback runs, so it serves both as the flag for the wait and as the answer.
    std::optional<Authorization> answer;
    bool onMain = false;
    requestAuthorization([&](Authorization a) {
        answer = a;
        onMain = host::isMainThread();
    });
    EXPECT_FALSE(answer);  // not called inline
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answer && std::chrono::steady_clock::now() < limit)
        host::RunLoop::main().runFor(0.02);
    EXPECT_EQ(answer, Authorization::Authorized);
    EXPECT_TRUE(onMain);
}

TEST(Log, WritesOneLineWithProcessNameAndId)
{
    testsupport::TempDir dir;
    const int file = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    // Sends out buffered text first, so that it does not end up in the file.
    std::fflush(stderr);
    // Keeps the real stderr open under another number, so that it can be put back after the call.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    // The newline inside the text has to become a space, while the one at the end closes the line.
    host::log("resourcePath=[%s] %d\nsecond part\n", "/a/b", 5);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);

    const std::string text = testsupport::readFile(dir.file("stderr"));
    // The line carries name[pid: and then something more; what follows the colon is left
    // unchecked.
    const std::string who = std::string(program_invocation_short_name) + "[" + std::to_string(getpid()) + ":";
    EXPECT_NE(text.find(who), std::string::npos) << text;
    EXPECT_NE(text.find("resourcePath=[/a/b] 5 second part\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

}  // namespace
