#pragma once
// The routines around the condition, shooting and live-view exports that the main interface uses too: the
// condition block put back by the host, the focus mode with busy retries, and the MF-assist mode that live view
// saves and switches. All act on the open camera of info through its CKorvSDK table.
#include <chrono>

#include "core/CKorvSDK.h"
#include "core/ModelDependentCalls.h"
#include "core/RavelInfo.h"
#include "platform/Threads.h"

// Focus modes of RSDK_API_FOCUS_MODE_SET and RSDK_API_FOCUS_MODE_GET.
enum : long {
    RAVEL_FOCUS_AF_S = 0x8001,
    RAVEL_FOCUS_AF_C = 0x8002,
};

// Replaces the stored condition block with condition, keeping the stored camera name; under cs_cameraCondition.
void CopyCameraCondition(_RAVEL_INFO* info, _CAMERA_CONDITION condition);

// Sets the focus mode, retrying every 100 ms while the camera is busy, within timeoutMs (with one force-mode
// retry for a refused call). The last SDK result (0 success); *errorNumber the last error number read.
long RetrySetFocusMode(_RAVEL_INFO* info, long focusMode, long timeoutMs, long* errorNumber);
// True when the focus mode could be read.
bool GetFocusMode(_RAVEL_INFO* info, long* focusMode);

// The MF-assist mode saved before live view changed it (lMFAssistMode, 0 meaning none).
// Saves the camera's mode unless one is saved already; 0, or the failing SDK result.
long GetMFAssistMode(_RAVEL_INFO* info);
// Puts the saved mode back and forgets it; the SDK result (0 when nothing was saved).
long SetMFAssistMode(_RAVEL_INFO* info);
void ResetMFAssistMode(_RAVEL_INFO* info);
// Sets the given mode; 0, or the failing SDK result.
long SetMFAssistModeValue(_RAVEL_INFO* info, long mode);

// The error number of the last failed SDK call on info's camera, 0 when none could be read.
long LastErrorNumber(_RAVEL_INFO* info, long* apiCode = nullptr);
// The bridge result for a failed SDK call: -100 when the camera reported busy (0x1006), else -5; never 0, also
// when the failure left no error number.
int FailureResult(long errorNumber);

// Repeats call (0 success) while the camera answers busy, within timeoutMs, pausing pauseMs between tries; a
// refused call gets one more try after the binding has put the camera in force mode (extended error analysis).
// failed(apiCode, errorNumber) is told each failure. The last result; *errorNumber the last error number read.
template <typename Call, typename Failed>
long RetryWhileBusy(_RAVEL_INFO* info, long timeoutMs, unsigned long pauseMs, long* errorNumber, Call call,
                    Failed failed)
{
    const auto start = std::chrono::steady_clock::now();
    long result = call();
    CKorvSDK* sdk = info->pKorvSDK;
    bool retried = false;
    while (result != 0) {
        long apiCode = 0;
        *errorNumber = 0;
        if (!sdk || sdk->RSDK_GetErrorNumber(info->hCamera, &apiCode, errorNumber) != 0)
            return result;
        failed(apiCode, *errorNumber);
        if (!sdk->IsRetryWithErrorCode(*errorNumber, retried))
            return result;
        if (sdk->IsRetryBySetForceModeShoot(info->hCamera, *errorNumber)) {
            retried = true;
        } else {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            if (elapsed.count() >= timeoutMs)
                return result;
        }
        Sleep(pauseMs);
        result = call();
    }
    return 0;
}
