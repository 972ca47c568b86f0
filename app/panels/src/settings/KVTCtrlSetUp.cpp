/*
 * Carries out the set-up actions of the camera: formatting a card, resetting settings, setting the
 * clock, naming folders and files, showing the frame guide, and saving or loading a settings blob.
 * Settings-change notices refill m_ValueCache and m_DescCache, each under its own lock, and
 * several getters answer from those caches. Actions that need PC priority switch to it first and
 * hand priority back to the camera afterwards. Actions that disturb live view remember its state
 * in members, so PauseLiveView must come before ResumeLiveView and StartFrameGuideLiveView before
 * EndFrameGuideLiveView.
 */
#include "panels/settings/KVTCtrlSetUp.h"

#include <cstdio>
#include <cstring>

#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelTimeLimits.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "platform/DebugLog.h"
#include "platform/PathUtils.h"
#include "platform/SectionGuard.h"
#include "platform/TextFields.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace {

constexpr long kPrioritySwitchMs = 500, kRestartTimeoutMs = 10000;
// The live-view functions of the settings blob's and the frame guide's live-view changes.
constexpr int kFunctionBackup = 4, kFunctionFrameGuideEnd = 2;
constexpr long kResetAll = 1;
// The date display formats: 1 year first, 2 day first, 3 month first.
constexpr long kDateDayFirst = 2, kDateMonthFirst = 3;
// A status that records: above 0 and neither of these.
constexpr long kMediaStatusNone = 3;
// The limit covers the whole file name, date and extension included.
constexpr std::size_t kBackupNameLimit = 255;
// The camera's answer to a blob of a format it does not take.
constexpr long kSettingsFormatRefused = 0x2003;

const std::vector<std::string> kWatchedNames = {
    "FormatMemoryCard",       "DateTimeDispFormat", "ResetSetting", "FrameGuideGridInfo", "FrameGuideMode",
    "PerformanceSettings",    "DispMMode",          "MediaStatus",  "FoldernameSuffix",   "sRGBFilenamePrefix",
    "AdobeRGBFilenamePrefix", "LensZoomSpeed"};

}  // namespace

KVTCtrlSetUp::KVTCtrlSetUp() : KVTSettingsPanel(PANEL_ID_SET_UP) {}

void KVTCtrlSetUp::OnNotify(std::uint64_t code, std::uint64_t)
{
    // HandleEnableRequest sees the code first, and a code it takes skips the refresh; the callback
    // is told of the code either way.
    if (!HandleEnableRequest(code) && code == NOTIFY_CAMERA_SETTINGS_CHANGED && m_pCamera) {
        {
            // The inner block ends this lock before the description lock is taken, so the two are
            // not held together.
            SectionGuard hold(m_csValueCache);
            m_pCamera->GetDeviceProps(m_ValueCache, true);
        }
        SectionGuard hold(m_csDescCache);
        m_pCamera->GetSetUpPropDescs(m_DescCache);
    }
    ReportToCallback(code);
}

bool KVTCtrlSetUp::CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device)
{
    // A device that gives no model name counts as unavailable, and so does a QM1 body while the
    // camera holds priority; other cases are left to the base class.
    if (!device || device->strModelName[0] == '\0')
        return false;
    if (priorityMode == kPriorityCamera && IsQM1())
        return false;
    return KVTController::CheckAvailable(priorityMode, device);
}

void KVTCtrlSetUp::CollectMonitorProperties(PropKeyList& watched) { CollectShown(watched, kWatchedNames, true); }

long KVTCtrlSetUp::CurrentPriority() { return m_pCamera ? m_pCamera->GetAppCameraPriorityMode(false, true) : -1; }

std::string KVTCtrlSetUp::GetDateTimeDispFormatName()
{
    return IsQM1() ? CachedKey("DateTimeDispFormat") : std::string();
}

long KVTCtrlSetUp::FormatMemoryCard(long slot)
{
    if (!m_pCamera)
        return -1;
    // Priority is borrowed only where the camera supports a temporary PC priority and does not
    // have it already. Otherwise the format command is sent in the current mode.
    const bool switched = m_pCamera->IsTempPCPriorityModeSupport() && CurrentPriority() != kPriorityPC;
    if (switched) {
        m_pCamera->SetForceMode();
        // If the switch fails, nothing is formatted and there is no priority to hand back.
        if (m_pCamera->SetAppCameraPriorityMode(kPriorityPC, kPrioritySwitchMs, 0, 0) != 0)
            return -1;
    }
    // The result is kept across the switch back, so the caller learns how the format went and not
    // how the priority change went.
    const long result = WriteLong("FormatMemoryCard", slot);
    if (switched)
        m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    return result;
}

