#pragma once
#include <cstddef>

namespace host::detail {

// Writes all size bytes to fd, retrying short writes and interruptions; false on an error.
bool writeAll(int fd, const char* data, std::size_t size);

}  // namespace host::detail
