// Following the connected camera: its identity (device check), movie mode and watched settings.
#include <cstring>

#include "notify/NotifyCodes.h"
#include "platform/DebugLog.h"
#include "platform/TextFields.h"
#include "session/CameraConditionBlock.h"
#include "tether/CImageCaptureTetherService.h"
#include "tether/MovieMode.h"
#include "tether/SeamlessLiveView.h"

namespace {

constexpr long kOpenModeFollowsSettings = 0x1;

// Blocks are compared byte by byte over their whole size, so a change of layout has to be noticed
// at build time.
static_assert(sizeof(CameraConditionBlock) == kCameraConditionBlockSize);

}  // namespace

void CImageCaptureTetherService::CheckDeviceRemoved()
{
    if (!m_pCamera)
        return;
    RSDK_DeviceInformation info{};
    // Clears whatever a failed call may have written, so the serial number reads as empty, which
    // the tracker takes as unreadable.
    if (m_pCamera->GetDeviceInfo(&info) != 0)
        std::memset(&info, 0, sizeof info);
    const std::string serial = platform::fieldText(info.strSerialNo);
    m_devices.CheckDeviceRemoved(serial, m_pCamera->IsCameraConnect());
}

// A successful read is judged by its value. A failed one counts as not filming, unless the model
// analyses errors and the error number it then reports is the movie one: mode 0x161 with result 0
// gives true, and so does a refused read with error 0x1016.
bool CImageCaptureTetherService::DecideMovieMode()
{
    IRavel_RSDKAPI* api = CKVCamera::m_pRavelRSDKAPI;
    if (!api)
        return false;
    const bool reportsMode = m_pCamera->IsCapModeSupport() || m_pCamera->IsModeDialSupport();
    long value = reportsMode ? 1 : 4;
    const long result = reportsMode ? api->RVL_GetMode(&value) : api->RVL_GetDriveMode(&value);
    if (result == 0)
        return IsMovieModeValue(reportsMode, value);
    if (!m_pCamera->IsErrorAnalyseAddictionSupport())
        return false;
    long apiCode = 0, errorCode = 0;
    const bool errorRead = api->RVL_GetErrorNumber(&apiCode, &errorCode) == 0;
    if (errorRead)
        debugmsg(reportsMode ? "chkCameraCondition error GetMode lAPICode=[0x%08lx] lErrCode=[0x%08lx]"
                             : "chkCameraCondition error GetDriveMode lAPICode=[0x%08lx] lErrCode=[0x%08lx]",
                 apiCode, errorCode);
    return IsMovieModeError(true, errorRead, errorCode);
}

// Decides movie mode first, then reads the settings, corrects live view, and stores and announces
// the block if it changed. A lost connection resets movie mode before anything else, so the next
// camera doesn't inherit it.
void CImageCaptureTetherService::chkCameraCondition(int bAbortable)
{
    if (!m_pCamera)
        return;
    const bool connected = m_pCamera->IsCameraConnect();
    if (!connected)
        m_isMovieMode = 0;
    IRavel* ravel = m_pCamera->m_pRavel;
    if (!connected || !ravel || !(ravel->GetOpenExCameraMode() & kOpenModeFollowsSettings))
        return;

    const bool movie = DecideMovieMode();
    // Acts on the change alone. Starting to film disables the controls and ends the round;
    // stopping goes on to read the settings in the same round, so that changes made meanwhile are
    // picked up.
    if (movie != (m_isMovieMode.load() != 0)) {
        m_isMovieMode = movie ? 1 : 0;
        debugmsg("chkCameraCondition m_isMovieMode=[%d]", movie ? 1 : 0);
        if (movie) {
            m_pCamera->InvalidateConditionCache();
            m_pCamera->SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED);
            m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
            return;
        }
        // While equal zoom is forced, the controls are not enabled from here.
        if (m_pCamera->m_forceEqualZoom != 1)
            m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    } else if (movie) {
        return;  // settings are not followed while filming
    }

    if (m_pCamera->IsAbortGetCameraCondition())
        return;
    CameraConditionBlock block{};
    const long read = m_pCamera->ReadCameraCondition(block, false, bAbortable != 0);
    // A failed read is announced even when the stored block is the same, so the result of storing
    // is ignored.
    if (read != 0) {
        StoreCameraConditionIfChanged(block);
        m_pCamera->SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED);
        return;
    }
    if (m_pCamera->IsLiveviewSeamlessSupport()) {
        const bool liveView = ravel->IsAppStartLiveView();
        const std::int64_t wanted = m_pCamera->m_liveViewImageSize;
        const SeamlessLiveViewCorrections fix = CorrectionsFor(block, liveView, m_pCamera->IsForceEqualZoom(), wanted,
                                                               m_pCamera->m_bRetryLiveViewImageSize != 0);
        if (fix.resetZoom)
            m_pCamera->SetThroughImageZoomNotify(1, false, false, 0, 0);
        if (fix.standardMFAssist)
            ravel->SetMFAssistStandard();
        if (fix.checkLiveViewSize) {
            // Cleared before the attempt and raised again only when the call succeeds without
            // restarting live view, so that the next round hands the retry to CorrectionsFor.
            m_pCamera->m_bRetryLiveViewImageSize = 0;
            if (liveView) {
                bool restarted = false;
                if (m_pCamera->SetLiveViewImageSize(static_cast<long>(wanted), &restarted) == 0) {
                    if (restarted) {
                        m_pCamera->SetCachedLiveViewImageSize(wanted);
                        // The block was read before the restart. Without this the old size would
                        // be stored, and the thread waits would go by it.
                        block.liveViewImageSize.value = wanted;
                    } else {
                        debugmsg("RetrySetLiveviewImageSize");
                        m_pCamera->m_bRetryLiveViewImageSize = 1;
                    }
                }
            }
        }
    }
    // Abort is asked again because it may have come during the read; the block is then dropped and
    // the previous one stays.
    if (m_pCamera->IsAbortGetCameraCondition() || !StoreCameraConditionIfChanged(block))
        return;
    debugmsg("----- Camera Setting Changed! -----");
    m_pCamera->SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED);
}

// True when the block was new. One differing byte is enough, result codes included. The size and
// its result are also copied to atomics for the image thread's waits.
bool CImageCaptureTetherService::StoreCameraConditionIfChanged(const CameraConditionBlock& block)
{
    std::lock_guard lock(m_conditionLock);
    if (std::memcmp(&block, &m_CameraCondition, sizeof block) == 0)
        return false;
    m_CameraCondition = block;
    m_liveViewSize = block.liveViewImageSize.value;
    m_liveViewSizeResult = block.liveViewImageSize.result;
    return true;
}

// Forgets the followed settings, so the next block that differs from an empty one counts as a
// change again.
void CImageCaptureTetherService::ClearCameraCondition() { StoreCameraConditionIfChanged(CameraConditionBlock{}); }

void CImageCaptureTetherService::receiveNotification(bool isWait)
{
    debugmsg("receiveNotification isWait=[%s] !", isWait ? "true" : "false");
    if (m_pCamera)
        m_pCamera->ReceiveNotification(isWait);
}
