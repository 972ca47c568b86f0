#pragma once
// The handlers of the calls for the copyright texts.
#include "ModuleCalls.h"

namespace ombrix::module {

// (char* first, char* second): both texts, each written within 256 bytes and terminated.
long getCopyright(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (const char* first, const char* second): both texts, or neither when one cannot be held.
long setCopyright(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
