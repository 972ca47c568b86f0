// The live-view hub: the chosen focus point written to the camera as its focus area, focused at or released with.
// A pick from a zoomed live view takes the camera out of its through-image zoom first and puts zoom, focus area
// and live view back at its end.
#include <algorithm>

#include "liveview/LiveViewSupport.h"
#include "notify/NotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "platform/SectionGuard.h"
#include "props/DevicePropValue.h"
#include "props/PropValueCodes.h"

namespace {

constexpr long kPickWriteMs = 10000, kOrderedWriteMs = 5000, kPlainZoomWriteMs = 1000;
constexpr int kStopFlagsOnly = 0, kStopForBracketing = 2;
constexpr long kFocusModeIndexes[] = {0, 1, 2, 4};
// The release pairs that focus: in manual focus, in single AF, and the second model's focus in single AF.
constexpr long kReleaseFocusManual[] = {RELEASE_MF_FOCUS, RELEASE_MF_FOCUS_END};
// In each pair the first code starts the focusing and the second ends it, so FocusAtArea sends
// them in this order.
constexpr long kReleaseFocusSingle[] = {RELEASE_FOCUS, RELEASE_FOCUS_END};
constexpr long kReleaseFocusQAr2[] = {RELEASE_AF_LOCK, RELEASE_AF_OFF};
// ShootAtArea sets the second mode, and EndFocusPick with kind 2 sets the first again.
constexpr ShootMode kShootModeOff = ShootMode{0}, kShootModeAtArea = ShootMode{1};

// Accepts an entry only if it is present, was read without error and holds a long. Otherwise the
// caller's value is left as it was.
bool ReadLongEntry(const DevicePropValueMap& props, const char* name, long* value)
{
    const auto it = props.find(name);
    if (it == props.end() || it->second.m_lResult != 0 || it->second.Kind() != kPropKindLong)
        return false;
    *value = it->second.GetLong();
    return true;
}

}  // namespace

// Success is judged by the entry's own result after the call. withIndex adds the current AF mode
// index as a parameter; without it the area is written with none. The callers must have checked
// the camera.
bool KVTCtrlLiveview::WriteFocusAreaEntry(const FocusAreaRecord& area, bool withIndex, long timeoutMs)
{
    DevicePropValueMap props;
    DevicePropValue& entry = props["FocusArea"];
    entry.AssignFocusAreaPtr(&area);
    if (withIndex)
        entry.m_vecParams.push_back(m_pCamera->GetAFModeIndex());
    m_pCamera->SetDeviceProp(props, false, timeoutMs, true);
    return props["FocusArea"].m_lResult == 0;
}

// Sends the same area five times in one request: once under the plain name and once for each index
// in kFocusModeIndexes, with the index in both the key and the parameter. A single invalid entry
// makes the whole write count as failed.
bool KVTCtrlLiveview::WriteFocusAreaOrdered(const FocusAreaRecord& area)
{
    DevicePropValueMap props;
    props["FocusArea"].AssignFocusAreaPtr(&area);
    for (long index : kFocusModeIndexes) {
        DevicePropValue& entry = props[MakeOrderedPropKey(index, "FocusArea")];
        entry.AssignFocusAreaPtr(&area);
        entry.m_vecParams.push_back(index);
    }
    m_pCamera->SetDeviceProp(props, true, kOrderedWriteMs, true);
    return IsAllPropValueValid(props);
}

// Puts the focus area back at the zoom position, with the focus size given to BeginFocusPick.
// Models that keep AF settings per focus mode need the ordered write, so that each mode gets the
// area.
void KVTCtrlLiveview::WritePickZoomPosition()
{
    const FocusAreaRecord area{{m_nZoomPosX, m_nZoomPosY, m_lPickFocusSize}};
    if (m_pCamera->IsAFSettingsPerFocusMode())
        WriteFocusAreaOrdered(area);
    else
        WriteFocusAreaEntry(area, false, kPlainZoomWriteMs);
}

