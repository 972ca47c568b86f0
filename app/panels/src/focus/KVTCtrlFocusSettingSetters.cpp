// The focus-setting panel's setters of focus mode, AF mode, number of focus points and focus-area size. While the
// live view is zoomed on the camera, the camera works in single-point AF on its large grid and the session keeps a
// backup of every focus mode's AF settings; a change then pauses live view, takes the camera out of its zoom,
// writes the backed-up settings back, makes the change, refreshes the backup and returns to zoom and live view,
// falling back to an unzoomed live view when that fails. Models with seamless live view are written directly.

#include "notify/NotifyCodes.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/focus/KVTCtrlFocusSetting.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

constexpr long kWriteMs = 5000, kAreaWriteMs = 10000;
// Zoom limits in milliseconds: the short one is for focus mode changes and AF point resets, the
// long one for ChangeZoomedAFSetting, which also passes it when restarting live view.
constexpr long kZoomMs = 1000, kLongZoomMs = 10000;

}  // namespace

// Needs a non-null m_pCamera and does not check that the property is described; callers use
// HasDesc where that matters. Any non-zero result is folded into -1, and notify is handed to the
// session's write.
long KVTCtrlFocusSetting::WriteOne(const char* name, long value, bool notify, const std::vector<long>& params)
{
    DevicePropValueMap props;
    DevicePropValue& entry = props[name];
    entry.AssignLong(value);
    entry.m_vecParams = params;
    m_pCamera->SetDeviceProp(props, notify, kWriteMs, true);
    return props[name].m_lResult == 0 ? 0 : -1;
}

// With fetch the lookup goes through FindPropDesc; without it only the map is consulted, where a
// null slot counts as missing.
bool KVTCtrlFocusSetting::HasDesc(const char* name, bool fetch)
{
    SectionGuard hold(m_csDescCache);
    if (fetch)
        return FindPropDesc(name) != nullptr;
    const auto it = m_DescCache.find(name);
    return it != m_DescCache.end() && it->second;
}

// Does nothing on models without extended properties, whose cached values are renewed by
// RefreshValues instead.
void KVTCtrlFocusSetting::RefreshCachedEntry(const char* name)
{
    if (!m_pCamera->IsExtendedPropertyModel())
        return;
    SectionGuard hold(m_csValueCache);
    m_pCamera->GetCachedDeviceProp(m_ValueCache, name);
}

long KVTCtrlFocusSetting::ZoomCamera(long zoom, long timeoutMs)
{
    return m_pCamera->SetThroughImageZoomNotify(zoom, false, false, timeoutMs, 0);
}

// Falls back to the unzoomed view in two cases: the start failed, or the caller asks for it
// because the camera did not return to its zoom although live view runs. After a failed start the
// hub is stopped first, so it does not go on showing a view the camera is not sending.
void KVTCtrlFocusSetting::RestartLiveView(long startTimeoutMs, bool fallBack)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (m_pCamera->StartLiveView(startTimeoutMs, false, 0) != 0) {
        if (hub)
            hub->StopLiveView(true, true, true, 0, 0);
        fallBack = true;
    }
    if (fallBack && hub)
        hub->FallBackToUnzoomed();
}

