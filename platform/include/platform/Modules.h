#pragma once
#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

extern "C" {

// A module is a bundle (a folder with Contents/Info.plist and Contents/MacOS/<executable>). LoadLibrary writes
// "resourcePath=[path]" to the platform log and opens the bundle; NULL when path is no bundle folder.
RAVEL_EXPORT HMODULE LoadLibrary(const char* path);
// The bundle's exported function of that name (its executable is loaded on first use), or NULL.
RAVEL_EXPORT void* GetProcAddress(HMODULE module, const char* name);
// Gives back the module that LoadLibrary returned; the last reference unloads its code. FALSE for NULL.
RAVEL_EXPORT BOOL FreeLibrary(HMODULE module);
}
