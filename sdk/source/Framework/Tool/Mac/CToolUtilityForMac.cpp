/*
 * Formats a bundle's version and location into the caller's buffers, and waits while the current
 * thread's run loop keeps turning. Both waits share one loop and differ only in the sleep between
 * rounds.
 */
#include "Framework/Tool/Mac/CToolUtilityForMac.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "host/Bundle.h"
#include "host/RunLoop.h"

namespace {

constexpr double kRoundSeconds = 0.01;
constexpr unsigned int kVersionSize = 256;
constexpr unsigned int kPathSize = 1024;

void waitRounds(unsigned int ms, bool pause)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        // The last round is cut to the time left: when rounds run their full length, 25 ms becomes
        // 10, 10 and about 5.
        host::RunLoop::current().runFor(left < kRoundSeconds ? left : kRoundSeconds);
        if (pause)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

bool CToolUtilityForMac::GetVersionString(void* bundleRef, char* version, char* path)
{
    auto* bundle = static_cast<host::Bundle*>(bundleRef);
    std::string shortVersion;
    int year = 0, month = 0, day = 0;
    std::optional<std::string> executable;
    if (bundle != nullptr) {
        shortVersion = bundle->infoString("CFBundleShortVersionString").value_or(std::string());
        if (shortVersion.size() > 255)
            shortVersion.resize(255);
        executable = bundle->executablePath();
        struct stat st {};
        if (executable && ::stat(executable->c_str(), &st) == 0) {
            std::tm tm{};
            if (localtime_r(&st.st_mtime, &tm) != nullptr) {
                // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give 2024 and 01.
                year = tm.tm_year + 1900;
                month = tm.tm_mon + 1;
                day = tm.tm_mday;
            }
        }
    }
    // The buffers must hold 256 and 1024 bytes. Without a bundle the version text is a space and
    // 0000/00/00, and path is left untouched.
    if (version != nullptr)
        std::snprintf(version, kVersionSize, "%s %04d/%02d/%02d", shortVersion.c_str(), year, month, day);
    if (path != nullptr && executable)
        std::snprintf(path, kPathSize, "file://%s", executable->c_str());
    return true;
}

void CToolUtilityForMac::Wait(unsigned int ms) { waitRounds(ms, false); }

void CToolUtilityForMac::WaitSub(unsigned int ms) { waitRounds(ms, true); }
