// The main interface's slots that read or write session fields, the settings folders, the option word and the
// backup locks. The camera, live-view, release and image slots are in the files beside this one.
#include "objects/Obj_Ravel.h"

#include <cstring>

#include "core/BridgeGlobals.h"
#include "core/CameraOperations.h"
#include "platform/Events.h"
#include "platform/TextFields.h"
#include "settings/RavelSettings.h"

namespace {

// The interface's yes/no slots answer with a signed char, so the flag is brought to exactly 1 or 0
// here.
signed char flag(const std::atomic<bool>& value) { return value ? 1 : 0; }

}  // namespace

// Only the session's record is reset; no SDK call is made, so the camera stays in the mode it has.
// Mode 1 is the camera-priority value of SetAppCameraPriorityMode. A saved value of 0 is neither 6
// nor 7, so a later switch to camera priority with adjust writes nothing back.
void Obj_Ravel::ReSetAppCameraPriorityMode()
{
    if (!m_info)
        return;
    m_info->lAppPriorityMode = 1;
    m_info->lSavedPriorityValue = 0;
}

signed char Obj_Ravel::IsAppStartLiveView() { return m_info ? flag(m_info->boLiveView) : 0; }
signed char Obj_Ravel::IsAppReStartLiveView() { return m_info ? flag(m_info->boRestartLiveView) : 0; }

// Overwrites both flags without starting or stopping anything on the camera. Any non-zero argument
// counts as true.
void Obj_Ravel::SetAppLiveViewMode(signed char running, signed char restart)
{
    if (!m_info)
        return;
    m_info->boLiveView = running != 0;
    m_info->boRestartLiveView = restart != 0;
}

// The mode matters to the release slots: with value 2, a release in mode 15 (AppRelease) or 16
// (AppReleaseEX) does not mark live view for restart.
void Obj_Ravel::SetShootMode(ShootMode mode)
{
    if (m_info)
        m_info->shootMode = static_cast<std::int32_t>(mode);
}
ShootMode Obj_Ravel::GetShootMode() { return m_info ? static_cast<ShootMode>(m_info->shootMode.load()) : ShootMode{}; }
RSDK_HANDLE Obj_Ravel::GetCameraHandle() { return m_info ? m_info->hCamera.load() : nullptr; }

void Obj_Ravel::GetCameraCondition(_CAMERA_CONDITION* out)
{
    if (!m_info || !out)
        return;
    // The struct is larger than one atomic value, so it is copied under its section; a writer that
    // takes the same section cannot change it halfway through the copy.
    SectionLock lock(cs_cameraCondition);
    std::memcpy(out, &m_info->sCameraCondition, sizeof(_CAMERA_CONDITION));
}

void Obj_Ravel::GetDefaultFolder(char* out, signed char conditions) { GetDefaultPath(out, conditions != 0); }
void Obj_Ravel::GetUserDocumentsFolder(char* out, signed char conditions)
{
    GetUserDocumentsPath(out, conditions != 0);
}
void Obj_Ravel::CopySettingsFolder() { CopySettingsFiles(); }

// The texts are only stored (cut to their fields); nothing is sent to the camera.
void Obj_Ravel::SetImageInfomation(char* copyright1, char* copyright2, char* userComment)
{
    if (!m_info)
        return;
    // A null text is stored as an empty one, so passing null clears the field instead of keeping
    // the old text.
    platform::copyTextField(m_info->ptchCopyright1, copyright1 ? copyright1 : "");
    platform::copyTextField(m_info->ptchCopyright2, copyright2 ? copyright2 : "");
    platform::copyTextField(m_info->ptchUserComment, userComment ? userComment : "");
}

void Obj_Ravel::GetImageInfomation(char* copyright1, char* copyright2, char* userComment)
{
    if (!m_info)
        return;
    // A null pointer skips that text. The pointers carry no size, so each buffer given must have
    // room for the RAVEL_..._TEXT length named in its call.
    if (copyright1)
        platform::copyTextField(copyright1, RAVEL_COPYRIGHT1_TEXT, platform::fieldText(m_info->ptchCopyright1));
    if (copyright2)
        platform::copyTextField(copyright2, RAVEL_COPYRIGHT2_TEXT, platform::fieldText(m_info->ptchCopyright2));
    if (userComment)
        platform::copyTextField(userComment, RAVEL_USER_COMMENT_TEXT, platform::fieldText(m_info->ptchUserComment));
}