long KVTCtrlSetUp::ResetSetting(long value)
{
    if (!m_pCamera)
        return -1;
    const long result = WriteLong("ResetSetting", value);
    if (result != 0)
        return result;
    // The steps from here on follow a successful write only; after a failed one the focus point
    // mark and the zoom stay as they were.
    m_pCamera->m_bTempFocusPoint = 0;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // Only the full reset, value 1, also takes a running live view back to the unzoomed state.
    // Cameras without seamless live view then have their AF settings backed up again, after the
    // zoom has changed.
    if (value == kResetAll && hub && hub->IsLiveViewRunning()) {
        hub->SetZoom(kZoomUnzoomed, false, true, true, 0);
        if (!m_pCamera->IsLiveviewSeamlessSupport())
            m_pCamera->BackupAFSettingsAll();
    }
    return result;
}

bool KVTCtrlSetUp::IsMediaReady(long slot)
{
    // Starting from status 3 makes a slot number outside 1 to 3 come out as not ready.
    std::int64_t status = kMediaStatusNone;
    {
        SectionGuard hold(m_csValueCache);
        const DevicePropValue& value = m_ValueCache["MediaStatus"];
        const MediaStatusRecord* record = value.m_lResult == 0 ? value.GetMediaStatus() : nullptr;
        if (!record)
            return false;
        if (slot == 1 || slot == 2)
            status = record->slot[slot - 1];
        else if (slot == 3)
            status = m_pCamera && m_pCamera->IsMediaSlot3Support() ? record->slot[2] : -1;
    }
    // Status 1 or 7 is ready, for example, while 0, 3, 9 and negative ones are not.
    return status > 0 && status != 3 && status != 9;
}

long KVTCtrlSetUp::SetCameraDateTime(const struct tm* time)
{
    if (!m_pCamera || !time)
        return -1;
    // Force mode is written before the clock is set, and only takes effect here when the camera
    // holds priority.
    SetForceMode();
    return m_pCamera->SetCameraDateTime(time);
}

std::string KVTCtrlSetUp::FormatDateTimeAs(long displayFormat, const struct tm& t)
{
    // In struct tm months count from 0 and years from 1900, so tm_mon 2 and tm_year 124 print as 3
    // and 2024. Day first, 5 March 2024 at 9:07 becomes " 5. 3.2024  9:07", with one-digit days,
    // months and hours padded by a space.
    char text[64];
    if (displayFormat == kDateDayFirst)
        std::snprintf(text, sizeof text, "%2d.%2d.%04d %2d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                      t.tm_min);
    else if (displayFormat == kDateMonthFirst)
        std::snprintf(text, sizeof text, "%2d/%2d/%02d %2d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour,
                      t.tm_min);
    else
        std::snprintf(text, sizeof text, "%04d.%2d.%2d %2d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                      t.tm_min);
    return text;
}

std::string KVTCtrlSetUp::DateTimeFormatStringOf(long displayFormat)
{
    if (displayFormat == kDateDayFirst)
        return "%2d/%2d/%04d %2d:%02d";
    if (displayFormat == kDateMonthFirst)
        return "%2d.%2d.%04d %2d:%02d";
    return "%04d.%2d.%2d %2d:%02d";
}

std::string KVTCtrlSetUp::FormatDateTime(const struct tm* time)
{
    return time ? FormatDateTimeAs(GetDateTimeDispFormat(), *time) : std::string();
}

std::string KVTCtrlSetUp::GetDateTimeFormatString() { return DateTimeFormatStringOf(GetDateTimeDispFormat()); }

long KVTCtrlSetUp::GetFrameGuideGridInfo(void* out)
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache["FrameGuideGridInfo"];
    const FrameGuideGridInfoRecord* record = value.m_lResult == 0 ? value.GetFrameGuideGridInfo() : nullptr;
    // The caller's buffer must have room for one whole half[0], as its size is not passed in;
    // without a readable record the buffer is left untouched.
    if (record && out)
        std::memcpy(out, record->half[0], sizeof record->half[0]);
    return 1;
}

// Returns 0 when a live view is running at the end or the model is a common one or no camera is
// set, and -1 when the priority switch or the start fails. The two flags tell
// EndFrameGuideLiveView what it has to undo.
long KVTCtrlSetUp::StartFrameGuideLiveView()
{
    if (!m_pCamera || m_pCamera->IsCommonModel())
        return 0;
    // Both flags are cleared before the running check, so a live view that was already on is not
    // stopped by EndFrameGuideLiveView.
    m_bPriorityChangedForFrameGuide = false;
    m_bLiveViewStartedForFrameGuide = false;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (hub && hub->IsLiveViewRunning()) {
        hub->SetZoom(kZoomUnzoomed, false, true, false, 0);
        if (seamless)
            hub->SetForceEqualZoom(1, 0);
        return 0;
    }
    m_pCamera->SetForceMode();
    if (hub) {
        hub->SetZoom(kZoomUnzoomed, false, true, true, 0);
        if (seamless)
            hub->SetForceEqualZoom(1, 0);
    }
    // Only cameras without seamless live view need PC priority for this; the flag is set after the
    // switch has succeeded, so a failed one is not undone later.
    if (CurrentPriority() == kPriorityCamera && !seamless) {
        if (m_pCamera->IsReleaseExSupport() && m_pCamera->IsSetDriveModeSupport())
            m_pCamera->UpdateDriveModeCache(true);
        if (m_pCamera->SetAppCameraPriorityMode(kPriorityPC, kPrioritySwitchMs, 0, 0) != 0)
            return -1;
        m_bPriorityChangedForFrameGuide = true;
    }
    if (!hub || hub->StartLiveView(0) != 0) {
        // A start that fails gives borrowed priority back at once and clears the flag, so
        // EndFrameGuideLiveView does not do it a second time.
        if (m_bPriorityChangedForFrameGuide) {
            m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, kPrioritySwitchMs, 0, 0);
            m_bPriorityChangedForFrameGuide = false;
        }
        return -1;
    }
    // Only a live view this panel started is the panel's to stop.
    m_bLiveViewStartedForFrameGuide = true;
    return 0;
}

