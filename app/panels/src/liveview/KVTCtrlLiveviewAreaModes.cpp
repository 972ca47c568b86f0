// The live-view hub's focus-area and operation-area modes (live view unzoomed and no shooting while the user places
// the focus area, or while the camera-operation controller needs it), the single-point AF set for a camera-side
// zoom, and the live-view state saved and restored around blocking settings changes.
#include "liveview/LiveViewSupport.h"
#include "panels/framework/PanelTimeLimits.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/DebugLog.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

constexpr long kModeBudgetMs = 10000;
// The focus modes of the session's focus-mode table whose AF settings are kept apart (the first is the current).
constexpr int kFocusModeSlots[] = {1, 2, 4};

}  // namespace

void KVTCtrlLiveview::SetForceEqualZoom(long value, long kind)
{
    debugmsg("KVTCtrlLiveview::SetForceEqualZoom value=[%d]", static_cast<int>(value));
    if (m_pCamera)
        m_pCamera->SetForceEqualZoom(value != 0, kind != 0);
}

void KVTCtrlLiveview::StartFocusAreaMode()
{
    StartAreaMode({m_bFocusAreaMode, m_bFocusAreaModeRequested, m_bLiveViewStartedForFocusArea,
                   LV_NOTIFY_FOCUS_AREA_MODE_ENTERED, LV_NOTIFY_FOCUS_AREA_MODE_LEFT, true});
}

void KVTCtrlLiveview::StartOperationAreaMode()
{
    StartAreaMode({m_bOperationAreaMode, m_bOperationAreaModeRequested, m_bLiveViewStartedForOperationArea,
                   LV_NOTIFY_OPERATION_AREA_MODE_ENTERED, LV_NOTIFY_OPERATION_AREA_MODE_LEFT, false});
}

void KVTCtrlLiveview::StartAreaMode(const AreaMode& area)
{
    if (!m_pCamera || !m_pCamera->m_pRavel)
        return;
    IRavel* ravel = m_pCamera->m_pRavel;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    ravel->SetCanShoot(false);
    auto clear = [&] {
        if (area.focusArea) {
            ResetFocusAreaModeFlags();
        } else {
            area.mode = 0;
            area.requested = 0;
        }
    };
    auto refuse = [&] {
        clear();
        OnNotify(area.left, 0);
        StopLiveView(true, 0, true, 0, 0);
    };
    // Live view is to start again after a release: focus-area mode waits for that.
    if (area.focusArea && ravel->IsAppReStartLiveView()) {
        clear();
        OnNotify(area.left, 0);
        return;
    }
    if (IsLiveViewRunning()) {
        if (seamless) {
            SetZoom(kZoomUnzoomed, false, true, true, 0);
            SetForceEqualZoom(1, 1);
        } else {
            DevicePropValue current;
            current.SetEmptyAlloc();
            current.m_vecParams = {m_pCamera->GetAFModeIndex()};
            m_pCamera->GetDeviceProp("FocusArea", &current, false);
            const FocusAreaRecord& cached = m_pCamera->m_afFocusArea;
            const bool differs = current.m_lResult != 0 || current.Kind() != kPropKindFocusArea ||
                                 current.GetFocusArea()->value[0] != cached.value[0] ||
                                 current.GetFocusArea()->value[1] != cached.value[1];
            if (differs) {
                if (!area.focusArea && m_pCamera->m_throughImageZoom != 1) {
                    RestoreFocusAreas();
                    m_pCamera->RestoreAFSettingsAll(false);
                }
                StopLiveView(false, 0, true, kModeBudgetMs, 0);
                SetZoom(kZoomUnzoomed, false, true, true, 0);
                CameraConditionBlock block{};
                m_pCamera->ReadCameraCondition(block);
                if (StartLiveView(kModeBudgetMs) != 0) {
                    StopLiveView(true, 0, true, 0, 0);
                    refuse();
                    return;
                }
            } else {
                SetZoom(kZoomUnzoomed, false, true, true, 0);
            }
        }
    } else {
        SetZoom(kZoomUnzoomed, false, true, true, 0);
        if (seamless)
            SetForceEqualZoom(1, 1);
        // The priority is the one before the start: the start itself switches a model that takes computer priority
        // for live view. Live view started for the mode on such a model is stopped when the mode ends, and the
        // priority given back to the camera.
        const bool cameraPriority = m_pCamera->GetAppCameraPriorityMode(0, 1) == kPriorityCamera;
        const long started = StartLiveView(0);
        if (started == 0 && cameraPriority && m_pCamera->IsTempPCPriorityModeSupport())
            area.startedLiveView = 1;
        if (started != 0) {
            if (seamless)
                SetForceEqualZoom(0, 1);
            refuse();
            return;
        }
    }
    area.mode = 1;
    OnNotify(area.entered, 0);
    area.requested = 0;
}