void Obj_Ravel::SetDummyShoot(signed char on)
{
    if (!m_info)
        return;
    // The event is reset before the flag goes up, so a signal left from an earlier dummy shot
    // cannot end the next wait. Only the value 1 resets it; another non-zero value switches the
    // dummy shot on and leaves the event as it is.
    if (on == 1 && m_info->hDummyShootEvent)
        ResetEvent(m_info->hDummyShootEvent);
    // The dummy shot's picture is the first one behind those the camera holds now.
    long queued = 0;
    if (on != 0 && m_info->pKorvSDK) {
        // The SDK lock is held across the open check and the query. cs_boOpen is taken inside it
        // and given back before the SDK is called; keep that order, since taking the two the other
        // way round elsewhere could deadlock.
        KorvSDKLock sdkLock(m_info->pKorvSDK);
        bool open = false;
        {
            SectionLock openLock(cs_boOpen);
            open = m_info->boOpen;
        }
        long total = 0;
        // Whatever goes wrong counts as nothing queued. A successful query that reports 3 stores
        // 3, while a closed camera, a failing result or a count of -1 stores 0. Switching off
        // skips the query and stores 0 as well.
        if (!open || m_info->pKorvSDK->RSDK_GetBufferCapacity(m_info->hCamera, &queued, &total) != 0 || queued < 0)
            queued = 0;
    }
    // The count is stored before the flag, so that it is already in place when the flag goes up.
    m_info->lDummyShootQueued = queued;
    m_info->boDummyShoot = on != 0;
}
signed char Obj_Ravel::GetDummyShoot() { return m_info ? flag(m_info->boDummyShoot) : 0; }
// Hands out the session's own handle, not a duplicate. The caller may wait on it but must not
// close it, as SetDummyShoot still resets it.
void* Obj_Ravel::GetDummyShootEventHandle() { return m_info ? m_info->hDummyShootEvent : nullptr; }

void Obj_Ravel::SetThroughImageZoom(long zoom)
{
    if (m_info)
        m_info->lThroughImageZoom = zoom;
}

// The empty body keeps position 29 filled, so the slots after it keep their numbers.
void Obj_Ravel::Reserved29() {}

// The leading :: picks the free function; without it the method would call itself without end.
void Obj_Ravel::SetRavelOption(unsigned long options) { ::SetRavelOption(options); }
int Obj_Ravel::GetConnectStatus() { return m_info ? static_cast<int>(m_info->nConnectStatus.load()) : 0; }
void Obj_Ravel::SetCanShoot(bool on)
{
    if (m_info)
        m_info->boCanShoot = on;
}
signed char Obj_Ravel::IsCanShoot() { return m_info ? flag(m_info->boCanShoot) : 0; }

// Gives the numbers last stored in the session and asks the camera nothing, unlike SetDummyShoot
// and RVL_GetBufferCapacity, which query the SDK.
void Obj_Ravel::GetBufferCapacity(long* shootable, long* total)
{
    if (!m_info)
        return;
    if (shootable)
        *shootable = m_info->lShootFrameNum;
    if (total)
        *total = m_info->lTotalFrameNum;
}

void Obj_Ravel::SetBufferCapacity(long shootable, long total)
{
    if (!m_info)
        return;
    m_info->lShootFrameNum = shootable;
    m_info->lTotalFrameNum = total;
}

void Obj_Ravel::SetCommonModel(signed char on)
{
    if (m_info)
        m_info->boCommonModel = on != 0;
}
long Obj_Ravel::GetOpenExCameraMode() { return m_info ? m_info->lOpenExCameraMode.load() : 0; }

// Each enter needs a leave with the same index. WriteProperty of the settings interface takes
// index 1 around its media-record update, so a host that holds 1 for long delays that update on
// another thread.
void Obj_Ravel::EnterCriticalSectionForBackup(int index) { ::EnterCriticalSectionForBackup(index); }
void Obj_Ravel::LeaveCriticalSectionForBackup(int index) { ::LeaveCriticalSectionForBackup(index); }

// This flag gates the two slots below and the assist handling in SetAppStartLiveView, so it has to
// be set before they are called.
void Obj_Ravel::SetMFAssistSupport(bool on)
{
    if (m_info)
        m_info->boMFAssistSupport = on;
}

