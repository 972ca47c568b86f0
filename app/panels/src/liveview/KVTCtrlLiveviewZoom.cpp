// The live-view hub's start, stop and zoom: live view started and stopped for the panels, and the zoom value in
// percent with the camera's through-image zoom step and the application-side magnification that realise it.
#include <algorithm>

#include "liveview/LiveViewSupport.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelTimeLimits.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

using liveview::HandTo;
using liveview::PollingLock;

namespace {

// Splits a zoom value in percent into a through-image step done by the camera and a magnification
// done by the application, and starts and stops live view around it. The SetZoom forms meet in
// SetZoomVariant, which under the polling lock may stop the picture, lets PrepareZoomChange adjust
// the AF settings, calls ApplyZoom and stores m_nZoom last. That order matters, because both
// helpers compare the new value with the old one still in m_nZoom. Stopping live view resets the
// camera's step but keeps m_nZoom, so the next start can send it again. The ladder queries use the
// cached description and fall back to a built-in ladder.
constexpr long kAppZoomOne = 100000000;  // APP_ZOOM's fixed point: 1.0
constexpr int kDefaultLadder[] = {100, 160, 250, 400, 600, 1000};
// Must equal the number of entries in kDefaultLadder, since it bounds the indexing of that array
// below.
constexpr long kDefaultStepCount = 6;
constexpr long kSettingWriteBudgetMs = 5000;
constexpr RunningFunction kLocalRestartFunction{2};

}  // namespace

bool KVTCtrlLiveview::ReadMap(const char* name, std::initializer_list<long> params, std::map<std::string, long>* answer)
{
    return liveview::ReadDerivedMap(m_pCamera, name, params, answer);
}

// Puts an empty entry into the map and reads the answer back from it. A missing camera, a non-zero
// result or a value that is not a long gives false and leaves *out untouched; out may be null to
// test readability only.
bool KVTCtrlLiveview::ReadLong(const char* name, long* out)
{
    if (!m_pCamera)
        return false;
    DevicePropValueMap props;
    props[name].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, true);
    const DevicePropValue& value = props[name];
    if (value.m_lResult != 0 || value.Kind() != kPropKindLong)
        return false;
    if (out)
        *out = value.GetLong();
    return true;
}

