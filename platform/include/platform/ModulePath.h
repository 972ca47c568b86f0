#pragma once
// The remembered module path (the path of the module bundle as the host gave it) and the temporary folder.
#include <cstddef>
#include <string>

#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

RAVEL_EXPORT extern std::string g_modulePath;

extern "C" {

RAVEL_EXPORT void SetModulePath(const char* path);
// The stored text, valid until the next SetModulePath.
RAVEL_EXPORT const char* GetModulePath();
// Copies the stored path into buffer, cut to size - 1 characters and always terminated; returns the length
// written (0 when size is 0). The module is not used.
RAVEL_EXPORT size_t GetModuleFileName(HMODULE module, char* buffer, size_t size);
// TMPDIR, or "/tmp" when it is not set, copied like GetModuleFileName.
RAVEL_EXPORT size_t GetTempPath(size_t size, char* buffer);
}
