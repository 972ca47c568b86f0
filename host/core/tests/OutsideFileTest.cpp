/*
 * Checks which paths readOutsideFile accepts and which kind of error it gives for the others. The
 * result is a variant that holds either the bytes or an OutsideFileError, and the loop takes one
 * branch or the other by whether the case expects a refusal.
 */
#include "host/OutsideFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "testsupport/TempDir.h"

namespace {

using host::OutsideFileError;
using Kind = OutsideFileError::Kind;

// A FIFO without a writer would hold a blocking open for good: each case here must come back at once.
TEST(OutsideFile, OnlyARegularFileWithinTheBoundIsRead)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("four"), "abcd");
    // The link is expected to be followed, so what counts is the file it leads to.
    ASSERT_EQ(symlink(dir.file("four").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        // The bound is inclusive: four bytes pass with a bound of 4 and are TooLarge with 3.
        std::uint64_t bound;
        std::optional<Kind> refused;  // none: the four bytes come back
    } cases[] = {
        {dir.file("four"), 4, std::nullopt},        {dir.file("link"), 4, std::nullopt},
        {dir.file("four"), 3, Kind::TooLarge},      {dir.file("fifo"), 4, Kind::NotRegular},
        {dir.path(), 4, Kind::NotRegular},          {"/dev/null", 4, Kind::NotRegular},
        {dir.file("missing"), 4, Kind::Unreadable},
    };
    for (const auto& c : cases) {
        auto read = host::readOutsideFile(c.path, c.bound);
        if (!c.refused) {
            const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
            ASSERT_NE(bytes, nullptr) << c.path;
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abcd");
            continue;
        }
        const auto* error = std::get_if<OutsideFileError>(&read);
        ASSERT_NE(error, nullptr) << c.path;
        EXPECT_EQ(error->kind, *c.refused) << c.path;
        // A search backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the path.
        EXPECT_EQ(error->message.rfind(c.path + ": ", 0), 0u) << error->message;
    }
}

}  // namespace
