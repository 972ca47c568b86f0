// The main interface's slots that act on the camera: the priority mode, live view and its double buffer, and the
// host's own releases.
#include <cstring>
#include <mutex>

#include "core/BridgeGlobals.h"
#include "core/CameraOperations.h"
#include "objects/Obj_Ravel.h"

namespace {

constexpr long kPriorityCamera = 1;
constexpr long kPriorityComputer = 2;
// The index of the vendor value (RSDK_API_PRIORITY_VALUE_SET and _GET) that computer priority adjusts.
constexpr long kPriorityValueIndex = 1;
constexpr long kPriorityValueForComputer = 2;
// The pause between tries of a busy priority change: short, as the host waits for it, but never a busy spin.
constexpr unsigned long kPriorityRetryPauseMs = 10;

constexpr int kRunningFunctionFlagsOnly = 0;  // with seamless live view only the flags change
constexpr int kRunningFunctionShooting = 3;   // a stop for a shot
constexpr std::int32_t kShootModeKeepsLiveView = 2;

bool isOpen(_RAVEL_INFO* info) { return info && info->boOpen && info->pKorvSDK; }

bool savedValueNeedsAdjust(long value) { return value == 6 || value == 7; }

}  // namespace

long Obj_Ravel::SetAppCameraPriorityMode(long mode, long timeoutMs, bool adjust)
{
    if (!isOpen(m_info))
        return -1;
    CKorvSDK* sdk = m_info->pKorvSDK;
    std::lock_guard changing(m_info->priorityChange);
    long error = 0;
    const long result = RetryWhileBusy(
        m_info, timeoutMs, kPriorityRetryPauseMs, &error,
        [&] { return sdk->RSDK_SetPriorityMode(m_info->hCamera, mode); }, [](long, long) {});
    if (result != 0)
        return result;
    m_info->lAppPriorityMode = mode;
    if (!adjust)
        return 0;

    long setResult = 0;
    if (mode == kPriorityCamera) {
        const long saved = m_info->lSavedPriorityValue;
        if (!savedValueNeedsAdjust(saved))
            return 0;
        setResult = setPropOfCamera(m_info, RSDK_API_PRIORITY_VALUE_SET, 2, kPriorityValueIndex, saved);
    } else if (mode == kPriorityComputer) {
        long value = 0;
        if (getPropOfCamera(m_info, RSDK_API_PRIORITY_VALUE_GET, 2, kPriorityValueIndex, &value) != 0)
            return 0;
        m_info->lSavedPriorityValue = value;
        if (!savedValueNeedsAdjust(value))
            return 0;
        setResult = setPropOfCamera(m_info, RSDK_API_PRIORITY_VALUE_SET, 2, kPriorityValueIndex,
                                    kPriorityValueForComputer);
    }
    if (setResult != 0)
        m_info->lSavedPriorityValue = 0;
    return 0;
}

long Obj_Ravel::SetTempPCPriorityModeForShoot()
{
    if (!m_info || !m_info->pKorvSDK)
        return -1;
    if (m_info->pKorvSDK->RSDK_SetPriorityMode(m_info->hCamera, kPriorityComputer) == 0)
        return 0;
    return FailureResult(LastErrorNumber(m_info));
}

long Obj_Ravel::GetAppCameraPriorityMode(signed char query, signed char store)
{
    if (!m_info)
        return 0;
    if (query && isOpen(m_info)) {
        long mode = 0;
        if (m_info->pKorvSDK->RSDK_GetPriorityMode(m_info->hCamera, &mode) == 0 && store)
            m_info->lAppPriorityMode = mode;
    }
    return m_info->lAppPriorityMode;
}

long Obj_Ravel::SetAppStartLiveView(signed char withMFAssist, RunningFunction function)
{
    if (!m_info)
        return -1;
    const bool mfAssist = m_info->boMFAssistSupport && withMFAssist;
    const bool seamless = m_info->boLiveviewSeamlessSupport;
    if (!isOpen(m_info)) {
        if (mfAssist && seamless)
            SetMFAssistMode(m_info);
        return -1;
    }
    if (mfAssist) {
        GetMFAssistMode(m_info);
        if (seamless)
            SetMFAssistModeValue(m_info, 1);
    }
    if (!(seamless && static_cast<int>(function) == kRunningFunctionFlagsOnly)) {
        const long result = setPropOfCamera(m_info, liveViewStartCode(m_info), 0);
        if (result != 0) {
            if (mfAssist && seamless)
                SetMFAssistMode(m_info);
            return result;
        }
    }
    m_info->boLiveView = true;
    m_info->boRestartLiveView = false;
    return 0;
}