void KVTCtrlSetUp::EndFrameGuideLiveView()
{
    if (!m_pCamera)
        return;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // The equal zoom is released even when the panel did not start the live view, because
    // StartFrameGuideLiveView also forces it on one that was already running.
    if (hub && m_pCamera->IsLiveviewSeamlessSupport())
        hub->SetForceEqualZoom(0, 0);
    if (m_pCamera->IsCommonModel())
        return;
    // Live view is stopped before priority goes back to the camera, the reverse of the order in
    // which they were set up.
    if (hub && m_bLiveViewStartedForFrameGuide)
        hub->StopLiveView(true, 1, true, 0, kFunctionFrameGuideEnd);
    if (m_bPriorityChangedForFrameGuide) {
        m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, kPrioritySwitchMs, 0, 0);
        m_bPriorityChangedForFrameGuide = false;
    }
    m_bLiveViewStartedForFrameGuide = false;
}

long KVTCtrlSetUp::GetFoldernameSuffix(char* text, std::size_t size, std::int64_t* number)
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache["FoldernameSuffix"];
    const FolderNameRecord* record = value.m_lResult == 0 ? value.GetFolderName() : nullptr;
    if (!record)
        return -1;
    // The camera's text field need not be terminated: at most its 5 characters are taken.
    const std::string suffix = platform::fieldText(record->text, kFoldernameSuffixLength);
    platform::copyTextField(text, size, suffix);
    // The number is optional: a null pointer just leaves it out.
    if (number)
        *number = record->number;
    return 0;
}

long KVTCtrlSetUp::SetFoldernameSuffix(const char* text, std::int64_t number)
{
    if (!m_pCamera)
        return -1;
    // The record starts zeroed, and a null text is written as an empty suffix.
    FolderNameRecord record{};
    record.number = number;
    platform::copyTextField(record.text, std::string(text ? text : ""));
    DevicePropValueMap props;
    props["FoldernameSuffix"].SetFolderName(&record);
    m_pCamera->SetDeviceProp(props, true, 5000, true);
    // The outcome is taken from the property's own entry in the map, not from the return value of
    // SetDeviceProp.
    return static_cast<long>(props["FoldernameSuffix"].m_lResult);
}