// The session's record is replaced before the camera is asked and stays replaced if that fails, so
// callers copy the old area first. Zero means success.
long KVTCtrlLiveview::ApplySessionFocusArea(const FocusAreaRecord& area)
{
    m_pCamera->m_afFocusArea = area;
    return m_pCamera->ApplyAFSettings(kPickWriteMs);
}

// Undoes the area write by the route that made it: the seamless route writes the property without
// changing the session's record here, while the other must also put that record back.
void KVTCtrlLiveview::PutFocusAreaBack(const FocusAreaRecord& saved, bool seamless)
{
    if (seamless)
        WriteFocusAreaEntry(saved, false, kPickWriteMs);
    else
        ApplySessionFocusArea(saved);
}

// Sets both the hub's zoom and the camera's through-image zoom to unzoomed, so the two agree after
// a failed restore.
void KVTCtrlLiveview::FallBackToUnzoomed()
{
    SetZoom(kZoomUnzoomed, true, true, true, 0);
    m_pCamera->SetThroughImageZoomNotify(1, false, false, kPickWriteMs, 0);
}

// Disables the controls and prepares the camera for a pick. After true they stay disabled until an
// ending step enables them, so a started pick must be ended. After a failed preparation the pick
// has already been ended here.
bool KVTCtrlLiveview::BeginFocusPick(int kind, long focusSize)
{
    if (!m_pCamera)
        return false;
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    // 1 means unzoomed. Setting it first keeps a zoom from an earlier pick from being restored,
    // notably for kind 3, which returns without reading the camera's zoom.
    m_lPickThroughZoom = 1;
    m_lPickFocusSize = focusSize;
    if (kind == 3) {
        // A seamless model keeps the camera's live view through a flags-only stop, unless the bracketing panel
        // started that live view for the pick: then it is stopped at the camera as on other models.
        LiveViewSequentialShootingRole* bracketing = SequentialShooting();
        const bool startedForPick = bracketing && bracketing->IsLiveViewStartedForPicking();
        const bool flagsOnly = m_pCamera->IsLiveviewSeamlessSupport() && !startedForPick;
        m_pCamera->StopLiveView(0, flagsOnly ? kStopFlagsOnly : kStopForBracketing);
        return true;
    }
    // Set before the preparation changes any AF settings; EndFocusPick, ApplyFocusArea and
    // WriteFocusArea clear it again.
    m_pCamera->SetAFSettingsBackupFlag(true);
    if (!PrepareFocusPick(&m_lPickThroughZoom)) {
        EndFocusPick(0, true);
        return false;
    }
    return true;
}

// Stops live view, notes the camera's zoom for the later restore and takes the camera out of it.
// throughZoom keeps the old zoom, not the 1 written to the camera.
bool KVTCtrlLiveview::PrepareFocusPick(long* throughZoom)
{
    if (!m_pCamera || !throughZoom)
        return false;
    m_pCamera->StopLiveView(0, 0);
    *throughZoom = static_cast<long>(m_pCamera->m_throughImageZoom);
    // A QM1 model, or a camera already unzoomed, has nothing to undo, so its AF settings are left
    // alone too.
    if (m_pCamera->IsQM1() || *throughZoom == 1)
        return true;
    m_pCamera->SetThroughImageZoomNotify(1, false, false, kPickWriteMs, 0);
    if (m_pCamera->IsLiveviewSeamlessSupport())
        return true;
    // Only models that are not seamless get their focus areas and AF settings restored here, and a
    // failure of the latter makes BeginFocusPick end the pick.
    RestoreFocusAreas();
    return m_pCamera->RestoreAFSettingsAll(false) == 0;
}

