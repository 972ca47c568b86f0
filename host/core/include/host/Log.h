#pragma once
#include "host/Export.h"

namespace host {

// The platform log: one line on standard error, prefixed with the process name and id.
HOST_API void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace host
