/*
 * Holds two process-wide handles, null until set; being atomic, each can be read and replaced from
 * different threads without a lock.
 */
#include "platform/ProcessValues.h"

#include <atomic>

namespace {
std::atomic<HINSTANCE> g_appInstance{nullptr};
std::atomic<HWND> g_mainWindow{nullptr};
}  // namespace

extern "C" {

void SetAppInstance(HINSTANCE instance) { g_appInstance = instance; }

HINSTANCE GetAppInstance() { return g_appInstance; }

void SetMainWindowHandle(HWND window) { g_mainWindow = window; }

HWND GetMainWindowHandle() { return g_mainWindow; }
}