// Puts back what PrepareFocusPick changed, in the order single-point AF, zoom, focus area, live
// view. With a zoom of 1 only the live-view start is left to do. True means that zoom and live
// view both came back.
bool KVTCtrlLiveview::RestorePickThroughZoom(long throughZoom)
{
    if (!m_pCamera)
        return false;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    if (throughZoom != 1 && !seamless && (!SetSinglePointAFForZoom() || m_pCamera->CopyAFSettingsToAllModes() != 0))
        return false;
    long result = 0;
    if (throughZoom != 1) {
        result = m_pCamera->SetThroughImageZoomNotify(throughZoom, false, false, kPickWriteMs, 0);
        // The position belongs to the zoomed picture, so it is written only once the camera has
        // accepted the zoom.
        if (result == 0 && !seamless)
            WritePickZoomPosition();
    }
    bool started = true;
    // If the bridge already has live view on, no start is needed and this counts as started.
    if (!m_pCamera->IsBridgeLiveViewOn() && m_pCamera->StartLiveView(kPickWriteMs, false, 0) != 0) {
        StopLiveView(true, false, true, 0, 0);
        started = false;
    }
    if (started && result == 0)
        return true;
    // Reached when either the zoom or the live view failed, even if the other one worked.
    FallBackToUnzoomed();
    return false;
}