// Asks the camera directly through a map of its own, so neither m_ValueCache nor its lock is
// involved. On failure it returns -1 and leaves the caller's buffer as it was.
long KVTCtrlSetUp::ReadPrefix(const char* name, char* out, std::size_t size)
{
    if (!m_pCamera)
        return -1;
    DevicePropValueMap props;
    // The empty entry names the property to be read; GetDeviceProps then fills it in.
    props[name].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, true);
    const DevicePropValue& value = props[name];
    const char* text = value.m_lResult == 0 && value.Kind() == kPropKindString ? value.GetString() : nullptr;
    if (!text)
        return -1;
    platform::copyTextField(out, size, text);
    return 0;
}

long KVTCtrlSetUp::GetSRGBFilenamePrefix(char* out, std::size_t size)
{
    return ReadPrefix("sRGBFilenamePrefix", out, size);
}

long KVTCtrlSetUp::GetAdobeRGBFilenamePrefix(char* out, std::size_t size)
{
    return ReadPrefix("AdobeRGBFilenamePrefix", out, size);
}

long KVTCtrlSetUp::WriteString(const char* name, const char* text)
{
    if (!m_pCamera || !text)
        return -1;
    DevicePropValueMap props;
    // A null text is refused above, but an empty one is sent on to the camera.
    props[name].SetString(text);
    m_pCamera->SetDeviceProp(props, true, 5000, true);
    return static_cast<long>(props[name].m_lResult);
}

long KVTCtrlSetUp::SetSRGBFilenamePrefix(const char* text) { return WriteString("sRGBFilenamePrefix", text); }

long KVTCtrlSetUp::SetAdobeRGBFilenamePrefix(const char* text) { return WriteString("AdobeRGBFilenamePrefix", text); }

void KVTCtrlSetUp::SetForceMode()
{
    // The write is skipped unless the camera holds priority, so callers can use this without
    // checking the mode first.
    if (CurrentPriority() == kPriorityCamera)
        WriteLong("ForceMode", kForceModeOn);
}

long KVTCtrlSetUp::PauseLiveView()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // Recorded before anything is stopped, since ResumeLiveView does nothing unless this flag is
    // set.
    m_bLiveViewWasOn = hub && hub->IsLiveViewRunning();
    if (!m_bLiveViewWasOn || !m_pCamera)
        return 0;
    const long result = m_pCamera->StopLiveView(0, 0);
    // The zoom must be saved before it is set to 1, or ResumeLiveView would have no value to go
    // back to. With a saved zoom of 1 there is nothing to change in either method.
    m_lSavedZoom = m_pCamera->m_throughImageZoom;
    if (m_lSavedZoom != 1)
        m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, 0);
    return result;
}

long KVTCtrlSetUp::ResumeLiveView()
{
    if (!m_bLiveViewWasOn || !m_pCamera)
        return 0;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    // Without seamless live view the saved zoom is put back before the start; with it, the zoom is
    // put back after the start has succeeded.
    if (!seamless && m_lSavedZoom != 1)
        m_pCamera->SetThroughImageZoomNotify(static_cast<long>(m_lSavedZoom), false, false, kZoomTimeoutMs, 0);
    const long started = m_pCamera->StartLiveView(kRestartTimeoutMs, false, 0);
    if (started != 0) {
        // A start that fails is followed by a stop through the live-view panel, and the caller
        // gets the start's error code.
        if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
            hub->StopLiveView(true, 1, false, 0, 0);
        return started;
    }
    // A zoom that cannot be put back does not fail the resume; a settings-change notice is sent
    // instead and 0 is returned.
    if (seamless && m_lSavedZoom != 1 &&
        m_pCamera->SetThroughImageZoomNotify(static_cast<long>(m_lSavedZoom), false, false, kZoomTimeoutMs, 0) != 0)
        m_pCamera->SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED);
    return 0;
}

