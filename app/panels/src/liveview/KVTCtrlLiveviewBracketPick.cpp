// The live-view hub: the bracketing panel's pick of a focus-bracketing position, the shutdown and reset of the live
// view when a host closes it, and small questions on the session's remembered AF state.
#include <chrono>
#include <thread>

#include "notify/NotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

// Used as the time limit for the property writes here and for the through-zoom reset at shutdown,
// so one slow camera write can hold its caller for up to ten seconds.
constexpr long kBracketPickWriteMs = 10000;
constexpr long kPickPriorityRefresh = 7;
constexpr int kRestartPickFunction = 7;
constexpr auto kRestartPickWait = std::chrono::milliseconds(300);

// Leaves *out untouched when the entry is missing, carries an error result or is not a long.
// Callers rely on this: they preset a default, which then stands in for a failed read.
bool ReadCachedEntry(const DevicePropValueMap& props, const char* name, long* out)
{
    const auto it = props.find(name);
    if (it == props.end() || it->second.m_lResult != 0 || it->second.Kind() != kPropKindLong)
        return false;
    *out = it->second.GetLong();
    return true;
}

}  // namespace

// Puts a refused pick back to where it was: the picking flags are set again, so the next click
// still counts as a pick, and live view is started. The wait blocks the calling thread. The flags
// are restored even without a camera, in which case the result is -1.
long KVTCtrlLiveview::RestartFocusBracketPick(bool start, bool end)
{
    std::this_thread::sleep_for(kRestartPickWait);
    if (LiveViewSequentialShootingRole* panel = SequentialShooting()) {
        panel->SetPickingStartPos(start);
        panel->SetPickingEndPos(end);
    }
    if (!m_pCamera)
        return -1;
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    return m_pCamera->StartLiveView(0, false, kRestartPickFunction);
}

// Moves the camera to manual focus, the large grid and the clicked point, drives focus there, lets
// the panel take the position, then writes the old settings back. A result of 0 means the sequence
// ran to its end, not that the pick worked; a failed pick shows only in the picking flags being
// set again.
long KVTCtrlLiveview::PickFocusBracketPosition(const FocusAreaRecord* area)
{
    LiveViewSequentialShootingRole* panel = SequentialShooting();
    if (!m_pCamera || !panel || !area)
        return -1;
    CKVCamera& camera = *m_pCamera;
    // Remembered before they are cleared, because each failure path needs them to re-arm the same
    // pick.
    const bool start = panel->IsPickingStart(), end = panel->IsPickingEnd();
    if (start)
        panel->SetPickingStartPos(false);
    if (end)
        panel->SetPickingEndPos(false);
    const bool seamless = camera.IsLiveviewSeamlessSupport();
    // Checked before any camera setting is touched, so a point outside the grid leaves nothing to
    // write back.
    if (!IsFocusPointInGrid(area, true))
        return RestartFocusBracketPick(start, end);
    if (seamless) {
        camera.SetTempPCPriorityMode(kPickPriorityRefresh);
        if (camera.GetAppCameraPriorityMode(false, true) != kPriorityPC)
            return RestartFocusBracketPick(start, end);
    }

    DevicePropValueMap props;
    for (const char* name : {"FocusMode", "AFMode", "NumberFocusPoint"})
        props[name].SetEmptyAlloc();
    camera.GetDeviceProps(props, true);
    // With these defaults an unread AF mode or focus mode counts as single or manual, and the
    // restore below then skips it. The number of focus points has no usable default, so a failed
    // read of it fails the pick.
    long afMode = kAFModeSingle, focusMode = kFocusModeManual, numberFocusPoint = 0;
    ReadCachedEntry(props, "AFMode", &afMode);
    ReadCachedEntry(props, "FocusMode", &focusMode);
    const bool nfpRead = ReadCachedEntry(props, "NumberFocusPoint", &numberFocusPoint);
    const long large = camera.GetNumberFocusPointLarge();
    FocusAreaRecord saved{};
    bool ok = true;
    auto readArea = [&] {
        DevicePropValue value;
        camera.GetDeviceProp("FocusArea", &value, false);
        if (value.m_lResult != 0 || value.Kind() != kPropKindFocusArea)
            return false;
        saved = *value.GetFocusArea();
        return true;
    };
    // The moment of this read depends on the AF mode: wide tracking has its area read after the
    // switch to manual focus, other modes before it. The restore mirrors this. From here each step
    // runs only while ok holds, and a failure falls through to the restore.
    if (afMode != kAFModeWideTracking)
        ok = readArea();
    if (ok && focusMode != kFocusModeManual)
        ok = SetPropValue("FocusMode", kFocusModeManual, kBracketPickWriteMs) == 0;
    if (ok && afMode == kAFModeWideTracking)
        ok = readArea();
    if (ok)
        ok = nfpRead;
    if (ok && numberFocusPoint != large)
        ok = SetPropValue("NumberFocusPoint", large, kBracketPickWriteMs) == 0;
    if (ok) {
        // The next to last single-point size; the smallest there is when the panel lists fewer than two.
        long size = 1;
        if (auto* focus = FocusSetting()) {
            // Sizes are counted from 1: a list of five gives the fourth, a list of two the first.
            // Without a focus panel the size stays 1.
            const long count = focus->GetFocusSizeCount(kAFModeSingle);
            if (count >= 2)
                size = focus->GetFocusSizeValue(kAFModeSingle, count - 1);
            else if (count == 1)
                size = focus->GetFocusSizeValue(kAFModeSingle, 1);
        }
        const FocusAreaRecord target{{area->value[0], area->value[1], size}};
        ok = WriteFocusAreaEntry(target, false, kBracketPickWriteMs);
    }
    if (ok) {
        // The focus drive is begun and ended before the panel takes the position. With both flags
        // set, the start position wins.
        camera.Shoot(RELEASE_MF_FOCUS, nullptr, true, false, 0);
        camera.Shoot(RELEASE_MF_FOCUS_END, nullptr, true, false, 0);
        panel->TakeFocusPositionFromCamera(start ? 1 : 2);
    } else {
        panel->SetPickingStartPos(start);
        panel->SetPickingEndPos(end);
        camera.SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    }

    // Everything changed goes back; the saved focus area only after a pick that worked.
    if (nfpRead && numberFocusPoint != large)
        SetPropValue("NumberFocusPoint", numberFocusPoint, kBracketPickWriteMs);
    // For wide tracking the area is written while manual focus is still on, as it was read. For
    // other modes it comes last, once AF mode and focus mode are back.
    if (afMode == kAFModeWideTracking && ok)
        WriteFocusAreaEntry(saved, false, kBracketPickWriteMs);
    if (afMode != kAFModeSingle)
        SetPropValue("AFMode", afMode, kBracketPickWriteMs);
    if (focusMode != kFocusModeManual)
        SetPropValue("FocusMode", focusMode, kBracketPickWriteMs);
    if (afMode != kAFModeWideTracking && ok)
        WriteFocusAreaEntry(saved, false, kBracketPickWriteMs);

    // Live view that was started just for the pick is not started again; its end is announced
    // instead. Otherwise it is restarted, whether or not the pick worked.
    if (panel->IsLiveViewStartedForPicking()) {
        if (camera.m_pRavel)
            camera.m_pRavel->RestoreMFAssistMode();
        OnNotify(LV_NOTIFY_LIVEVIEW_STOPPED, 0);
        panel->SetLiveViewStartedForPicking(false);
    } else {
        camera.StartLiveView(0, false, 0);
    }
    if (panel->IsPriorityChangedForPicking()) {
        panel->SetPriorityChangedForPicking(false);
        camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    } else if (seamless) {
        camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    }
    return 0;
}

