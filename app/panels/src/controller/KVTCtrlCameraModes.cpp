// The controller's mode, AE-mode and focus-mode changes: each one keeps the live view, its zoom and the AF
// settings the way the camera needs them around the change.
#include <cstring>

#include "controller/CameraControllerSections.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CameraConditionBlock.h"

namespace {

// For these AE modes SetMode writes the AE mode after a mode change; for others it only has the
// camera's condition checked.
bool IsFixedAEMode(long mode) { return mode == 1 || mode == 3 || mode == 4 || mode == 6; }

}  // namespace

std::vector<std::string> KVTCtrlCamera::GetModeList(bool flag)
{
    if (m_pCamera && m_pCamera->IsReleaseExSupport() && PriorityMode() == kPriorityPC) {
        std::vector<std::string> keys;
        m_pCamera->GetModeKeys(keys);
        return keys;
    }
    return DescKeys("Mode", flag);
}

// Uses the same test as GetModeList, so that keys and values come from the same source and can be
// matched by position.
std::vector<long> KVTCtrlCamera::GetModeValues(bool flag)
{
    if (m_pCamera && m_pCamera->IsReleaseExSupport() && PriorityMode() == kPriorityPC) {
        std::vector<long> values;
        m_pCamera->GetModeValues(values);
        return values;
    }
    return DescValues("Mode", flag);
}

// Runs in a fixed order: save the live-view state, release the AF/AE lock, write the mode, then
// restore live view. Both sections last for the whole change. If the lock cannot be released
// nothing is written, but the saved live-view state is still restored.
void KVTCtrlCamera::SetMode(long mode, long aeMode)
{
    if (!m_pCamera)
        return;
    BusySection busy(*m_pCamera);
    PollingSection polling(*m_pCamera);
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    const bool liveView = hub && hub->IsLiveViewRunning();
    const bool seamless = IsSeamless();
    LiveViewBackupState backup;
    if (liveView && !seamless)
        hub->BackupLiveViewState(&backup, 0);
    bool unchanged = true;
    if (UnlockAFAELock()) {
        // With the mode already set, only the AE mode is left to write. SetAEMode gets false
        // because the busy and polling sections are already held here.
        if (GetMode() == mode) {
            SetAEMode(aeMode, false);
        } else if (!IsSupported("Mode", mode, false)) {
            SelfRefresh();
        } else if (WriteLong("Mode", mode, false, 5000, false) == -1) {
            SelfRefresh();
        } else {
            // Any result but -1 counts as a change of mode, which decides below whether the zoom
            // may be kept.
            unchanged = false;
            if (IsFixedAEMode(aeMode))
                SetAEMode(aeMode, false);
            else
                m_pCamera->CheckCameraCondition();
        }
    }
    if (liveView && !seamless) {
        // After a real mode change the view goes back to unzoomed. The backup is altered to match,
        // otherwise the restore would bring back the zoom from before the change.
        if (!unchanged && hub->GetZoom() != kZoomUnzoomed) {
            hub->SetZoom(kZoomUnzoomed, false, true, true, 0);
            backup.throughZoom = 1;
        }
        hub->RestoreLiveViewState(&backup, 0);
    }
}

void KVTCtrlCamera::SetAEMode(long value, bool notify)
{
    if (!m_pCamera)
        return;
    // Held through pointers so that the sections can be optional and still last until the method
    // returns, on the early returns too.
    std::unique_ptr<BusySection> busy;
    std::unique_ptr<PollingSection> polling;
    if (notify) {
        busy = std::make_unique<BusySection>(*m_pCamera);
        polling = std::make_unique<PollingSection>(*m_pCamera);
    }
    if (!IsSupported("AEMode", value, false)) {
        SelfRefresh();
        return;
    }
    const long result = WriteLong("AEMode", value, false, 5000, false);
    if (result == -1) {
        SelfRefresh();
        return;
    }
    // The temporary focus point is reset only after a write that fully succeeded, while the
    // condition check below runs for every result except -1.
    if (result == 0 && !IsSeamless()) {
        const KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
        SetTemporaryFocusPoint25X(false, m_pCamera->IsThroughZoomOverLimit(hub ? hub->GetZoom() : kZoomUnzoomed));
    }
    m_pCamera->CheckCameraCondition();
}

