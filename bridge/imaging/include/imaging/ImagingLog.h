#pragma once
// Where the library's few debug messages go. The bridge points this at its debug log (debugmsg) once at
// start-up; with no sink set the messages are dropped.
namespace imaging {

using LogSink = void (*)(const char* text);

void setLogSink(LogSink sink);
void log(const char* text);

}  // namespace imaging
