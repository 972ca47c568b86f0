#pragma once
#include <cstddef>

#include "host/Export.h"

namespace host {

// Writes all size bytes to fd, retrying short writes and interruptions; false on an error or when the file takes
// no more.
HOST_API bool writeAll(int fd, const void* data, std::size_t size);

}  // namespace host
