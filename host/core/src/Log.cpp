#include "host/Log.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "host/WriteAll.h"

namespace host {

void log(const char* format, ...)
{
    if (!format)
        return;
    char message[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0)
        return;

    std::string body(message);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    // One message stays one line, so that the log can be read line by line.
    for (char& c : body)
        if (c == '\n' || c == '\r')
            c = ' ';

    struct timeval now {};
    gettimeofday(&now, nullptr);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    char prefix[160];
    std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d.%03d %s[%d:%d] ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000), program_invocation_short_name, static_cast<int>(getpid()),
                  static_cast<int>(gettid()));

    // A single write, so that lines from several threads never interleave.
    const std::string line = prefix + body + "\n";
    const int saved = errno;
    writeAll(STDERR_FILENO, line.data(), line.size());
    errno = saved;
}

}  // namespace host
