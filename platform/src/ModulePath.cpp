/*
 * Keeps one process-wide module path and copies it, or the temporary folder, into caller buffers.
 */
#include "platform/ModulePath.h"

#include <cstdlib>

#include "platform/TextFields.h"

std::string g_modulePath;

extern "C" {

void SetModulePath(const char* path) { g_modulePath = path ? path : ""; }

// The pointer refers to g_modulePath's own storage; a later SetModulePath can invalidate it.
const char* GetModulePath() { return g_modulePath.c_str(); }

size_t GetModuleFileName(HMODULE module, char* buffer, size_t size)
{
    return platform::copyTextField(buffer, size, g_modulePath);
}

size_t GetTempPath(size_t size, char* buffer)
{
    const char* folder = std::getenv("TMPDIR");
    return platform::copyTextField(buffer, size, folder ? folder : "/tmp");
}
}
