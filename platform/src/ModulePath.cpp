#include "platform/ModulePath.h"

#include <cstdlib>

#include "platform/TextCopy.h"

std::string g_modulePath;

extern "C" {

void SetModulePath(const char* path) { g_modulePath = path ? path : ""; }

const char* GetModulePath() { return g_modulePath.c_str(); }

size_t GetModuleFileName(HMODULE module, char* buffer, size_t size)
{
    return platform::copyTerminated(g_modulePath.data(), g_modulePath.size(), buffer, size);
}

size_t GetTempPath(size_t size, char* buffer)
{
    const char* folder = std::getenv("TMPDIR");
    return platform::copyTerminated(folder ? folder : "/tmp", buffer, size);
}
}