// Unzoomed, this is a single write. Zoomed, the change is wrapped in the pause and return steps,
// and once live view is stopped each path must reach the block that zooms back and restarts it. r
// records whether the change worked, copied whether the zoomed settings could be put back.
void KVTCtrlFocusSetting::SetFocusMode(long mode)
{
    if (!m_pCamera)
        return;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    const long zoom = static_cast<long>(m_pCamera->m_throughImageZoom);
    const bool zoomed = hub && hub->IsLiveViewRunning() && zoom != 1 && !seamless;
    bool paused = false, changed = false;
    FocusAreaRecord area{};
    long r = 0, copied = 0;
    if (zoomed) {
        // Live view stops before the zoom changes. The area is read before RestoreAFSettingsAll
        // puts the backed-up settings on the camera, as it is needed again at the end.
        m_pCamera->StopLiveView(0, 0);
        ZoomCamera(1, kZoomMs);
        if (m_pCamera->ReadAFSettings(&area, &changed)) {
            m_pCamera->RestoreAFSettingsAll(false);
            paused = true;
        } else {
            r = -1;
        }
    }
    if (!zoomed || paused) {
        if (!HasDesc("FocusMode", false)) {
            // Unpaused there is nothing to undo, so it can return at once. Paused, it must go on
            // to restore zoom and live view.
            if (!paused) {
                OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
                return;
            }
            r = -1;
        } else {
            r = WriteOne("FocusMode", mode, true);
            if (r == 0) {
                RefreshCachedEntry("FocusMode");
                if (!seamless) {
                    if (KVTCtrlCamera* controller = KVTCtrlCamera::Current())
                        controller->SetTemporaryFocusPoint25X(false, false);
                }
                if (!paused)
                    return;
                // In wide tracking the backed-up area is written for the new focus mode, so the
                // area in use while zoomed has to be written again below; setting changed ensures
                // that.
                if (m_pCamera->m_afMode == kAFModeWideTracking) {
                    m_pCamera->SetFocusArea(m_pCamera->m_afFocusArea);
                    changed = true;
                }
                m_pCamera->UpdateAFModeCache();
                // Backs up the new focus mode's own settings and then puts the camera into single
                // point on the large grid, ready for the zoom. The area follows because it belongs
                // to that state.
                ResetAFPointForFocusMode();
                if (changed)
                    m_pCamera->SetFocusArea(area);
                copied = m_pCamera->CopyAFSettingsToAllModes();
            }
        }
    }
    if (zoomed) {
        // Also runs when the change failed. If the zoom or the copying of settings failed, live
        // view is restarted and the hub falls back to unzoomed.
        const long zoomBack = ZoomCamera(zoom, kZoomMs);
        RestartLiveView(0, zoomBack != 0 || copied != 0);
    }
    if (r == -1)
        OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
}

// Saves the current focus mode's AF settings in the session's backup fields, then switches the
// camera to single-point AF on the large grid. If live view is on, it is stopped and any camera
// zoom undone first, and both are brought back at the end; a caller that has already stopped live
// view keeps control of it.
void KVTCtrlFocusSetting::ResetAFPointForFocusMode()
{
    if (!m_pCamera || !m_pCamera->m_pRavel)
        return;
    const bool liveView = m_pCamera->IsBridgeLiveViewOn();
    long zoom = 1, zoomResult = 0;
    if (liveView) {
        m_pCamera->StopLiveView(0, 0);
        KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
        long through = 1;
        // The camera's zoom is undone only if the hub's zoom level maps to a factor other than 1.
        // Otherwise zoom stays 1 and no zoom is sent on the way back.
        if (hub && hub->LookupZoomParams(hub->GetZoom(), &through, nullptr) && through != 1) {
            zoom = through;
            zoomResult = ZoomCamera(1, kZoomMs);
        }
    }
    CameraConditionBlock block{};
    m_pCamera->ReadCameraCondition(block);
    const long index = m_pCamera->GetAFModeIndex();
    const long large = m_pCamera->GetNumberFocusPointLarge();
    // The index selects this focus mode's row in the block's arrays, so one out of range leaves
    // the backed-up mode and area as they were. Each value is likewise taken only if its own read
    // succeeded.
    if (index >= 0 && index < static_cast<long>(std::size(block.focusArea))) {
        const bool afModeRead = block.afModeResult[index] == 0;
        const bool pointsRead = block.numberFocusPoint.result == 0;
        if (block.focusAreaResult[index] == 0) {
            m_pCamera->m_afFocusArea = block.focusArea[index];
            // A zone on the large grid counts in halves of the small grid's units.
            if (afModeRead && pointsRead && block.afMode[index] == kAFModeZone &&
                block.numberFocusPoint.value == large) {
                // A point at 400, 200 on the large grid is kept as 200, 100. The size in the third
                // element is not scaled.
                m_pCamera->m_afFocusArea.value[0] /= 2;
                m_pCamera->m_afFocusArea.value[1] /= 2;
            }
        }
        if (afModeRead)
            m_pCamera->m_afMode = block.afMode[index];
    }
    if (block.numberFocusPoint.result == 0)
        m_pCamera->m_afNumberFocusPoint = block.numberFocusPoint.value;
    // Only settings that differ from the zoomed state are written, and nothing is sent if both
    // already match.
    DevicePropValueMap changes;
    if (m_pCamera->m_afMode != kAFModeSingle)
        changes["AFMode"].AssignLong(kAFModeSingle);
    if (m_pCamera->m_afNumberFocusPoint != large)
        changes["NumberFocusPoint"].AssignLong(large);
    if (!changes.empty())
        m_pCamera->SetDeviceProp(changes, false, kWriteMs, true);
    if (!liveView)
        return;
    if (zoom != 1)
        zoomResult = ZoomCamera(zoom, kZoomMs);
    RestartLiveView(0, zoomResult != 0);
}

