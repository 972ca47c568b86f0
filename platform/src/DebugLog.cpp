/*
 * Appends time-stamped printf-style messages to one process-wide log file, and writes nothing
 * while no path is set. InitLogFile stores the path and removes the earlier log; debugmsg and
 * OutputDebugString both hand their arguments to logMessage, which opens the file anew for each
 * message. The mutex guards only the path, so file work runs without it.
 */
#include "platform/DebugLog.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "FolderAndName.h"
#include "host/WriteAll.h"
#include "platform/PrivateRuntimeFolder.h"
#include "platform/UniqueFd.h"

namespace {

std::mutex g_logFileMutex;
std::string g_logFile;  // empty: nothing is logged

// Returns a copy, so that the caller can open and write the file after the mutex is released.
std::string logFile()
{
    std::lock_guard<std::mutex> lock(g_logFileMutex);
    return g_logFile;
}

void logMessage(const char* format, va_list arguments)
{
    if (!format)
        return;
    char message[DEBUG_MESSAGE_BUFFER_SIZE];
    // A longer message is cut to DEBUG_MESSAGE_BUFFER_SIZE - 1 characters and still terminated.
    std::vsnprintf(message, sizeof message, format, arguments);

    std::string path = logFile();
    if (path.empty())
        return;
    platform::FolderAndName parts = platform::splitFolderAndName(path);
    // With create false a missing folder is not made; the message is dropped instead.
    platform::UniqueFd folder = platform::openPrivateFolder(parts.folder, false);
    if (!folder)
        return;
    const platform::UniqueFd fd = platform::openOwnFileForAppend(folder.get(), parts.name);
    folder.reset();
    if (!fd)
        return;

    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char prefix[64];
    // tm_year counts from 1900 and tm_mon from 0; 45678 microseconds print as ".045".
    std::snprintf(prefix, sizeof prefix, "%04d/%02d/%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    // One write per line, so that lines of several threads and processes stay whole.
    std::string line = std::string(prefix) + message + "\n";
    host::writeAll(fd.get(), line.data(), line.size());
}

}  // namespace

extern "C" {

void InitLogFile(const char* path)
{
    {
        std::lock_guard<std::mutex> lock(g_logFileMutex);
        g_logFile = path ? path : "";
    }
    if (!path || !*path)
        return;
    // The old log goes, but only from a folder of this user: a name in someone else's folder is not ours to remove.
    platform::FolderAndName parts = platform::splitFolderAndName(path);
    const platform::UniqueFd folder = platform::openPrivateFolder(parts.folder, false);
    // Removes the name relative to the checked descriptor, so the folder that was checked is the
    // one changed.
    if (folder && !parts.name.empty())
        unlinkat(folder.get(), parts.name.c_str(), 0);
}

void debugmsg(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logMessage(format, arguments);
    va_end(arguments);
}

void OutputDebugString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logMessage(format, arguments);
    va_end(arguments);
}
}
