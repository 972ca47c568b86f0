#pragma once
#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

extern "C" {

// A new unsignalled event; only manualReset is used (callers pass FALSE and NULL for the rest).
RAVEL_EXPORT HANDLE CreateEvent(void* attributes, BOOL manualReset, BOOL initialState, const char* name);
RAVEL_EXPORT BOOL SetEvent(HANDLE event);
RAVEL_EXPORT BOOL ResetEvent(HANDLE event);
}
