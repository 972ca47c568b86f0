#pragma once
// The debug log: one line per message, "YYYY/MM/DD hh:mm:ss.mmm message", appended to the file InitLogFile named.
// The log is written only into a folder that exists and belongs to this user, never through a link and never into
// a file of another owner; nothing creates the folder.
#include "ravel/RavelExport.h"

// Messages are cut to this many bytes, terminator included.
constexpr int DEBUG_MESSAGE_BUFFER_SIZE = 10240;

extern "C" {

// Deletes the file at path and remembers path as the log file.
RAVEL_EXPORT void InitLogFile(const char* path);
RAVEL_EXPORT void debugmsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Passes the format and its arguments to debugmsg.
RAVEL_EXPORT void OutputDebugString(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