// Falls back to 1, unzoomed, without a camera or on a failed read, and remembers that value too,
// so the field never keeps an older zoom.
long KVTCtrlLiveview::ReadCameraThroughZoom()
{
    long zoom = 1;
    if (!m_pCamera || m_pCamera->GetThroughImageZoom(&zoom) != 0)
        zoom = 1;
    m_lCameraThroughZoom = zoom;
    return zoom;
}

// Refreshes the session's focus area under the remembered small grid and zone mode, then moves to
// the large grid and single point. Results of the property writes are ignored.
void KVTCtrlLiveview::SwitchToSinglePointLargeGrid(bool restartLiveView)
{
    if (!m_pCamera)
        return;
    CKVCamera& camera = *m_pCamera;
    auto write = [&camera](const char* name, long value) {
        DevicePropValueMap props;
        props[name].AssignLong(value);
        camera.SetDeviceProp(props, false, kBracketPickWriteMs, true);
    };
    if (restartLiveView)
        camera.StopLiveView(0, 0);
    // The small grid as the session remembers it: a grid it has not read is neither and is not written.
    const long large = camera.GetNumberFocusPointLarge();
    // Grid and mode are captured before the first write, so both halves decide alike even if the
    // writes alter the session's values.
    const bool smallGrid = camera.m_afNumberFocusPoint == camera.GetNumberFocusPointSmall();
    const long numberFocusPoint = static_cast<long>(camera.m_afNumberFocusPoint);
    const bool zone = camera.m_afMode == kAFModeZone;
    if (smallGrid)
        write("NumberFocusPoint", numberFocusPoint);
    if (zone)
        write("AFMode", kAFModeZone);
    CameraConditionBlock block{};
    // Must come before the writes below, so that the area read belongs to the old grid and mode.
    // An index out of range or a failed entry keeps the remembered area.
    camera.ReadCameraCondition(block);
    const long index = camera.GetAFModeIndex();
    if (index >= 0 && index < static_cast<long>(std::size(block.focusArea)) && block.focusAreaResult[index] == 0)
        camera.m_afFocusArea = block.focusArea[index];
    if (zone)
        write("AFMode", kAFModeSingle);
    if (smallGrid)
        write("NumberFocusPoint", large);
    if (restartLiveView) {
        if (camera.m_pRavel)
            camera.m_pRavel->SetAppLiveViewMode(true, true);
        if (camera.StartLiveView(0, false, 0) != 0)
            StopLiveView(true, 0, true, 0, 0);
    }
}