void Obj_Ravel::RestoreMFAssistMode()
{
    if (m_info && m_info->boMFAssistSupport)
        SetMFAssistMode(m_info);
}

// Returns 0 without touching the camera when there is no session or no support, so 0 does not
// prove that the mode was set.
long Obj_Ravel::SetMFAssistStandard()
{
    if (!m_info || !m_info->boMFAssistSupport)
        return 0;
    return SetMFAssistModeValue(m_info, 1);
}

void Obj_Ravel::SetLiveviewSeamlessSupport(bool on)
{
    if (m_info)
        m_info->boLiveviewSeamlessSupport = on;
}
// SetAppStopLiveView also raises this flag after a seamless stop for a shot, so a false given here
// can cancel that mark.
void Obj_Ravel::SetRestartLiveviewForShooting(bool on)
{
    if (m_info)
        m_info->boRestartLiveviewForShooting = on;
}

void Obj_Ravel::SetErrorAnalyseAddictionSupport(bool on)
{
    if (!m_info)
        return;
    // The setting lives in two places. The SDK object gets it only if it exists at this moment;
    // otherwise just the session remembers it.
    m_info->boErrorAnalyseAddictionSupport = on;
    if (m_info->pKorvSDK)
        m_info->pKorvSDK->boForceModeRetry = on;
}

bool Obj_Ravel::IsRetryWithErrorCode(long errorNumber, bool retried)
{
    if (!m_info || !m_info->pKorvSDK)
        return false;
    return m_info->pKorvSDK->IsRetryWithErrorCode(errorNumber, retried);
}

// Unlike the slot above, this one hands over the camera handle too. False covers both "do not
// retry" and "no SDK object".
bool Obj_Ravel::IsRetryBySetForceModeShoot(long errorNumber)
{
    if (!m_info || !m_info->pKorvSDK)
        return false;
    return m_info->pKorvSDK->IsRetryBySetForceModeShoot(m_info->hCamera, errorNumber);
}

// The flag is kept in the SDK object alone, so a call made before that object exists leaves no
// trace.
void Obj_Ravel::SetShutDown(bool on)
{
    if (m_info && m_info->pKorvSDK)
        m_info->pKorvSDK->boShutDown = on;
}

void Obj_Ravel::SetTransferHEIFSupport(bool on)
{
    if (m_info)
        m_info->boTransferHEIFSupport = on;
}
void Obj_Ravel::SetLiveviewLocalSupport(bool on)
{
    if (m_info)
        m_info->boLiveviewLocalSupport = on;
}
void Obj_Ravel::SetAbortGetCameraCondition(bool on)
{
    if (m_info)
        m_info->boAbortGetCameraCondition = on;
}
signed char Obj_Ravel::GetAbortReadImage() { return m_info ? flag(m_info->boAbortReadImage) : 0; }
void Obj_Ravel::SetAbortReadImage(bool on)
{
    if (m_info)
        m_info->boAbortReadImage = on;
}
void Obj_Ravel::SetBulkGettingProperties(bool on)
{
    if (m_info)
        m_info->boBulkGettingProperties = on;
}
signed char Obj_Ravel::GetBulkGettingProperties() { return m_info ? flag(m_info->boBulkGettingProperties) : 0; }

// The struct arrives by value, so the host may change its own copy while this call runs.
void Obj_Ravel::SetCameraConditionCopy(_CAMERA_CONDITION condition) { CopyCameraCondition(m_info, condition); }

// Reads the flag the SDK object keeps; the connection itself is not probed.
bool Obj_Ravel::GetWifiConnected()
{
    if (!m_info || !m_info->pKorvSDK)
        return false;
    return m_info->pKorvSDK->boNetworkConnected;
}

void Obj_Ravel::SetIntervalWifiSessionThread(long interval)
{
    if (m_info)
        m_info->lIntervalWifiSessionThread = interval;
}
void Obj_Ravel::SetGetLiveviewDataSupport(bool on)
{
    if (m_info)
        m_info->boGetLiveviewDataSupport = on;
}
void Obj_Ravel::SetSettingDisconnect(bool on)
{
    if (m_info)
        m_info->boSettingDisconnect = on;
}
