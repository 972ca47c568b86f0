/*
 * Checks the file functions on real files: creating, writing, reading back and deleting, the errno
 * of refused opens, and the answers to arguments the layer does not accept. Files are closed and
 * then reopened or read by path, so the checks see what reached the disk. Refused calls are
 * followed by a look at the content or size where a file could have been changed.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Handles.h"
#include "testsupport/TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(File, CreateWriteReadBack)
{
    TempDir dir;
    std::string path = dir.file("data.bin");
    HANDLE file = CreateFile(path.c_str(), FILE_ACCESS_WRITE_ONLY, 0640, nullptr, FILE_CREATION_CREATE, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    unsigned long written = 0;
    EXPECT_TRUE(WriteFile(file, "abcdef", 6, &written, nullptr));
    EXPECT_EQ(written, 6UL);
    EXPECT_TRUE(FlushFileBuffers(file));
    // Starts at 99 so that the check for 0 proves the call wrote it.
    unsigned long high = 99;
    EXPECT_EQ(GetFileSize(file, &high), 6UL);
    EXPECT_EQ(high, 0UL);
    EXPECT_EQ(CloseHandle(file), TRUE);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask can be read only by setting a new one, so it is put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // The mask applies to the requested mode: 022 leaves 0640 as it is, 077 makes it 0600.
    EXPECT_EQ(st.st_mode & 0777, 0640u & ~mask);

    file = CreateFile(path.c_str(), FILE_ACCESS_READ_ONLY, 0, nullptr, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Zeros after the six bytes read end the string for the comparison.
    char buffer[16] = {};
    unsigned long read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 6UL);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));  // opened read-only
    CloseHandle(file);

    EXPECT_TRUE(DeleteFile(path.c_str()));
    // The file is already gone, so a second delete must fail.
    EXPECT_FALSE(DeleteFile(path.c_str()));
}

TEST(File, CreateFlagKeepsAnExistingFilesContent)
{
    // The create flag must mean create, never truncate.
    TempDir dir;
    std::string path = dir.file("kept.txt");
    writeFile(path, "existing");
    HANDLE file = CreateFile(path.c_str(), FILE_ACCESS_READ_WRITE, 0600, nullptr, FILE_CREATION_CREATE, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // "existing" has 8 characters; a truncating open would give 0. The high part may be null.
    EXPECT_EQ(GetFileSize(file, nullptr), 8UL);
    CloseHandle(file);
    EXPECT_EQ(readFile(path), "existing");
}

TEST(File, OpenFailures)
{
    TempDir dir;
    std::string existing = dir.file("existing");
    writeFile(existing, "x");
    std::string link = dir.file("link");
    ASSERT_EQ(symlink(existing.c_str(), link.c_str()), 0);

    struct Case {
        std::string path;
        int access;
        int creation;
        int error;
    } cases[] = {
        {dir.file("missing"), FILE_ACCESS_READ_ONLY, 0, ENOENT},
        {existing, FILE_ACCESS_WRITE_ONLY, FILE_CREATION_CREATE | FILE_CREATION_EXCLUSIVE, EEXIST},
        {link, FILE_ACCESS_READ_ONLY, FILE_CREATION_NO_FOLLOW, ELOOP},
        {existing, 0x3, 0, EINVAL},                       // no such access
        {existing, FILE_ACCESS_READ_ONLY, 0x40, EINVAL},  // not a flag of this layer
    };
    for (const Case& c : cases) {
        // Cleared so that an error left by an earlier case cannot pass for this one.
        errno = 0;
        EXPECT_EQ(CreateFile(c.path.c_str(), c.access, 0600, nullptr, c.creation, 0), INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_EQ(readFile(existing), "x");
}

TEST(File, OverlappedAndNullHandlesDoNothing)
{
    TempDir dir;
    std::string path = dir.file("f");
    HANDLE file = CreateFile(path.c_str(), FILE_ACCESS_READ_WRITE, 0600, nullptr, FILE_CREATION_CREATE, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Only its address matters: a non-null last argument makes both calls refuse.
    int overlapped = 0;
    unsigned long count = 0;
    char buffer[4];
    EXPECT_FALSE(WriteFile(file, "abc", 3, &count, &overlapped));
    EXPECT_FALSE(ReadFile(file, buffer, 3, &count, &overlapped));
    // Still empty, so the refused write stored nothing.
    EXPECT_EQ(GetFileSize(file, nullptr), 0UL);
    CloseHandle(file);

    EXPECT_FALSE(WriteFile(nullptr, "abc", 3, &count, nullptr));
    EXPECT_FALSE(ReadFile(nullptr, buffer, 3, &count, nullptr));
    EXPECT_FALSE(FlushFileBuffers(nullptr));
    // The failure value differs from 0, the size of an empty file.
    EXPECT_EQ(GetFileSize(nullptr, nullptr), ~0UL);
}

}  // namespace