// Does nothing while AF is locked. AE lock alone blocks it only on models without a separate AE
// lock. An unreadable status counts as unlocked.
void KVTCtrlLiveview::RestoreAFAfterZoom()
{
    if (!m_pCamera)
        return;
    CKVCamera& camera = *m_pCamera;
    if (!camera.IsQM1()) {
        DevicePropValueMap props;
        props["ReleaseStatus"].SetEmptyAlloc();
        camera.GetDeviceProps(props, true);
        long status = 0;
        if (ReadCachedEntry(props, "ReleaseStatus", &status)) {
            const bool afLock = (status & RELEASE_STATUS_AF_LOCK) != 0;
            const bool aeLock = (status & RELEASE_STATUS_AE_LOCK) != 0;
            if (afLock || (aeLock && !camera.IsAELockSeparate()))
                return;
        }
    }
    RestoreFocusAreas();
    camera.RestoreAFSettingsAll(false);
}

void KVTCtrlLiveview::ShutdownLiveView(bool releaseSwitchPanel)
{
    if (releaseSwitchPanel && m_pSwitchAndZoomPanel) {
        KVTCtrlLiveViewSwitchAndZoom* panel = m_pSwitchAndZoomPanel;
        // Cleared before the release, so nothing reached from Release can find the panel through
        // this pointer.
        m_pSwitchAndZoomPanel = nullptr;
        panel->Release();
    }
    if (!m_pCamera)
        return;
    CKVCamera& camera = *m_pCamera;
    const bool seamless = camera.IsLiveviewSeamlessSupport();
    long result = -1;
    // Seamless models reset the zoom while live view still runs and stop afterwards; others stop
    // first. Exactly one of the two stops runs and sets the result.
    if (!seamless)
        result = camera.StopLiveView(0, 0);
    const bool atLimit = camera.IsThroughZoomAtLimit(m_nZoom);
    if (atLimit)
        camera.SetThroughImageZoomNotify(1, false, false, kBracketPickWriteMs, 0);
    if (seamless)
        result = camera.StopLiveView(0, 1);
    if (result == 0) {
        if (atLimit && !seamless && releaseSwitchPanel)
            RestoreAFAfterZoom();
        if (camera.m_pRavel)
            camera.m_pRavel->RestoreMFAssistMode();
    }
    // Done even when the stop failed, so shooting is not left disabled.
    if (camera.m_pRavel) {
        camera.m_pRavel->SetAppLiveViewMode(false, false);
        camera.m_pRavel->SetCanShoot(true);
    }
    camera.SetForceEqualZoom(false, false);
}

void KVTCtrlLiveview::ResetLiveViewDisplay()
{
    ReleaseCapturedImage();
    SetZoom(kZoomUnzoomed, false, true, true, 0);
    m_nRotation = m_nDisplayRotation = 3;
    RotateLiveView(false);
    // Sets only the session's record; no zoom command is sent from this line.
    if (m_pCamera)
        m_pCamera->m_throughImageZoom = 1;
}

void KVTCtrlLiveview::RefreshNavigatorMarker()
{
    if (m_pLiveviewNavPanel)
        m_pLiveviewNavPanel->UpdateMarker();
}

bool KVTCtrlLiveview::IsSessionAFMode(long mode) { return m_pCamera && m_pCamera->m_afMode == mode; }

bool KVTCtrlLiveview::IsSessionNumberFocusPoint(long code)
{
    return m_pCamera && m_pCamera->m_afNumberFocusPoint == code;
}

// Compares with the remembered area without asking the camera. Position and size must all match:
// the same point with another size is a different area.
bool KVTCtrlLiveview::IsSessionFocusArea(const FocusAreaRecord* area)
{
    if (!m_pCamera || !area)
        return false;
    const FocusAreaRecord& session = m_pCamera->m_afFocusArea;
    return session.value[0] == area->value[0] && session.value[1] == area->value[1] &&
           session.value[2] == area->value[2];
}

bool KVTCtrlLiveview::IsFocusAreaChangeNeeded(const FocusAreaRecord* area)
{
    if (!m_pCamera || !area)
        return false;
    DevicePropValueMap props;
    props["FocusMode"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, true);
    long focusMode = 0;
    // A failed read keeps the last known focus mode, and the decision rests on that.
    if (ReadCachedEntry(props, "FocusMode", &focusMode))
        m_lFocusMode = focusMode;
    if (m_lFocusMode == kFocusModeManual || (m_lFocusMode == kFocusModeAFS && m_pCamera->m_afMode == kAFModeSingle)) {
        if (m_pCamera->m_afNumberFocusPoint == m_pCamera->GetNumberFocusPointLarge())
            return false;
        return !IsSessionFocusArea(area);
    }
    // Other modes, such as AF-S with a zone, always need the change, even for an identical area.
    return true;
}
