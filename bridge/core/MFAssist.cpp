// The MF-assist mode around live view: live view on some models switches the camera's focus-assist display, so
// the mode the camera had is saved first (lMFAssistMode, 0 meaning none) and put back afterwards.
#include <exception>

#include "core/CameraOperations.h"
#include "platform/DebugLog.h"

namespace {

// Call this straight after the failed call, since it asks the SDK for the last error number and a
// later call could replace it.
void logFailure(_RAVEL_INFO* info, const char* operation)
{
    long apiCode = 0;
    const long error = LastErrorNumber(info, &apiCode);
    debugmsg("%s error lAPICode=[0x%08x] lErrCode=[0x%08x]", operation, static_cast<unsigned>(apiCode),
             static_cast<unsigned>(error));
}

}  // namespace

long GetMFAssistMode(_RAVEL_INFO* info)
{
    // A mode that is already saved is kept, so a repeated call cannot overwrite the camera's own
    // mode with the one live view set.
    if (info->lMFAssistMode != 0)
        return 0;
    try {
        long mode = 0;
        const long result = getPropOfCamera(info, RSDK_API_MF_ASSIST_MODE_GET, 1, &mode);
        if (result != 0) {
            logFailure(info, "GetMFAssistMode");
            return result;
        }
        // Stored only after a successful read. A mode of 0 counts as nothing saved, so the next
        // call reads the camera again and SetMFAssistMode sends nothing.
        info->lMFAssistMode = mode;
        debugmsg("GetMFAssistMode lMFAssistMode=[0x%08x]", static_cast<unsigned>(mode));
        return 0;
    } catch (...) {
        debugmsg("GetMFAssistMode exception");
        return -1;
    }
}

long SetMFAssistMode(_RAVEL_INFO* info)
{
    const long saved = info->lMFAssistMode;
    if (saved == 0)
        return 0;
    long result = -1;
    try {
        result = setPropOfCamera(info, RSDK_API_MF_ASSIST_MODE_SET, 1, saved);
        if (result != 0)
            logFailure(info, "SetMFAssistMode");
        else
            debugmsg("SetMFAssistMode lMFAssistMode=[0x%08x]", static_cast<unsigned>(saved));
    } catch (...) {
        debugmsg("SetMFAssistMode exception");
        result = -1;
    }
    // The saved mode is dropped even when the set failed or threw, so a second call returns 0
    // without reaching the camera, and the next GetMFAssistMode reads a fresh mode.
    ResetMFAssistMode(info);
    return result;
}

void ResetMFAssistMode(_RAVEL_INFO* info)
{
    info->lMFAssistMode = 0;
    debugmsg("ResetMFAssistMode");
}

// Leaves lMFAssistMode alone, so a mode saved earlier can still be put back. A binding without
// RSDK_SetProp gives -1, as does an exception.
long SetMFAssistModeValue(_RAVEL_INFO* info, long mode)
{
    try {
        const long result = setPropOfCamera(info, RSDK_API_MF_ASSIST_MODE_SET, 1, mode);
        if (result != 0) {
            logFailure(info, "SetMFAssistMode");
            return result;
        }
        debugmsg("SetMFAssistMode lMode=[0x%08x]", static_cast<unsigned>(mode));
        return 0;
    } catch (...) {
        debugmsg("SetMFAssistMode exception");
        return -1;
    }
}
