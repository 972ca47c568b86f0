#include "platform/Destination.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>

#include "platform/Files.h"
#include "platform/Handles.h"

namespace {

constexpr const char* kTestFileName = "___test.___";
constexpr int kUniqueNameAttempts = 16;
constexpr unsigned long kTestBytes = 8;

std::atomic<unsigned> g_uniqueCounter{0};

// Creates a new test file in the folder (never opening one that exists or following a link): "___test.___", or a
// unique name beside it when that one is taken. path receives the name created.
HANDLE createTestFile(const std::string& folder, std::string& path)
{
    const int creation = FILE_CREATION_CREATE | FILE_CREATION_EXCLUSIVE | FILE_CREATION_NO_FOLLOW;
    path = folder + kTestFileName;
    HANDLE file = CreateFile(path.c_str(), FILE_ACCESS_WRITE_ONLY, 0600, nullptr, creation, 0);
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && errno == EEXIST && attempt < kUniqueNameAttempts; ++attempt) {
        path = folder + kTestFileName + "." + std::to_string(getpid()) + "." + std::to_string(g_uniqueCounter++);
        file = CreateFile(path.c_str(), FILE_ACCESS_WRITE_ONLY, 0600, nullptr, creation, 0);
    }
    return file;
}

}  // namespace

int CheckDestination(std::string folder)
{
    if (folder.empty())
        return -1;
    if (folder.back() != '/')
        folder += '/';
    std::string path;
    HANDLE file = createTestFile(folder, path);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    const char zeros[kTestBytes] = {};
    unsigned long written = 0;
    BOOL wrote = WriteFile(file, zeros, kTestBytes, &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
    DeleteFile(path.c_str());
    return wrote && written == kTestBytes ? 0 : -1;
}