// Changes one AF setting while the camera is zoomed. The order matters: the user's settings go
// back first, the new value is written over them, and the backup is then taken, so that it
// includes the change. Only afterwards does the camera get its zoomed settings again. The return
// value tells only whether the write worked, not whether the zoom came back.
bool KVTCtrlFocusSetting::ChangeZoomedAFSetting(const char* name, long value, const std::vector<long>& params)
{
    const long zoom = static_cast<long>(m_pCamera->m_throughImageZoom);
    // Read before live view stops and the settings are replaced, so that the zoomed view returns
    // to the same place.
    const FocusAreaRecord area = GetFocusArea();
    if (m_pCamera->IsBridgeLiveViewOn())
        m_pCamera->StopLiveView(0, 0);
    ZoomCamera(1, kLongZoomMs);
    m_pCamera->RestoreAFSettingsAll(false);
    const long r = WriteOne(name, value, false, params);
    m_pCamera->BackupAFSettingsAll();
    if (m_pCamera->ResetAFSettings() && m_pCamera->CopyAFSettingsToAllModes() == 0) {
        DevicePropValueMap props;
        props["FocusArea"].AssignFocusAreaPtr(&area);
        m_pCamera->SetDeviceProp(props, false, kWriteMs, true);
        const long zoomBack = ZoomCamera(zoom, kLongZoomMs);
        if (zoomBack == 0) {
            RestartLiveView(kLongZoomMs, false);
        } else if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current()) {
            // The camera did not return to its zoom, so live view is not restarted from here and
            // the hub is put back to unzoomed.
            hub->FallBackToUnzoomed();
        }
    } else if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current()) {
        // The camera could not take its zoomed AF settings again: stay out of the zoom, with live view stopped
        // through the hub, rather than leave the hub zoomed over an unzoomed, stopped camera.
        hub->StopLiveView(true, true, true, 0, 0);
        hub->FallBackToUnzoomed();
    }
    return r == 0;
}

