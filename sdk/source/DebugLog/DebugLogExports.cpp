// The debug-log entry points: the SDK's trace calls go here and write nothing.
#include "sdk/RSDKAPI.h"

RSDK_EXPORT int DEBUG_StartLog(void*) { return 1; }
RSDK_EXPORT void DEBUG_EndLog() {}
RSDK_EXPORT int DEBUG_LOG_PRINTF(const char*, ...) { return 1; }
RSDK_EXPORT int DEBUG_LOG_WRITE_DATA(const void*, std::size_t) { return 1; }
RSDK_EXPORT int DEBUG_SaveBinary(...) { return 1; }