// When live view runs zoomed and is not seamless, it is stopped and unzoomed before the focus mode
// is written, and the AF settings are put back first. Otherwise the mode is written directly. Once
// live view has been stopped, every way out must go through restore.
void KVTCtrlCamera::SetFocusMode(long value)
{
    if (!m_pCamera)
        return;
    // Read before the zoom is set to 1 below, as this is the value that restore puts back.
    const long savedZoom = static_cast<long>(m_pCamera->m_throughImageZoom);
    const bool seamless = IsSeamless();
    bool paused = false;
    long result = 0;
    bool afError = false;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // Captures by reference, so it sees result and afError as they are when it is called. The zoom
    // is set back before live view starts. If either step or the AF copy failed, the view falls
    // back to unzoomed, both in the hub and in the camera.
    auto restore = [&] {
        const bool zoomError = m_pCamera->SetThroughImageZoomNotify(savedZoom, false, false, 1000, 0) != 0;
        const bool startError = m_pCamera->StartLiveView(0, false, 0) != 0;
        if (startError && hub)
            hub->StopLiveView(true, true, true, 0, 0);
        if (startError || zoomError || afError) {
            if (hub)
                hub->SetZoom(kZoomUnzoomed, true, true, true, 0);
            m_pCamera->SetThroughImageZoomNotify(1, false, false, 10000, 0);
        }
        if (result == -1)
            SelfRefresh();
    };
    if (hub && hub->IsLiveViewRunning() && savedZoom != 1 && !seamless) {
        m_pCamera->StopLiveView(0, 0);
        m_pCamera->SetThroughImageZoomNotify(1, false, false, 1000, 0);
        FocusAreaRecord area{};
        bool written = false;
        if (!m_pCamera->ReadAFSettings(&area, &written)) {
            // paused is still false here although live view has already been stopped, so restore
            // is called directly and the -1 makes it refresh the host as well.
            result = -1;
            restore();
            return;
        }
        m_pCamera->RestoreAFSettingsAll(false);
        paused = true;
    }
    bool described = false;
    {
        SectionGuard hold(m_csDescCache);
        described = FindPropDesc("FocusMode", false) != nullptr;
    }
    // A camera that does not describe the focus mode gets no write. The host is refreshed either
    // way, directly or through restore with a result of -1.
    if (!described) {
        if (!paused) {
            SelfRefresh();
            return;
        }
        result = -1;
        restore();
        return;
    }
    result = WriteLong("FocusMode", value, true, 5000, true);
    if (result != 0) {
        if (paused) {
            restore();
        } else if (result == -1) {
            SelfRefresh();
        }
        return;
    }
    if (!seamless)
        SetTemporaryFocusPoint25X(false, false);
    if (!paused)
        return;
    // A wide-tracking AF area is written around the AF-mode reset, which would move it.
    const bool wideTracking = m_pCamera->m_afMode == kAFModeWideTracking;
    // Both the mode test and the area are copied now, because the reset below loads m_afMode and
    // m_afFocusArea anew from the camera's condition.
    const FocusAreaRecord savedArea = m_pCamera->m_afFocusArea;
    if (wideTracking)
        m_pCamera->SetFocusArea(savedArea);
    m_pCamera->UpdateAFModeCache();
    ResetAFModeForFocusMode();
    afError = m_pCamera->CopyAFSettingsToAllModes() != 0;
    if (wideTracking)
        m_pCamera->SetFocusArea(savedArea);
    result = 0;
    restore();
}

// Brings the camera to single AF mode and the large number of focus points. It first loads the
// current AF fields from the camera, so that only values that differ are written. Live view is
// paused around this only if it was on.
void KVTCtrlCamera::ResetAFModeForFocusMode()
{
    if (!m_pCamera)
        return;
    const bool liveView = IsLiveViewOn();
    long zoom = 1;
    bool zoomError = false;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (liveView) {
        m_pCamera->StopLiveView(0, 0);
        DevicePropValueMap props;
        DevicePropValue& request = props["Zoom"];
        request.SetEmptyAlloc();
        // The hub's zoom goes along as the request's parameter, and the answer is a map from names
        // to numbers.
        request.m_vecParams = {static_cast<long>(hub ? hub->GetZoom() : kZoomUnzoomed)};
        m_pCamera->GetDeviceProps(props, true);
        const DevicePropValue& answer = props["Zoom"];
        if (answer.m_lResult == 0 && answer.Kind() == kPropKindMapStringLong) {
            const auto& map = *answer.GetMapStringLong();
            const auto it = map.find("THROUGH_ZOOM");
            // If the entry is missing or already 1, zoom stays 1 and no zoom call is made before
            // or after the change.
            if (it != map.end() && it->second != 1) {
                zoom = it->second;
                zoomError = m_pCamera->SetThroughImageZoomNotify(1, false, false, 1000, 0) != 0;
            }
        }
    }
    CameraConditionBlock block{};
    m_pCamera->ReadCameraCondition(block);
    const long index = m_pCamera->GetAFModeIndex();
    const long large = m_pCamera->GetNumberFocusPointLarge();
    // The block holds one area and one mode per AF mode index, so the index is checked before it
    // is used. Each field is taken only if its own result is 0; otherwise the earlier value stays.
    if (index >= 0 && index < static_cast<long>(std::size(block.focusArea))) {
        if (block.focusAreaResult[index] == 0)
            m_pCamera->m_afFocusArea = block.focusArea[index];
        if (block.afModeResult[index] == 0)
            m_pCamera->m_afMode = block.afMode[index];
    }
    if (block.numberFocusPoint.result == 0)
        m_pCamera->m_afNumberFocusPoint = block.numberFocusPoint.value;
    // In zone mode with the large number of points both area values are halved, so 600 and 400
    // become 300 and 200.
    if (m_pCamera->m_afMode == kAFModeZone && m_pCamera->m_afNumberFocusPoint == large) {
        m_pCamera->m_afFocusArea.value[0] /= 2;
        m_pCamera->m_afFocusArea.value[1] /= 2;
    }
    DevicePropValueMap changes;
    if (m_pCamera->m_afMode != kAFModeSingle)
        changes["AFMode"].AssignLong(kAFModeSingle);
    if (m_pCamera->m_afNumberFocusPoint != large)
        changes["NumberFocusPoint"].AssignLong(large);
    // Nothing is sent when the mode and the number of points are already right.
    if (!changes.empty())
        m_pCamera->SetDeviceProp(changes, false, 5000, true);
    if (!liveView)
        return;
    // The zoom call stands first in the condition so that it is made even after an earlier zoom
    // error, which is still kept.
    if (zoom != 1)
        zoomError = m_pCamera->SetThroughImageZoomNotify(zoom, false, false, 1000, 0) != 0 || zoomError;
    const bool startError = m_pCamera->StartLiveView(0, false, 0) != 0;
    if (startError && hub)
        hub->StopLiveView(true, true, true, 0, 0);
    // After any failure the view is left unzoomed, in the hub if there is one and in the camera
    // itself.
    if (startError || zoomError) {
        if (hub)
            hub->SetZoom(kZoomUnzoomed, true, true, true, 0);
        m_pCamera->SetThroughImageZoomNotify(1, false, false, 10000, 0);
    }
}
