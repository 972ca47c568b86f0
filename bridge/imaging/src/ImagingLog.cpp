/*
 * Passes messages to one process-wide, atomically held sink, dropping them while none is set.
 */
#include "imaging/ImagingLog.h"

#include <atomic>

namespace imaging {

namespace {
std::atomic<LogSink> g_sink{nullptr};
}

void setLogSink(LogSink sink) { g_sink.store(sink); }

void log(const char* text)
{
    if (LogSink sink = g_sink.load())
        sink(text);
}

}  // namespace imaging
