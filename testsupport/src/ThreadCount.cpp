/*
 * Walks /proc/self/task, where each thread has a folder, and passes each thread's name to a
 * visitor that either joins or counts them.
 */
#include "testsupport/ThreadCount.h"

#include <dirent.h>

#include <initializer_list>
#include <thread>

#include "testsupport/TempDir.h"

#if defined(__SANITIZE_THREAD__)
#define OMBRIX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OMBRIX_TSAN 1
#endif
#endif

namespace testsupport {
namespace {

template <typename Visit>
void forEachThreadName(Visit visit)
{
    // If the folder cannot be opened, nothing is visited and the count is 0.
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                visit(readFile(std::string("/proc/self/task/") + e->d_name + "/comm"));
        closedir(d);
    }
}

void startSanitizerThread()
{
#ifdef OMBRIX_TSAN
    // ThreadSanitizer starts its background thread with the process's first other thread.
    static const bool started = [] {
        // Joined at once, so this helper thread is not counted itself.
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
#endif
}

}  // namespace

std::string threadNames()
{
    std::string names;
    forEachThreadName([&](const std::string& name) { names += name; });
    return names;
}

int threadCount(std::initializer_list<const char*> ignored)
{
    startSanitizerThread();
    int n = 0;
    forEachThreadName([&](const std::string& name) {
        // The comm text ends in a newline, so it is added before comparing. Linux cuts names to 15
        // characters, and a longer ignored name never matches.
        for (const char* skip : ignored)
            if (name == std::string(skip) + "\n")
                return;
        ++n;
    });
    return n;
}

}  // namespace testsupport