// Returns the blob, owned by the caller, with its length in *size, or null with *size at 0. The
// backup lock, the disabled controls, the live-view state and the priority are each taken in turn
// and must be given back before the return, so a new early exit after the lock would leave them
// held.
std::unique_ptr<std::uint8_t[]> KVTCtrlSetUp::GetBackupSettings(long* size)
{
    long ignored = 0;
    // With no size wanted, a local takes its place, so the code below can write through the
    // pointer freely.
    if (!size)
        size = &ignored;
    *size = 0;
    if (!m_pCamera)
        return nullptr;
    debugmsg("%s EnterCriticalSectionForBackup", "GetBackupSettings");
    m_pCamera->EnterCriticalSectionForBackup(kBackupLockEverything);
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    LiveViewBackupState state;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // Remembered once, so the state is restored at the end exactly when it was backed up, even if
    // live view changes in between.
    const bool liveView = hub && hub->IsLiveViewRunning();
    if (liveView)
        hub->BackupLiveViewState(&state, kFunctionBackup);

    std::unique_ptr<std::uint8_t[]> blob;
    KVTCtrlCamera* controller = KVTCtrlCamera::Current();
    // If a controller exists and cannot release the AF/AE lock, the camera is not asked and the
    // result stays null; the clean-up below still runs.
    if (!controller || controller->UnlockAFAELock()) {
        const bool cameraPriority = CurrentPriority() == kPriorityCamera;
        bool switched = true;
        // Starting at -1 makes a failed priority switch look like a failed size query, so no
        // buffer is allocated.
        long query = -1;
        if (cameraPriority) {
            m_pCamera->SetForceMode();
            switched = m_pCamera->SetAppCameraPriorityMode(kPriorityPC, kPrioritySwitchMs, 0, 0) == 0;
            // The first call passes no buffer and only asks for the size; the second, further
            // down, fetches the data.
            if (switched)
                query = m_pCamera->GetBackupSettings(nullptr, size, kPrioritySwitchMs);
        } else {
            query = m_pCamera->GetBackupSettings(nullptr, size, 0);
        }
        // The size is the camera's word: it is bounded before anything is allocated for it.
        if (query == 0 && *size >= 1 && *size <= kMaxBackupSize) {
            blob = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(*size));
            // The second call may deliver less than was announced. With 1000 bytes announced and
            // 900 filled, *size becomes 900; 0 or 1001 would discard the blob.
            long filled = *size;
            if (m_pCamera->GetBackupSettings(blob.get(), &filled, 0) != 0 || filled < 1 || filled > *size)
                blob.reset();
            else
                *size = filled;
        }
        if (!blob)
            *size = 0;
        if (cameraPriority && switched)
            m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    }

    // The clean-up runs in reverse: live view first, then the controls, and the backup lock last.
    if (liveView)
        hub->RestoreLiveViewState(&state, kFunctionBackup);
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    m_pCamera->LeaveCriticalSectionForBackup(kBackupLockEverything);
    debugmsg("%s LeaveCriticalSectionForBackup", "GetBackupSettings");
    return blob;
}

// Sends a saved blob to the camera and returns 0 on success. *formatError is set to 1 when the
// blob is refused for its format, either by the check here or by the camera, so the caller can
// tell that from other failures.
long KVTCtrlSetUp::SetBackupSettings(const std::uint8_t* blob, long size, int* formatError)
{
    if (formatError)
        *formatError = 0;
    if (!m_pCamera)
        return -1;
    // A blob shorter than its header is no backup: refused before the format check reads it.
    if (!blob || size < kBackupHeaderSize || CKVCamera::CheckSettingsFormat(blob, size) == -1) {
        if (formatError)
            *formatError = 1;
        return -1;
    }
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // These two members are the same ones PauseLiveView fills, so a call here between
    // PauseLiveView and ResumeLiveView replaces what was saved.
    m_bLiveViewWasOn = hub && hub->IsLiveViewRunning();
    m_lSavedZoom = 1;
    if (m_bLiveViewWasOn && seamless) {
        m_lSavedZoom = m_pCamera->m_throughImageZoom;
        // With seamless live view the zoom is set to 1 before the stop; the other branch stops
        // first and changes the zoom afterwards.
        if (m_lSavedZoom != 1)
            m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, kFunctionBackup);
        const long stopped = m_pCamera->StopLiveView(0, kFunctionBackup);
        if (stopped != 0) {
            // This early return has to enable the controls itself, as the line at the end of the
            // method is not reached.
            m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
            debugmsg("KVTCtrlSetUp::SetBackupSettings error StopLiveView");
            return stopped;
        }
    } else if (m_bLiveViewWasOn) {
        m_pCamera->StopLiveView(0, kFunctionBackup);
        const std::int64_t zoom = m_pCamera->m_throughImageZoom;
        if (zoom != 1) {
            m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, kFunctionBackup);
            // Changing the zoom also calls for the AF settings to be restored here;
            // RestartLiveViewAfterBackup backs them up again before it zooms.
            m_pCamera->RestoreAFSettingsAll(false);
            m_lSavedZoom = zoom;
        }
    }

    long error = 0;
    long result = -1;
    if (CurrentPriority() == kPriorityCamera) {
        m_pCamera->SetForceMode();
        result = m_pCamera->SetAppCameraPriorityMode(kPriorityPC, kPrioritySwitchMs, 0, 0);
        // The blob is sent only after the switch has succeeded, and priority goes back to the
        // camera whether or not it was accepted. If the switch fails, its code is the result.
        if (result == 0) {
            result = m_pCamera->SetBackupSettings(blob, size, kPrioritySwitchMs, &error);
            m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
        }
    } else {
        result = m_pCamera->SetBackupSettings(blob, size, 0, &error);
    }
    if (result != 0 && error == kSettingsFormatRefused && formatError)
        *formatError = 1;
    if (result == 0)
        m_pCamera->m_bTempFocusPoint = 0;
    // Live view is restarted after a failed transfer too, because it was stopped before the
    // attempt.
    if (m_bLiveViewWasOn)
        RestartLiveViewAfterBackup();
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    return result;
}

