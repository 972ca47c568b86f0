/*
 * Wraps stdio opening and bounded formatting behind virtual calls.
 */
#include "Framework/Tool/CToolStdio.h"

#include <cstdarg>

int CToolStdio::FOpen(FILE** stream, const char* path, const char* mode)
{
    if (stream == nullptr || path == nullptr || mode == nullptr)
        return -1;
    *stream = std::fopen(path, mode);
    return *stream == nullptr ? -1 : 0;
}

int CToolStdio::SPrintf(char* dst, unsigned long size, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    // The result is the full text's length, so a value of size or more means the text was cut.
    int r = std::vsnprintf(dst, size, format, ap);
    va_end(ap);
    return r;
}
