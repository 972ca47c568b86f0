#pragma once
// Best-effort copy of an image into a debug folder, written only when that folder exists. The folder and the
// file are opened without following links; a folder or an existing file that is a link or belongs to another
// user is refused, nothing is chmod'ed, and the file is created anew with mode 0600.
#include <cstdint>

namespace imaging {

// Returns whether the file was written.
bool writeDebugDump(const char* folder, const char* name, const std::uint8_t* data, std::uint32_t size);

}  // namespace imaging
