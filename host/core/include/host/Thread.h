#pragma once
#include "host/Export.h"

namespace host {

// The process's initial thread is the main thread.
HOST_API bool isMainThread();

}  // namespace host