// Kind 0 ends a pick that was not carried out, with the full restore; 1 ends one that focused and
// 2 one that released. Kinds 1 and 2 reset the AF settings instead of setting single-point AF, and
// they differ in who restarts live view: this method or the bridge.
void KVTCtrlLiveview::EndFocusPick(int kind, bool notify)
{
    if (!m_pCamera)
        return;
    if (kind == 0) {
        RestorePickThroughZoom(m_lPickThroughZoom);
    } else {
        const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
        long result = 0;
        if (m_lPickThroughZoom != 1) {
            if (!seamless)
                m_pCamera->ResetAFSettings();
            result = m_pCamera->SetThroughImageZoomNotify(m_lPickThroughZoom, false, false, kPickWriteMs, 0);
            if (result == 0 && !seamless)
                WritePickZoomPosition();
        }
        // Only noted at this point, because the fallback has to wait until live view has been
        // dealt with.
        bool fallBack = result != 0;
        if (kind == 1) {
            if (!m_pCamera->IsBridgeLiveViewOn() && m_pCamera->StartLiveView(kPickWriteMs, false, 0) != 0) {
                StopLiveView(true, false, true, 0, 0);
                fallBack = true;
            }
        } else {
            // The pick stopped live view before the release: the bridge is told it runs and is to be restarted,
            // which its next image poll does, whether or not the release made a picture.
            m_pCamera->m_pRavel->SetAppLiveViewMode(1, 1);
        }
        if (fallBack)
            FallBackToUnzoomed();
    }
    // Cleared after the restore, whose steps change AF settings themselves.
    m_pCamera->SetAFSettingsBackupFlag(false);
    if (kind == 2)
        m_pCamera->m_pRavel->SetShootMode(kShootModeOff);
    if (notify)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// Writes the chosen point, moves the zoom position with it where needed, and restores zoom and
// live view. True needs both the write and the restore to succeed. A point outside the grid still
// ends the pick, so the controls do not stay disabled.
bool KVTCtrlLiveview::ApplyFocusArea(const FocusAreaRecord* area, bool notify)
{
    if (!m_pCamera || !area)
        return false;
    // Held to the end, restore included, so that another pick cannot write its area in between.
    SectionGuard hold(m_csFocusArea);
    if (!IsFocusPointInGrid(area, false)) {
        RestorePickThroughZoom(m_lPickThroughZoom);
        m_pCamera->SetAFSettingsBackupFlag(false);
        if (notify)
            m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
        return false;
    }
    const long index = m_pCamera->GetAFModeIndex();
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    bool written = false;
    if (m_pCamera->IsQM1()) {
        written = WriteFocusAreaEntry(*area, true, kPickWriteMs);
        if (written)
            m_pCamera->BackupAFSettingsAll();
    } else if (seamless || !m_pCamera->IsThroughZoomAtLimit(m_nZoom)) {
        written = WriteFocusAreaEntry(*area, true, kPickWriteMs);
        if (written && !seamless)
            m_pCamera->BackupAFSettingsAll();
    } else {
        // At the camera-side limit the zoomed area follows the point.
        m_SavedZoomPos[0] = m_nZoomPosX;
        m_SavedZoomPos[1] = m_nZoomPosY;
        DevicePropValue cameraArea, afMode;
        cameraArea.m_vecParams.push_back(index);
        afMode.m_vecParams.push_back(index);
        m_pCamera->GetDeviceProp("FocusArea", &cameraArea, false);
        m_pCamera->GetDeviceProp("AFMode", &afMode, false);
        written = WriteFocusAreaEntry(*area, false, kPickWriteMs);
        if (written) {
            // Single AF on the large point count already uses the zoom position's units, so the
            // point is taken over unchanged.
            const bool singleOnLarge = m_pCamera->m_afNumberFocusPoint == m_pCamera->GetNumberFocusPointLarge() &&
                                       afMode.m_lResult == 0 && afMode.Kind() == kPropKindLong &&
                                       afMode.GetLong() == kAFModeSingle;
            if (singleOnLarge) {
                m_nZoomPosX = liveview::Saturate32(area->value[0]);
                m_nZoomPosY = liveview::Saturate32(area->value[1]);
            } else if (m_pCamera->IsThroughZoomAtLimit(m_nZoom)) {
                // Otherwise the point is doubled: (3, -2) becomes (6, -4). This matches the step
                // from 13 columns, which reach 6 to each side, to 25, which reach 12.
                m_nZoomPosX = liveview::Saturate32(2 * area->value[0]);
                m_nZoomPosY = liveview::Saturate32(2 * area->value[1]);
            }
            m_pCamera->BackupAFSettingsAll();
        } else {
            m_nZoomPosX = m_SavedZoomPos[0];
            m_nZoomPosY = m_SavedZoomPos[1];
        }
    }
    // A point the camera refused is no success, whatever the zoom's restore gave; the restore runs either way.
    const bool restored = m_bFocusAreaMode ? true : RestorePickThroughZoom(m_lPickThroughZoom);
    const bool answer = written && restored;
    int rangeW = 0, rangeH = 0;
    GetZoomRange(&rangeW, &rangeH);
    // The halves are whole numbers, so a range of 25 allows -12 to 12 and a range of 0 allows only
    // the centre. This comes before the marker update, so the marker is not refreshed from a
    // position out of range.
    m_nZoomPosX = std::clamp(m_nZoomPosX, -(rangeW / 2), rangeW / 2);
    m_nZoomPosY = std::clamp(m_nZoomPosY, -(rangeH / 2), rangeH / 2);
    if (written)
        UpdateNavigatorMarker(false);
    m_pCamera->SetAFSettingsBackupFlag(false);
    if (notify)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    return answer;
}

// The plainer counterpart of ApplyFocusArea: it leaves the zoom position and the navigator's
// marker alone, always enables the controls, and answers for the write only, whatever the restore
// gave.
bool KVTCtrlLiveview::WriteFocusArea(const FocusAreaRecord* area)
{
    if (!m_pCamera || !area)
        return false;
    SectionGuard hold(m_csFocusArea);
    bool written = false;
    if (IsFocusPointInGrid(area, false)) {
        written = WriteFocusAreaEntry(*area, true, kPickWriteMs);
        if (written && !m_pCamera->IsLiveviewSeamlessSupport())
            m_pCamera->BackupAFSettingsAll();
    }
    RestorePickThroughZoom(m_lPickThroughZoom);
    m_pCamera->SetAFSettingsBackupFlag(false);
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    return written;
}

// Places the focus area, sends a focus release pair and ends the pick. If the modes cannot be read
// or the point is off the grid, nothing is placed or released, but the pick is still ended.
bool KVTCtrlLiveview::FocusAtArea(const FocusAreaRecord* area)
{
    if (!m_pCamera || !area)
        return false;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    bool answer = false;
    DevicePropValueMap props;
    props["FocusMode"].SetEmptyAlloc();
    props["AFMode"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, true);
    long focusMode = 0, afMode = 0;
    if (IsAllPropValueValid(props) && ReadLongEntry(props, "FocusMode", &focusMode) &&
        ReadLongEntry(props, "AFMode", &afMode) && IsFocusPointInGrid(area, false)) {
        // Copied before the write, because ApplySessionFocusArea overwrites the record it comes
        // from.
        const FocusAreaRecord saved = m_pCamera->m_afFocusArea;
        bool placed = true;
        // Wide tracking keeps its own area: none is written here, so none is put back after a
        // failed release.
        if (afMode != kAFModeWideTracking) {
            if (seamless) {
                WriteFocusAreaEntry(*area, false, kPickWriteMs);
            } else if (ApplySessionFocusArea(*area) != 0) {
                ApplySessionFocusArea(saved);
                placed = false;
            }
        }
        if (placed) {
            // Manual focus, as just read, has a pair of its own; otherwise the focus mode the hub last read (single
            // AF until it reads another) takes the single-AF pair, of which one model has its own.
            const long* release = nullptr;
            if (focusMode == kFocusModeManual)
                release = kReleaseFocusManual;
            else if (m_lFocusMode == kFocusModeAFS)
                release = m_pCamera->IsQAr2() ? kReleaseFocusQAr2 : kReleaseFocusSingle;
            long status = 0;
            // The second code is sent only if the first succeeded. A focus mode with no pair
            // counts as not released, so the area goes back.
            const bool released = release && m_pCamera->Shoot(release[0], &status, true, false, kPickWriteMs) == 0 &&
                                  m_pCamera->Shoot(release[1], &status, true, false, kPickWriteMs) == 0;
            if (released) {
                // The new area becomes part of the backup only after a successful focus; seamless
                // models skip the backup.
                if (!seamless)
                    m_pCamera->BackupAFSettingsAll();
                answer = true;
            } else if (afMode != kAFModeWideTracking) {
                PutFocusAreaBack(saved, seamless);
            }
        }
    }
    EndFocusPick(1, true);
    return answer;
}

// Places the focus area, takes a picture and ends the pick with kind 2, which also switches the
// shoot mode off again. A point off the grid or a bulb exposure takes no picture, but still goes
// through that ending.
bool KVTCtrlLiveview::ShootAtArea(const FocusAreaRecord* area)
{
    if (!m_pCamera || !area)
        return false;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    bool answer = false;
    m_pCamera->m_pRavel->SetShootMode(kShootModeAtArea);
    DevicePropValueMap props;
    props["ReleaseStatus"].SetEmptyAlloc();
    props["AFMode"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, true);
    long releaseStatus = 0, afMode = 0;
    // An unreadable status counts as no AF lock, which leads to the ordinary single shot.
    if (!ReadLongEntry(props, "ReleaseStatus", &releaseStatus))
        releaseStatus = 0;
    // An AF mode that cannot be read does not count as wide tracking, so the area is written in
    // that case.
    const bool keepArea = ReadLongEntry(props, "AFMode", &afMode) && afMode == kAFModeWideTracking;
    if (IsFocusPointInGrid(area, false) && !m_pCamera->IsBulbShoot()) {
        const FocusAreaRecord saved = m_pCamera->m_afFocusArea;
        if (!keepArea) {
            if (seamless)
                WriteFocusAreaEntry(*area, false, kPickWriteMs);
            else
                ApplySessionFocusArea(*area);
        }
        long result = -1;
        if (m_pCamera->IsQM1()) {
            int status = 0;
            result = m_pCamera->Shoot(&status, false, false, 0);
        } else {
            long status = 0;
            // With AF lock reported, the locked shot is sent in place of the single one. The QM1
            // branch uses a call that takes no release code, so the status plays no part there.
            const long mode = (releaseStatus & RELEASE_STATUS_AF_LOCK) != 0 ? RELEASE_LOCKED_SHOT : RELEASE_SINGLE_SHOT;
            result = m_pCamera->Shoot(mode, &status, false, false, 0);
        }
        if (result == 0) {
            if (!seamless)
                m_pCamera->BackupAFSettingsAll();
            answer = true;
        } else if (!keepArea) {
            // After a failed release the earlier area returns, but only if this method had
            // replaced it.
            PutFocusAreaBack(saved, seamless);
        }
    }
    EndFocusPick(2, true);
    return answer;
}