// Expects m_lSavedZoom from SetBackupSettings, where 1 means that live view was not zoomed, and a
// camera that is still set.
void KVTCtrlSetUp::RestartLiveViewAfterBackup()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // With fallback, a failed start is followed by a stop through the live-view panel; without it,
    // the failure is left as it is.
    const auto restart = [this, hub](bool fallback) {
        if (m_pCamera->StartLiveView(kRestartTimeoutMs, false, kFunctionBackup) != 0 && fallback && hub)
            hub->StopLiveView(true, 1, true, 0, kFunctionBackup);
    };
    if (m_lSavedZoom == 1) {
        restart(true);
    } else if (m_pCamera->IsLiveviewSeamlessSupport()) {
        if (hub)
            hub->SetZoom(kZoomUnzoomed, false, true, true, kFunctionBackup);
        restart(true);
    } else {
        m_pCamera->BackupAFSettingsAll();
        // Without seamless live view, the zoom comes back only after single-point AF is set and
        // the AF settings are copied to all modes. If either step fails, live view starts
        // unzoomed, and only a failed copy keeps the fallback.
        if (!hub || !hub->SetSinglePointAFForZoom()) {
            restart(false);
        } else if (m_pCamera->CopyAFSettingsToAllModes() == 0) {
            hub->SetZoom(kZoomUnzoomed, false, true, true, kFunctionBackup);
            restart(true);
        } else {
            restart(true);
        }
    }
}

std::string KVTCtrlSetUp::BackupFileNameOf(const std::string& manufacturer, const std::string& model,
                                           const struct tm& t)
{
    // For 5 March 2024 at 14:07 the stamp is "_2024 3 5_1407.dat", 18 characters, which leaves 255
    // - 18 = 237 for the maker and model.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "_%04d%2d%2d_%2d%02d.dat", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
    // The camera's texts go into a file name: they become one safe path component, and only they are cut for
    // the name to fit, so that the date and ".dat" always end it.
    const std::string suffix = stamp;
    return SafePathComponent(manufacturer + "_" + model, kBackupNameLimit - suffix.size()) + suffix;
}

std::string KVTCtrlSetUp::GetBackupFileName()
{
    // Zeroed first, so without a camera the maker and model are read as empty texts and not as
    // leftover memory.
    RSDK_DeviceInformation device{};
    if (m_pCamera)
        m_pCamera->GetDeviceInfo(&device);
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    // localtime_r writes into the local struct, so other threads converting times cannot change
    // it.
    localtime_r(&now, &local);
    return BackupFileNameOf(platform::fieldText(device.strManufacturer), platform::fieldText(device.strModelName),
                            local);
}

bool KVTCtrlSetUp::IsQM1() { return m_pCamera && m_pCamera->IsQM1(); }

bool KVTCtrlSetUp::IsQV1() { return m_pCamera && m_pCamera->IsQV1(); }

long KVTCtrlSetUp::GetPropCode4076(long a, long b, long c, long d)
{
    return m_pCamera ? m_pCamera->GetPropCode4076(a, b, c, d) : -1;
}

long KVTCtrlSetUp::RefreshPropDesc(const char* name)
{
    if (!m_pCamera)
        return -1;
    // The lock is held for the whole camera call, because the call is given m_DescCache itself to
    // work on.
    SectionGuard hold(m_csDescCache);
    return m_pCamera->GetDevicePropDescWithLiveViewStop(name, m_DescCache);
}