// Returns 0 once the camera has started the picture, -1 for a missing profile or refused local
// settings, and otherwise the camera's own code. The started notification goes out only on 0.
long KVTCtrlLiveview::StartLiveView(long timeoutMs)
{
    // How the picture starts (and whether the computer must take priority first) depends on the camera's model:
    // until the session has read the camera, a start would run in the wrong mode and be undone.
    if (!m_pCamera || !m_pCamera->HasCameraProfile())
        return -1;
    const bool wifi = m_pCamera->IsWifiConnected();
    // No path calls Leave, so the lock is held through every later return and also while the
    // started notification is handled.
    PollingLock polling(m_pCamera, true);
    m_tLastHistogramFrame = liveview::SystemMicroseconds();
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    const bool qm1 = m_pCamera->IsQM1();
    // The camera's through-image zoom is set before the picture starts.
    if (!qm1 && m_pCamera->IsThroughZoomOverLimit(m_nZoom))
        ApplyZoom(m_nZoom, false, true, 0);
    bool needsPCPriority = false;
    // The need for PC priority is only noted here; the switch itself waits until the image size
    // has been requested, and is left out with seamless live view.
    if (m_pCamera->GetAppCameraPriorityMode(0, 1) == kPriorityCamera && m_pCamera->IsTempPCPriorityModeSupport()) {
        m_pCamera->SetForceMode();
        needsPCPriority = true;
    }
    const bool local = m_pCamera->IsLiveviewLocalSupport();
    if (local && m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->SetAppStopLiveView(kLocalRestartFunction);
    if (!qm1 && m_lLiveViewImageSizeRequest != 0)
        m_pCamera->SetLiveViewImageSize(m_lLiveViewImageSizeRequest, nullptr);
    if (needsPCPriority) {
        if (m_pCamera->IsReleaseExSupport() && !seamless && m_pCamera->IsSetDriveModeSupport())
            m_pCamera->UpdateDriveModeCache(false);
        if (!seamless) {
            // A refused priority switch ends the start with the camera's code, before the
            // live-view settings are written or the picture is requested.
            const long r = m_pCamera->SetAppCameraPriorityMode(kPriorityPC, 500, 0, 0);
            if (r != 0)
                return r;
        }
    }
    if (local) {
        DevicePropValueMap props;
        // Mode 2 needs both live-view data support and a Wi-Fi link; if either is missing the mode
        // is 1.
        props["LiveViewMode"].AssignLong(m_pCamera->IsGetLiveviewDataSupport() && wifi ? 2 : 1);
        props["LiveViewImageRatio"].AssignLong(1);
        m_pCamera->SetDeviceProp(props, false, kSettingWriteBudgetMs, true);
        if (!IsAllPropValueValid(props))
            return -1;
    }
    if (!seamless)
        m_pCamera->BackupAFSettingsAll();
    const long r = m_pCamera->StartLiveView(timeoutMs, true, 2);
    if (r == 0)
        OnNotify(LV_NOTIFY_LIVEVIEW_STARTED, 0);
    return r;
}

// Returns the result of the camera's stop. The zoom reset in the middle runs whatever that result
// is, and the unnamed second parameter is ignored.
long KVTCtrlLiveview::StopLiveView(bool notify, long, bool lockPolling, long timeoutMs, long function)
{
    if (!m_pCamera)
        return -1;
    PollingLock polling(m_pCamera, lockPolling);
    m_tLastHistogramFrame = liveview::SystemMicroseconds();
    m_dAppZoom = -1.0;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    // Focus-area and operation-area modes are left while the picture still runs, before the camera
    // is told to stop.
    if (m_bFocusAreaMode) {
        EndFocusAreaMode();
        if (LiveViewFocusSettingRole* focus = FocusSetting())
            focus->NotifyFocusAreaModeEnd();
    }
    if (m_bOperationAreaMode) {
        // Cleared ahead of the notification, so a handler that checks the flag finds the mode
        // already left.
        m_bOperationAreaMode = 0;
        OnNotify(LV_NOTIFY_OPERATION_AREA_MODE_LEFT, 0);
        m_pCamera->SendCallbackMessage(static_cast<long>(PANEL_REQUEST_PASS_ON));
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    }
    if (seamless)
        m_pCamera->SetForceMode();
    const long r = m_pCamera->StopLiveView(timeoutMs, static_cast<int>(function));
    if (m_nZoom != kZoomUnzoomed) {
        // The zoom value survives the stop; the camera goes back to through-image zoom 1.
        if (!seamless)
            PrepareZoomChange(100);
        if (m_pCamera->IsThroughZoomOverLimit(m_nZoom))
            m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, 1);
        m_dAppZoom = -1.0;
        // With the picture stopped, this only stores the value, recentres nothing and updates the
        // panels, so m_dAppZoom stays at -1.0. If live view still counts as running, the zoom is
        // applied to the camera again.
        SetZoom(m_nZoom, false, true, true, 0);
    }
    if (r == 0 && m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->RestoreMFAssistMode();
    // Released before the notifications, so their handlers do not run under this lock.
    polling.Leave();
    if (r == 0 && notify)
        OnNotify(LV_NOTIFY_LIVEVIEW_STOPPED, 0);
    if (notify && m_pCallback && m_pHistogramPanel && m_pHistogramPanel->GetShowCtrl())
        HandTo(m_pHistogramPanel, NOTIFY_IMAGE_CAPTURED);
    return r;
}

// Restarts a running picture around the change, passes function on to the camera and updates the
// navigator last.
void KVTCtrlLiveview::SetZoom(int zoom, bool notify, bool notifySelf, bool lockPolling, long function)
{
    SetZoomVariant(zoom, notify, notifySelf, lockPolling, true, function, false);
}

// Leaves a running picture going and updates the navigator before the other panels hear of the
// change.
void KVTCtrlLiveview::SetZoomKeepLiveView(int zoom, bool notify, bool notifySelf)
{
    SetZoomVariant(zoom, notify, notifySelf, true, false, 0, true);
}

// Leaves the picture going and the navigator until last; whether the polling lock is taken is the
// caller's choice through lockPolling.
void KVTCtrlLiveview::SetZoomLocked(int zoom, bool notify, bool notifySelf, bool lockPolling)
{
    SetZoomVariant(zoom, notify, notifySelf, lockPolling, false, 0, false);
}

// Restarts the picture like SetZoom, but takes the lock unconditionally, passes function 0 and
// updates the navigator first.
void KVTCtrlLiveview::SetZoomRestartLiveView(int zoom, bool notify, bool notifySelf)
{
    SetZoomVariant(zoom, notify, notifySelf, true, true, 0, true);
}

void KVTCtrlLiveview::SetZoomVariant(int zoom, bool notify, bool notifySelf, bool lockPolling, bool restartLiveView,
                                     long function, bool navigatorFirst)
{
    // Kept because both the reset below and the clamping in ApplyZoom change the position, which
    // has to return if the camera refuses the zoom.
    const std::int32_t oldX = m_nZoomPosX, oldY = m_nZoomPosY;
    if (zoom == kZoomUnzoomed)
        m_nZoomPosX = m_nZoomPosY = 0;
    if (m_pCamera && m_pCamera->m_pRavel && IsLiveViewRunning()) {
        // The polling lock is taken whether or not this thread holds it already: it is recursive, and the
        // session's held byte tells nothing about which thread holds it.
        PollingLock polling(m_pCamera, lockPolling);
        bool stopped = false;
        if (restartLiveView && IsLiveViewRunning()) {
            m_pCamera->StopLiveView(0, static_cast<int>(function));
            stopped = true;
        }
        long r = 0;
        // Seamless live view needs no AF preparation and passes function on. Otherwise
        // PrepareZoomChange must agree before ApplyZoom is called.
        if (m_pCamera->IsLiveviewSeamlessSupport())
            r = ApplyZoom(zoom, notify, true, function);
        else if (PrepareZoomChange(zoom))
            r = ApplyZoom(zoom, notify, true, 0);
        // The picture stopped above is started again even when ApplyZoom failed.
        if (stopped)
            m_pCamera->StartLiveView(0, false, static_cast<int>(function));
        polling.Leave();
        if (r != 0) {
            m_nZoomPosX = oldX;
            m_nZoomPosY = oldY;
        } else {
            // Stored only now, since PrepareZoomChange and ApplyZoom tell entering from leaving a
            // camera-side zoom by the old value.
            m_nZoom = zoom;
        }
    } else {
        m_nZoom = zoom;
    }
    // Reads m_nZoom when it runs, so after a failed change the navigator is set back to the zoom
    // still in force.
    auto updateNavigator = [this] {
        if (m_pLiveviewNavPanel) {
            m_pLiveviewNavPanel->SetZoomValue(m_nZoom);
            UpdateNavigator();
        }
    };
    if (navigatorFirst)
        updateNavigator();
    HandTo(m_pSwitchAndZoomPanel, LV_NOTIFY_ZOOM_CHANGED);
    // While live view runs this is skipped; the notify flag has then already gone to the camera
    // call in ApplyZoom.
    if (notifySelf && !IsLiveViewRunning())
        OnNotify(LV_NOTIFY_ZOOM_CHANGED, 0);
    if (!navigatorFirst)
        updateNavigator();
}

// Does not store m_nZoom; that is left to the caller. Returns 0 without doing anything on a QM1
// camera, and -1 without a camera or an image size.
long KVTCtrlLiveview::ApplyZoom(int zoom, bool notify, bool takeCameraArea, long function)
{
    if (!m_pCamera)
        return -1;
    if (m_pCamera->IsQM1())
        return 0;
    long through = 1, app = kAppZoomOne;
    // A zoom the derived map does not know is applied as step 1 with magnification 1.0.
    if (!LookupZoomParams(zoom, &through, &app)) {
        through = 1;
        app = kAppZoomOne;
    }
    // An APP_ZOOM of 160000000 gives 1.6 here.
    m_dAppZoom = static_cast<double>(app) / kAppZoomOne;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    if (zoom != kZoomUnzoomed) {
        DevicePropValue area;
        m_pCamera->GetDeviceProp("FocusArea", &area, false);
        // Seamless live view takes the camera's focus area as the centre each time. Otherwise this
        // happens only when zooming in from unzoomed, so going from one zoomed value to another
        // keeps the place the user moved to.
        if (area.m_lResult == 0 && area.Kind() == kPropKindFocusArea && zoom >= 101 &&
            (seamless || (m_nZoom == kZoomUnzoomed && takeCameraArea))) {
            const FocusAreaRecord* record = area.GetFocusArea();
            StoreZoomPosition(record->value[0], record->value[1]);
        }
        const long imageSize = GetImageSizeCode();
        if (imageSize == -1)
            return -1;
        const std::int32_t beforeX = m_nZoomPosX, beforeY = m_nZoomPosY;
        long width = 0, height = 0;
        GetZoomAreaSize(imageSize, zoom, &width, &height);
        // A higher zoom can shrink the range, so the old centre is pulled back inside it. A width
        // of 641 allows -320 to 320.
        m_nZoomPosX = std::clamp<std::int32_t>(m_nZoomPosX, liveview::Saturate32(-(width / 2)),
                                               liveview::Saturate32(width / 2));
        m_nZoomPosY = std::clamp<std::int32_t>(m_nZoomPosY, liveview::Saturate32(-(height / 2)),
                                               liveview::Saturate32(height / 2));
        const bool moved = beforeX != m_nZoomPosX || beforeY != m_nZoomPosY;
        // The focus area is written when a camera-side zoom is being entered or clamping moved the
        // centre; other changes spare the camera that write.
        if (m_pCamera->IsThroughZoomOverLimit(zoom) && (moved || !m_pCamera->IsThroughZoomOverLimit(m_nZoom)) &&
            !seamless)
            ApplyZoomPositionToCamera();
        HandTo(m_pLiveviewNavPanel, LV_NOTIFY_ZOOM_POSITION_CHANGED);
    } else {
        m_nZoomPosX = m_nZoomPosY = 0;
    }
    const long r = m_pCamera->SetThroughImageZoomNotify(through, IsLiveViewRunning(), notify, kZoomTimeoutMs,
                                                        static_cast<int>(function));
    if (r == 0)
        m_lThroughImageZoom = through;
    return r;
}

bool KVTCtrlLiveview::PrepareZoomChange(int newZoom) { return PrepareZoomChangeWith(newZoom, true); }

bool KVTCtrlLiveview::PrepareZoomChangeNoAF(int newZoom) { return PrepareZoomChangeWith(newZoom, false); }

// Acts only when the change crosses the camera-zoom limit. Staying on one side, or an active AF/AE
// lock, touches no AF setting and returns true.
bool KVTCtrlLiveview::PrepareZoomChangeWith(int newZoom, bool singlePointAF)
{
    if (!m_pCamera || m_pCamera->IsAFAELock(true))
        return true;
    const bool wasOver = m_pCamera->IsThroughZoomOverLimit(m_nZoom);
    const bool isOver = m_pCamera->IsThroughZoomOverLimit(newZoom);
    if (!wasOver && isOver) {
        // Entering a camera-side zoom: the AF settings are backed up and made the same in every focus mode.
        m_pCamera->BackupAFSettingsAll();
        // Stays set while the AF settings are being changed, and is cleared on success and failure
        // alike.
        m_pCamera->SetAFSettingsBackupFlag(true);
        bool ok = true;
        // If single-point AF cannot be set, the focus areas and the backup are put back before
        // failure is reported.
        if (singlePointAF && !SetSinglePointAFForZoom()) {
            RestoreFocusAreas();
            m_pCamera->RestoreAFSettingsAll(false);
            // Copying is skipped only when single-point AF was asked for while focus-area mode is
            // on.
            ok = false;
        } else if ((!singlePointAF || !m_bFocusAreaMode) && m_pCamera->CopyAFSettingsToAllModes() != 0) {
            ok = false;
        }
        m_pCamera->SetAFSettingsBackupFlag(false);
        return ok;
    }
    if (wasOver && !isOver && !m_pCamera->IsCommonModel()) {
        RestoreFocusAreas();
        m_pCamera->RestoreAFSettingsAll(false);
    }
    return true;
}

// Follows a step changed on the camera. Only the hub and its panels are updated; nothing is sent
// back to the camera, and a step without a matching ladder value changes nothing.
void KVTCtrlLiveview::SyncZoomFromCamera(long throughZoom)
{
    long current = 0;
    if (!LookupZoomParams(m_nZoom, &current, nullptr) || current == throughZoom)
        return;
    std::vector<long> ladder;
    {
        // The values are copied so that the lookups in the loop run without the cache lock.
        SectionGuard hold(m_csDescCache);
        const auto it = m_DescCache.find("Zoom");
        if (it != m_DescCache.end() && it->second)
            ladder = it->second->m_vecValues;
    }
    for (long value : ladder) {
        long through = 0, app = 0;
        // Several values can share one step, and only the one without application magnification
        // matches the camera. If 500 and 600 both gave step 5 with APP_ZOOM 100000000 and
        // 120000000, step 5 would select 500.
        if (!LookupZoomParams(static_cast<int>(value), &through, &app) || through != throughZoom || app != kAppZoomOne)
            continue;
        m_nZoom = static_cast<std::int32_t>(value);
        m_dAppZoom = 1.0;
        if (m_pLiveviewNavPanel) {
            m_pLiveviewNavPanel->SetZoomValue(m_nZoom);
            UpdateNavigator();
        }
        HandTo(m_pSwitchAndZoomPanel, LV_NOTIFY_ZOOM_CHANGED);
        OnNotify(LV_NOTIFY_ZOOM_FROM_CAMERA, 0);
        return;
    }
}

// Takes no lock, so a caller passing the shared cache must hold m_csDescCache. The cache owns its
// descriptions: each refresh deletes the old one, and pointers fetched earlier become invalid.
void KVTCtrlLiveview::UpdateZoomDescriptions(DevicePropDescMap& cache)
{
    if (cache.empty()) {
        cache.emplace("Zoom", nullptr);
        cache.emplace("ViveAngleRatio", nullptr);
    }
    if (!m_pCamera)
        return;
    for (const char* name : {"Zoom", "ViveAngleRatio"}) {
        long error = 0;
        DevicePropDesc* desc = m_pCamera->GetDevicePropDesc(name, &error, 0, false);
        DevicePropDesc*& entry = cache[name];
        delete entry;
        entry = desc;
    }
}

// Either output may be null, and both stay untouched on failure. A key missing from the answer
// yields 0.
bool KVTCtrlLiveview::LookupZoomParams(int zoom, long* throughZoom, long* appZoom)
{
    std::map<std::string, long> answer;
    if (!ReadMap("Zoom", {zoom}, &answer))
        return false;
    if (throughZoom)
        *throughZoom = answer["THROUGH_ZOOM"];
    if (appZoom)
        *appZoom = answer["APP_ZOOM"];
    return true;
}

long KVTCtrlLiveview::GetZoomStepCount()
{
    if (!m_pCamera || !m_pCamera->IsCameraConnect())
        return kDefaultStepCount;
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc("Zoom");
    return desc && !desc->m_vecValues.empty() ? static_cast<long>(desc->m_vecValues.size()) : kDefaultStepCount;
}

// Index 1 is the first entry. On the default ladder, 3 gives 250, 6 gives 1000 and 7 gives 100.
int KVTCtrlLiveview::GetZoomValueByIndex(long index)
{
    if (m_pCamera && m_pCamera->IsCameraConnect()) {
        SectionGuard hold(m_csDescCache);
        const DevicePropDesc* desc = FindPropDesc("Zoom");
        if (desc && !desc->m_vecValues.empty()) {
            // An index outside the ladder answers "not zoomed" rather than reading past it.
            if (index < 1 || index > static_cast<long>(desc->m_vecValues.size()))
                return 100;
            return static_cast<int>(desc->m_vecValues[static_cast<std::size_t>(index - 1)]);
        }
    }
    if (index < 2 || index > kDefaultStepCount)
        return 100;
    return kDefaultLadder[index - 1];
}

// Also uses the default ladder when the camera's map cannot be read: 400 gives index 4, and a
// value outside the ladder gives 1.
int KVTCtrlLiveview::GetZoomSliderIndex()
{
    std::map<std::string, long> answer;
    if (m_pCamera && m_pCamera->IsCameraConnect() && ReadMap("Zoom", {m_nZoom}, &answer))
        return static_cast<int>(answer["ZOOM_SLIDER_INDEX"]);
    for (int i = 0; i < kDefaultStepCount; ++i) {
        if (kDefaultLadder[i] == m_nZoom)
            return i + 1;
    }
    return 1;
}

// Looks the magnification up afresh instead of using m_dAppZoom, which is -1.0 after a stop.
double KVTCtrlLiveview::GetAppZoom()
{
    long app = 0;
    if (!LookupZoomParams(m_nZoom, nullptr, &app))
        return 1.0;
    return static_cast<double>(app) / kAppZoomOne;
}

bool KVTCtrlLiveview::IsCameraZoom() { return m_pCamera && m_pCamera->IsThroughZoomOverLimit(m_nZoom); }

bool KVTCtrlLiveview::IsNavigatorZoomDisplay()
{
    return m_pCamera && m_pCamera->IsCommonModel() && m_pLiveviewNavPanel &&
           m_pLiveviewNavPanel->GetCameraZoomDisplay();
}