long Obj_Ravel::SetAppStopLiveView(RunningFunction function)
{
    if (!isOpen(m_info))
        return -1;
    const bool seamless = m_info->boLiveviewSeamlessSupport;
    if (seamless && static_cast<int>(function) == kRunningFunctionFlagsOnly) {
        m_info->boLiveView = false;
        return 0;
    }
    const long result = setPropOfCamera(m_info, RSDK_API_LIVEVIEW_STOP, 0);
    if (result != 0)
        return result;
    m_info->boLiveView = false;
    if (seamless && static_cast<int>(function) == kRunningFunctionShooting)
        m_info->boRestartLiveviewForShooting = true;
    return 0;
}

// Takes the frame of the half the host reads next; -1 none, -2 the caller's buffer is too small (*size then
// holds the frame's size and the frame stays).
int Obj_Ravel::GetLiveVIewImage(unsigned char* buffer, long* size)
{
    if (!m_info || !size)
        return -1;
    KorvSDKLock lock(m_info->pKorvSDK);
    const int half = m_info->nLiveViewIndex == 0 ? 0 : 1;
    const long frame = m_info->lLiveViewSize[half];
    if (frame == 0)
        return -1;
    const long room = *size;
    *size = frame;
    if (frame > room || !buffer)
        return -2;
    std::memcpy(buffer, m_info->liveViewBuffer[half], static_cast<std::size_t>(frame));
    m_info->lLiveViewSize[half] = 0;
    m_info->nLiveViewIndex = half == 0 ? 1 : 0;
    return 0;
}

namespace {

using ReleaseSlot = long (*)(RSDK_HANDLE, long, long*, long*);

// A release made for the host: live view marked for restart unless the host shoots without leaving it, then the
// table's wrapper. A release that should have produced an image but reports none is -1; a time-out stays 0x2002;
// the wrapper's own failures (it gave up waiting, the host shuts down, no capture started) keep their result;
// an SDK failure gives the camera's error number, or the failing result when none can be read.
long hostRelease(_RAVEL_INFO* info, ReleaseSlot slot, long mode, long* status, long specialMode, std::int32_t shootMode,
                 std::initializer_list<long> imageModes)
{
    if (!info)
        return -1;
    long shotOption = 0;
    if (info->boLiveView && !(mode == specialMode && shootMode == kShootModeKeepsLiveView))
        info->boRestartLiveView = true;
    if (!isOpen(info) || !slot)
        return -1;
    const long result = slot(info->hCamera, mode, &shotOption, status);
    if (result == 0) {
        for (long imageMode : imageModes)
            if (mode == imageMode && shotOption == 0)
                return -1;
        return 0;
    }
    // The error number is the SDK's last one: it belongs to this release only when the SDK failed it.
    if (result == RSDK_ERR_TIMEOUT || ReleaseFailureIsWrappers())
        return result;
    if (!info->boOpen)
        return result;
    const long error = LastErrorNumber(info);
    return error != 0 ? error : result;
}

}  // namespace

long Obj_Ravel::AppRelease(long releaseMode, long* afStatus)
{
    if (!m_info || !m_info->pKorvSDK)
        return -1;
    return hostRelease(m_info, m_info->pKorvSDK->RSDK_Release, releaseMode, afStatus, 15, m_info->shootMode,
                       {0x0C, 0x104, 0x304});
}

long Obj_Ravel::AppReleaseEX(long releaseMode, long* status)
{
    if (!m_info || !m_info->pKorvSDK)
        return -1;
    return hostRelease(m_info, m_info->pKorvSDK->RSDK_ReleaseEx, releaseMode, status, 16, m_info->shootMode,
                       {0x20003, 0x30003});
}