void KVTCtrlLiveview::EndFocusAreaMode()
{
    if (!m_pCamera)
        return;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    if (seamless)
        SetForceEqualZoom(0, 1);
    if (m_bLiveViewStartedForFocusArea) {
        m_bLiveViewStartedForFocusArea = 0;
        m_bStoppingLiveView = 1;
        StopLiveView(true, 0, true, 0, 2);
        m_bStoppingLiveView = 0;
        if (!seamless)
            m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    }
    // The stop above ends the mode and raises 1027 itself: it is raised once either way.
    if (m_bFocusAreaMode) {
        m_bFocusAreaMode = 0;
        OnNotify(LV_NOTIFY_FOCUS_AREA_MODE_LEFT, 0);
    }
    if (m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->SetCanShoot(true);
}

void KVTCtrlLiveview::CancelFocusAreaMode()
{
    ResetFocusAreaModeFlags();
    OnNotify(LV_NOTIFY_FOCUS_AREA_MODE_LEFT, 0);
}

void KVTCtrlLiveview::EndOperationAreaMode(bool stopLiveView)
{
    if (!m_pCamera)
        return;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    if (seamless)
        SetForceEqualZoom(0, 1);
    // The mode ends here, before the stop: a stop that found it still on would end it as well, raising 0x10002 a
    // second time and freeing the camera (106) for the panel that ends the mode and frees it itself.
    m_bOperationAreaMode = 0;
    if (m_bLiveViewStartedForOperationArea) {
        m_bLiveViewStartedForOperationArea = 0;
        if (stopLiveView) {
            m_bStoppingLiveView = 1;
            StopLiveView(true, 0, true, 0, 2);
            m_bStoppingLiveView = 0;
        }
        if (!seamless)
            m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    }
    OnNotify(LV_NOTIFY_OPERATION_AREA_MODE_LEFT, 0);
    if (m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->SetCanShoot(true);
}

bool KVTCtrlLiveview::SetSinglePointAFForZoom()
{
    if (!m_pCamera)
        return false;
    const bool qm1 = m_pCamera->IsQM1();
    if (!qm1) {
        DevicePropValue status;
        m_pCamera->GetDeviceProp("ReleaseStatus", &status, false);
        if (status.m_lResult == 0 && status.Kind() == kPropKindLong &&
            (status.GetLong() & (RELEASE_STATUS_AF_LOCK | RELEASE_STATUS_AE_LOCK)) != 0)
            return true;
    }
    const long previousMode = static_cast<long>(m_pCamera->m_afMode);
    bool modeChanged = false;
    if (previousMode != kAFModeSingle) {
        if (SetPropValue("AFMode", kAFModeSingle, kWriteTimeoutMs) != 0)
            return false;
        modeChanged = true;
    }
    if (!qm1) {
        const long large = m_pCamera->GetNumberFocusPointLarge();
        if (m_pCamera->m_afNumberFocusPoint != large && SetPropValue("NumberFocusPoint", large, kWriteTimeoutMs) != 0) {
            if (modeChanged)
                SetPropValue("AFMode", previousMode, kWriteTimeoutMs);
            return false;
        }
    }
    return true;
}

void KVTCtrlLiveview::RestoreFocusAreas()
{
    if (!m_pCamera)
        return;
    for (int slot : kFocusModeSlots) {
        FocusAreaRecord& area = m_pCamera->m_afAreaBySlot[slot];
        long x = static_cast<long>(area.value[0]), y = static_cast<long>(area.value[1]);
        if (m_pCamera->m_afModeBySlot[slot] == kAFModeZone)
            ClampZoneFocusPoint(&x, &y, static_cast<long>(area.value[2]));
        else
            ClampSinglePointFocusPoint(&x, &y);
        area.value[0] = x;
        area.value[1] = y;
    }
}

void KVTCtrlLiveview::BackupLiveViewState(LiveViewBackupState* state, long function)
{
    if (!m_pCamera || !state)
        return;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    state->areaX = state->areaY = state->areaSize = 0;
    DevicePropValue area;
    m_pCamera->GetDeviceProp("FocusArea", &area, false);
    if (area.m_lResult == 0 && area.Kind() == kPropKindFocusArea) {
        state->areaX = area.GetFocusArea()->value[0];
        state->areaY = area.GetFocusArea()->value[1];
        state->areaSize = area.GetFocusArea()->value[2];
    }
    state->throughZoom = m_pCamera->m_throughImageZoom;
    const int fn = static_cast<int>(function);
    if (state->throughZoom != 1 && seamless)
        state->zoomResult = m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, fn);
    state->startStopResult = m_pCamera->StopLiveView(0, fn);
    if (state->throughZoom != 1 && !seamless) {
        state->zoomResult = m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, fn);
        m_pCamera->RestoreAFSettingsAll(false);
    }
}

void KVTCtrlLiveview::RestoreLiveViewState(LiveViewBackupState* state, long function)
{
    if (!m_pCamera || !state)
        return;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    const int fn = static_cast<int>(function);
    if (state->throughZoom != 1 && !seamless && SetSinglePointAFForZoom()) {
        if (m_pCamera->CopyAFSettingsToAllModes() != 0)
            return;
        DevicePropValueMap props;
        props["FocusArea"].AssignFocusArea(FocusAreaRecord{{state->areaX, state->areaY, state->areaSize}});
        m_pCamera->SetDeviceProp(props, true, kWriteTimeoutMs, true);
        state->zoomResult = m_pCamera->SetThroughImageZoomNotify(static_cast<long>(state->throughZoom), false, false,
                                                                 kZoomTimeoutMs, 0);
    }
    // A zoom change that failed before the restart leaves live view stopped.
    if (state->zoomResult != 0)
        return;
    state->startStopResult = m_pCamera->StartLiveView(kModeBudgetMs, false, fn);
    if (state->throughZoom != 1 && seamless)
        state->zoomResult = m_pCamera->SetThroughImageZoomNotify(static_cast<long>(state->throughZoom), false, false,
                                                                 kZoomTimeoutMs, fn);
    if (state->startStopResult != 0)
        StopLiveView(true, 0, true, 0, function);
    if (state->startStopResult == 0 && state->zoomResult == 0)
        return;
    // Live view did not come back, or not zoomed: it falls back to unzoomed.
    SetZoom(kZoomUnzoomed, false, true, true, function);
    m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, fn);
}
