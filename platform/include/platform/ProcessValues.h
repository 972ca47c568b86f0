#pragma once
// Two remembered process-wide values, 0 at start-up.
#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

extern "C" {

RAVEL_EXPORT void SetAppInstance(HINSTANCE instance);
RAVEL_EXPORT HINSTANCE GetAppInstance();
RAVEL_EXPORT void SetMainWindowHandle(HWND window);
RAVEL_EXPORT HWND GetMainWindowHandle();
}