// Closes what a setter opened by raising the backup flag and disabling the controls; a setter that
// returns without it must undo both itself. The flag is dropped before the refresh, and the
// controls are enabled last, when the caches are current.
void KVTCtrlFocusSetting::EndAFSettingChange(bool refresh)
{
    m_pCamera->SetAFSettingsBackupFlag(false);
    if (refresh)
        OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// Takes one of three routes: a direct write on seamless models, a change under zoom that works on
// the backed-up settings, or a plain write followed by a new backup. Each ends in
// EndAFSettingChange with a refresh, so a refused mode is replaced by the camera's real one.
void KVTCtrlFocusSetting::SetAFMode(long mode)
{
    if (!m_pCamera || !m_pCamera->m_pRavel)
        return;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    m_pCamera->SetAFSettingsBackupFlag(true);
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    if (m_pCamera->IsLiveviewSeamlessSupport()) {
        if (HasDesc("AFMode", true) && WriteOne("AFMode", mode, true) == 0)
            RefreshCachedEntry("AFMode");
        EndAFSettingChange(true);
        return;
    }
    const long zoom = static_cast<long>(m_pCamera->m_throughImageZoom);
    if (m_pCamera->IsBridgeLiveViewOn() && zoom != 1) {
        if (mode == kAFModeWideTracking)
            m_pCamera->CommitAFAreaState();
        // In manual focus the zoomed camera is left as it is; only the closing refresh runs.
        if (GetFocusMode() != kFocusModeManual) {
            if (m_pCamera->IsAFSettingsPerFocusMode()) {
                ChangeZoomedAFSetting("AFMode", mode, {0});
            } else {
                m_pCamera->m_afMode = mode;
                ResetAFPointForFocusMode();
            }
            if (hub)
                hub->SetAFMode(mode);
        }
        EndAFSettingChange(true);
        return;
    }
    if (GetFocusMode() != kFocusModeManual) {
        // Leaving single point takes the camera to the small grid first.
        const long current = CachedLong("AFMode");
        bool refused = false;
        {
            SectionGuard hold(m_csValueCache);
            // The write comes last in the condition, so it is tried only when going from single
            // point to another mode. refused is therefore true only if that write was attempted
            // and failed, and the AF mode is then not touched.
            refused = !m_pCamera->IsQM1() && mode != kAFModeSingle && current == kAFModeSingle &&
                      WriteOne("NumberFocusPoint", m_pCamera->GetNumberFocusPointSmall(), false) != 0;
        }
        if (refused) {
            EndAFSettingChange(true);
            return;
        }
    }
    if (HasDesc("AFMode", true) && WriteOne("AFMode", mode, false) == 0) {
        // The backup and the hub follow only a successful write, so neither takes on a mode the
        // camera refused.
        m_pCamera->BackupAFSettingsAll();
        if (hub)
            hub->SetAFMode(mode);
    }
    EndAFSettingChange(true);
}

// Follows the same three routes as SetAFMode, but asks for a full refresh only when a value was
// refused or could not be written.
void KVTCtrlFocusSetting::SetNumberFocusPoint(long n)
{
    if (!m_pCamera || !m_pCamera->m_pRavel)
        return;
    m_pCamera->SetAFSettingsBackupFlag(true);
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    if (m_pCamera->IsLiveviewSeamlessSupport()) {
        if (!HasDesc("NumberFocusPoint", true)) {
            m_pCamera->SetAFSettingsBackupFlag(false);
            m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
            return;
        }
        // A written value has had its 106 from the session's own write.
        const long r = WriteOne("NumberFocusPoint", n, true);
        if (r == 0)
            RefreshCachedEntry("NumberFocusPoint");
        m_pCamera->SetAFSettingsBackupFlag(false);
        if (r != 0)
            m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
        return;
    }
    const long zoom = static_cast<long>(m_pCamera->m_throughImageZoom);
    if (m_pCamera->IsBridgeLiveViewOn() && zoom != 1) {
        // Zoomed, the grid changes only from one point or in single-point AF.
        const long current = CachedLong("NumberFocusPoint");
        // With a cached count other than 1 and a backed-up mode of zone, for instance, the request
        // is dropped and the refresh restores the displayed count.
        if (current != 1 && m_pCamera->m_afMode != kAFModeSingle) {
            EndAFSettingChange(true);
            return;
        }
        const bool written = ChangeZoomedAFSetting("NumberFocusPoint", n, {});
        EndAFSettingChange(!written);
        return;
    }
    if (!HasDesc("NumberFocusPoint", true) || WriteOne("NumberFocusPoint", n, false) != 0) {
        // The refresh runs without the backup flag; the backup that follows runs with it.
        m_pCamera->SetAFSettingsBackupFlag(false);
        OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        m_pCamera->SetAFSettingsBackupFlag(true);
    }
    m_pCamera->BackupAFSettingsAll();
    EndAFSettingChange(false);
}

// Rewrites the whole area record with a new size, since size and position are one property. The
// changing and changed codes go to both this panel's callback and the hub, and the second pair is
// sent even if the write fails, so that listeners are not left waiting.
void KVTCtrlFocusSetting::SetFocusAreaSize(long size)
{
    if (!m_pCamera)
        return;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    OnNotify(LV_NOTIFY_FOCUS_AREA_CHANGING, 0);
    if (hub)
        hub->OnNotify(LV_NOTIFY_FOCUS_AREA_CHANGING, 0);
    FocusAreaRecord area = GetFocusArea();
    // A larger zone may no longer fit at its old position, so the point is moved inside the range
    // for the new size before both are written together.
    if (m_pCamera->m_afMode == kAFModeZone) {
        long x = static_cast<long>(area.value[0]), y = static_cast<long>(area.value[1]);
        ClampZonePoint(&x, &y, size);
        area.value[0] = x;
        area.value[1] = y;
    }
    area.value[2] = size;
    DevicePropValueMap props;
    props["FocusArea"].AssignFocusAreaPtr(&area);
    m_pCamera->SetDeviceProp(props, false, kAreaWriteMs, true);
    if (props["FocusArea"].m_lResult == 0) {
        if (m_pCamera->IsLiveviewSeamlessSupport()) {
            // The area is read back so that the backup holds what the camera reports; if that
            // fails, the record just sent is kept.
            DevicePropValue readBack;
            m_pCamera->GetDeviceProp("FocusArea", &readBack, false);
            m_pCamera->m_afFocusArea = area;
            if (readBack.m_lResult == 0 && readBack.Kind() == kPropKindFocusArea)
                m_pCamera->m_afFocusArea = *readBack.GetFocusArea();
        } else {
            m_pCamera->BackupAFSettingsAll();
        }
        // A size the user chose is no longer one a grid edge shrank.
        m_pCamera->m_focusSizeBeforeLimit = 0;
    }
    OnNotify(LV_NOTIFY_FOCUS_AREA_CHANGED, 0);
    if (hub)
        hub->OnNotify(LV_NOTIFY_FOCUS_AREA_CHANGED, 0);
}

// Moves the point into the range allowed for a zone of this size. It is left unchanged without a
// camera or AF area panel, or if no range is found.
void KVTCtrlFocusSetting::ClampZonePoint(long* x, long* y, long size)
{
    KVTCtrlAFArea* afArea = KVTCtrlAFArea::Current();
    if (!m_pCamera || !afArea || !x || !y)
        return;
    float width = 0, height = 0;
    afArea->GetAspectRatio(&width, &height);
    const KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // In this mode the unzoomed view uses 3:2 instead of the panel's ratio; without a hub the view
    // counts as unzoomed.
    if (m_pCamera->IsSportsFinderModeOn() && (!hub || hub->GetZoom() == kZoomUnzoomed)) {
        width = 3;
        height = 2;
    }
    const long w = static_cast<long>(width), h = static_cast<long>(height);
    LiveViewAFAreaRange range;
    // Custom sizes have bounds of their own. Others use the zone range of the small grid, the grid
    // that AF modes other than single point work on.
    const bool ranged = m_pCamera->IsFocusAreaCustomSupport() && CKVCamera::IsFocusAreaCustomMode(size)
                            ? afArea->GetFocusAreaBounds(size, w, h, &range)
                            : afArea->GetAFAreaPointRange(m_pCamera->GetNumberFocusPointSmall(), kAFModeZone, w, h,
                                                          size, &range);
    if (ranged)
        afArea->ClampAFAreaPoint(x, y, size, range);
}
