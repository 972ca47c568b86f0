// The controller's focus operations: focusing now, the AF, AE and third locks, the three focus-position presets
// kept with the lens they were taken with, and manual focus steps within the lens's range.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "controller/CameraControllerSections.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "platform/DebugLog.h"
#include "props/PropValueCodes.h"
#include "session/CameraConditionBlock.h"

namespace {

// The range block of the "FocusPos" description: after the two words the caller gives, the lens's two ends, a
// margin beyond each, the focus step and the fine step.
enum FocusRangeWord { kNearEnd = 2, kFarEnd = 3, kNearMargin = 4, kFarMargin = 5, kFocusStep = 6, kFineStep = 7 };

// SaveFocusPreset clears the slot instead of filling it when either text is empty.
bool IsUsableLens(const RSDK_LensInformation& lens)
{
    return lens.strLensText1[0] != '\0' && lens.strLensText2[0] != '\0';
}

}  // namespace

// The toggles below fill this by position, so moving a field, above all one of the bools, would
// silently change what each lock does.
struct KVTCtrlCamera::LockToggle {
    long statusBit;
    long lockCode;
    long unlockCode;
    bool afLock;         // the AF lock: its own reads, notified unlock, manual-focus lock, limiter update
    bool temporaryGrid;  // switches the large focus-point grid for a zoomed live view
    bool focusPosRefresh;
    bool thirdLock;  // set only on the common profile or a seamless model
};

void KVTCtrlCamera::FocusNow()
{
    if (!m_pCamera)
        return;
    CKVCamera& camera = *m_pCamera;
    // Objects are destroyed in reverse order, so declaring busy first makes the polling lock go
    // before the controls are enabled again. Both scopes also cover the early return below.
    BusySection busy(camera);
    PollingSection polling(camera);
    long focusMode = 0;
    if (!ReadLong("FocusMode", &focusMode))
        return;
    const long savedZoom = static_cast<long>(camera.m_throughImageZoom);
    const bool seamless = IsSeamless();
    // Example: a factor of 5 on a model that is not seamless needs the AF settings handled around
    // the release; a factor of 1, or a seamless model, does not.
    const bool restoreAF = savedZoom != 1 && !seamless;
    const bool liveView = IsLiveViewOn();
    bool afError = false;
    if (liveView) {
        camera.StopLiveView(0, 0);
        if (restoreAF)
            afError = camera.ApplyAFSettings(10000) != 0;
    }
    // A result of 1 means that priority was moved to the host for this call, and just then is it
    // handed back to the camera below. Priority that was already with the host stays there.
    const bool switched = camera.SetTempPCPriorityMode(0) == 1;
    // Priority is read again because the switch may not have taken effect. Without host priority
    // nothing is released, except on a seamless model, but the live view is still restored.
    if (PriorityMode() == kPriorityPC || seamless) {
        long first = RELEASE_FOCUS, second = RELEASE_FOCUS_END;
        // Each focusing is a pair of codes, start and end. Manual focus is tested first, so a
        // model for which IsQAr2 holds uses the lock pair in the autofocus modes alone.
        if (focusMode == kFocusModeManual) {
            first = RELEASE_MF_FOCUS;
            second = RELEASE_MF_FOCUS_END;
        } else if (camera.IsQAr2()) {
            first = RELEASE_AF_LOCK;
            second = RELEASE_AF_OFF;
        }
        camera.Shoot(first, nullptr, true, false, 1000);
        camera.Shoot(second, nullptr, true, false, 1000);
    }
    if (switched)
        camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    if (!liveView)
        return;
    if (restoreAF)
        afError = camera.ApplyAFModeSettings(10000) != 0;
    bool startError = false;
    if (!afError) {
        // The zoom is set before the live view starts again. Outside single AF mode the live-view
        // controller applies its own zoom; in single mode the saved factor goes straight to the
        // camera, unless it is 1.
        if (camera.m_afMode != kAFModeSingle) {
            if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
                hub->ApplyZoom(hub->GetZoom(), false, true, 0);
        } else if (savedZoom != 1) {
            camera.SetThroughImageZoomNotify(savedZoom, false, false, 10000, 0);
        }
        startError = camera.StartLiveView(10000, false, 0) != 0;
    }
    if (afError || startError)
        ResetLiveViewAfterFailure(true);
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->UpdateNavigator();
}

void KVTCtrlCamera::ToggleAFLock()
{
    RunLockToggle({RELEASE_STATUS_AF_LOCK, RELEASE_AF_LOCK, RELEASE_AF_OFF, true, true, true, false});
}

void KVTCtrlCamera::ToggleAELock()
{
    RunLockToggle({RELEASE_STATUS_AE_LOCK, RELEASE_AE_LOCK, RELEASE_AE_OFF, false, true, true, false});
}

void KVTCtrlCamera::ToggleThirdLock()
{
    // This lock neither switches the focus-point grid nor refreshes the focus position. The limit
    // to the common profile or a seamless model applies to taking the lock; releasing it has no
    // such test.
    RunLockToggle({RELEASE_STATUS_THIRD_LOCK, RELEASE_THIRD_LOCK, RELEASE_THIRD_OFF, false, false, false, true});
}

// One path serves both directions: the lock's bit in the release status decides whether to unlock
// or to lock. In either case the live view is stopped, the code is sent under host priority, the
// status is read again to see what really happened, and the live view is restarted.
void KVTCtrlCamera::RunLockToggle(const LockToggle& toggle)
{
    if (!m_pCamera)
        return;
    CKVCamera& camera = *m_pCamera;
    const bool common = camera.IsCommonModel();
    const bool seamless = IsSeamless();
    // The AF settings are kept around a zoomed live view; the third lock leaves them alone on the common profile.
    const bool keepsAF = !(toggle.thirdLock && common);
    // Set when a manual-focus pair was sent in place of the AF lock code. No lock is expected
    // then, so the AF settings and the limiter are left alone afterwards.
    bool manualRelease = false;
    // Sent by hand and not through the section classes, because the limiter update at the end has
    // to run after the polling lock is left but before the controls are enabled. A return added in
    // between would have to undo both.
    camera.SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    camera.EnterCriticalSectionForPolling();
    DevicePropValueMap props;
    // The map is rebuilt on each call, and the names asked for depend on the lock. If the first
    // read fails, nothing is sent to the camera and control falls through to the closing steps.
    auto readState = [&] {
        props.clear();
        props["ReleaseStatus"].SetEmptyAlloc();
        if (toggle.afLock) {
            props["FocusMode"].SetEmptyAlloc();
            props["LiveViewImageSize"].SetEmptyAlloc();
        } else if (!common) {
            props["InterlockAEAFArea"].SetEmptyAlloc();
        }
        camera.GetDeviceProps(props, true);
        return IsAllPropValueValid(props) && props["ReleaseStatus"].Kind() == kPropKindLong;
    };
    if (readState()) {
        const long status = props["ReleaseStatus"].GetLong();
        const bool aeLockWasOn = (status & RELEASE_STATUS_AE_LOCK) != 0;
        const long focusMode = toggle.afLock && props["FocusMode"].Kind() == kPropKindLong
                                   ? props["FocusMode"].GetLong()
                                   : 0;
        const bool liveView = IsLiveViewOn();
        const bool zoomed = camera.m_throughImageZoom != 1;
        // True when a zoomed live view has to have its AF settings handled around the lock.
        // Example: factor 5, live view on, not seamless, AF lock gives true; factor 1 gives false.
        const bool zoomedAF = liveView && zoomed && !seamless && keepsAF;
        // An AE lock that was already held at the start leaves the grid as it is, in both
        // directions.
        const bool gridSwitch = toggle.temporaryGrid && !aeLockWasOn && !seamless;
        bool afError = false;
        if (liveView)
            camera.StopLiveView(10000, 0);
        // The condition is read anew before readState asks for cached values, since the cache may
        // predate the release. If the status still cannot be read, the one from before the toggle
        // is returned, which makes a failed read look as if nothing had changed.
        auto readAgain = [&] {
            CameraConditionBlock block{};
            camera.ReadCameraCondition(block);
            readState();
            return props["ReleaseStatus"].m_lResult == 0 && props["ReleaseStatus"].Kind() == kPropKindLong
                       ? props["ReleaseStatus"].GetLong()
                       : status;
        };
        if (status & toggle.statusBit) {
            const bool switched = camera.SetTempPCPriorityMode(0) == 1;
            if (PriorityMode() == kPriorityPC || seamless)
                camera.Shoot(toggle.unlockCode, nullptr, true, toggle.afLock, 1000);
            if (gridSwitch)
                SetTemporaryFocusPoint25X(false, liveView && zoomed);
            if (switched)
                camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
            const long now = readAgain();
            // While the AE lock is still held after an AF unlock, the AF mode settings are not
            // applied yet.
            if (zoomedAF && !(now & RELEASE_STATUS_AE_LOCK))
                afError = camera.ApplyAFModeSettings(10000) != 0;
            if (toggle.focusPosRefresh && !camera.IsAFAELock(false))
                camera.UpdateFocusPosDesc();
        } else {
            // The view is unzoomed for the first of the AF and AE locks. If one of them is already
            // held, this step is skipped.
            const bool noLock = (status & (RELEASE_STATUS_AF_LOCK | RELEASE_STATUS_AE_LOCK)) == 0;
            if (liveView && noLock) {
                if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current()) {
                    hub->SetZoom(kZoomUnzoomed, false, false, true, 0);
                    hub->ApplyZoom(hub->GetZoom(), false, true, 0);
                }
                if (zoomedAF)
                    afError = camera.ApplyAFSettings(10000) != 0;
            }
            const bool switched = camera.SetTempPCPriorityMode(0) == 1;
            // Runs after the priority switch and, unlike the step above, does not depend on the
            // live view being on.
            if (zoomed && !seamless && keepsAF)
                camera.RestoreAFSettingsAll(false);
            const bool lockAllowed = !toggle.thirdLock || common || seamless;
            if ((PriorityMode() == kPriorityPC || seamless) && lockAllowed) {
                // The grid is switched before the lock code goes out. If the status read
                // afterwards shows no lock, the branch below switches it back.
                if (gridSwitch)
                    SetTemporaryFocusPoint25X(true, liveView && zoomed);
                if (toggle.afLock && focusMode == kFocusModeManual) {
                    camera.Shoot(RELEASE_MF_FOCUS, nullptr, true, false, 1000);
                    camera.Shoot(RELEASE_MF_FOCUS_END, nullptr, true, false, 1000);
                    manualRelease = true;
                } else {
                    camera.Shoot(toggle.lockCode, nullptr, true, false, 1000);
                }
            }
            if (switched)
                camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
            const long now = readAgain();
            // The lock was not taken: priority was missing, the camera refused, or a manual-focus
            // pair was sent. The grid is undone, and the AF mode settings are applied again unless
            // the AE lock is on or the release was manual.
            if (!(now & toggle.statusBit)) {
                if (gridSwitch)
                    SetTemporaryFocusPoint25X(false, liveView && zoomed);
                if (zoomedAF && !(now & RELEASE_STATUS_AE_LOCK) && !manualRelease)
                    afError = camera.ApplyAFModeSettings(10000) != 0;
            }
        }
        if (liveView) {
            // The restart is tried even after an AF error, and either failure then stops the live
            // view and resets the zoom.
            const bool startError = camera.StartLiveView(0, false, 0) != 0;
            if (startError || afError)
                ResetLiveViewAfterFailure(true);
            if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
                hub->UpdateNavigator();
        }
        OnNotify(CAMERA_EVENT_SHOOTING_STATE, 0);
    }
    camera.LeaveCriticalSectionForPolling();
    if (toggle.afLock && camera.IsFocusLimiterPosSupport()) {
        long status = 0;
        // Keeps the masked bit, not 0 or 1: 0 means unlocked, the bit's own value means locked,
        // and -1 means that the status could not be read.
        m_lAFLockBit = ReadLong("ReleaseStatus", &status) ? (status & RELEASE_STATUS_AF_LOCK) : -1;
        if (!manualRelease)
            UpdateLimiterState(false);
    }
    camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

bool KVTCtrlCamera::IsAFLocked()
{
    const long status = GetReleaseStatus(true);
    return status != -1 && (status & RELEASE_STATUS_AF_LOCK) != 0;
}

bool KVTCtrlCamera::IsAELocked()
{
    const long status = GetReleaseStatus(true);
    return status != -1 && (status & RELEASE_STATUS_AE_LOCK) != 0;
}

bool KVTCtrlCamera::IsThirdLocked()
{
    // Models without the extended release status give false without a read.
    if (!m_pCamera || !m_pCamera->IsReleaseStatusExSupport())
        return false;
    const long status = GetReleaseStatus(true);
    return status != -1 && (status & RELEASE_STATUS_THIRD_LOCK) != 0;
}

// ---- Focus presets ----

bool KVTCtrlCamera::SaveFocusPreset(int slot)
{
    // Slots count from 1, so slot 1 is index 0. If the lens information cannot be read, the old
    // preset is kept; if the lens is unusable or the position unreadable, the slot is cleared.
    if (slot < 1 || slot > kFocusPresetCount || !m_pCamera)
        return false;
    RSDK_LensInformation lens{};
    if (m_pCamera->GetLensInfo(&lens) != 0)
        return false;
    long position = 0;
    if (IsUsableLens(lens) && ReadLong("FocusPos", &position)) {
        m_LensInfo[slot - 1] = lens;
        m_lFocusPos[slot - 1] = position;
        return true;
    }
    m_LensInfo[slot - 1] = RSDK_LensInformation{};
    m_lFocusPos[slot - 1] = 0;
    return false;
}

bool KVTCtrlCamera::HasFocusPreset(int slot) const
{
    if (slot < 1 || slot > kFocusPresetCount)
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&m_LensInfo[slot - 1]);
    // A slot counts as filled when its lens record has any non-zero byte. The position is no test,
    // because 0 may be a real one.
    return std::any_of(bytes, bytes + sizeof(RSDK_LensInformation), [](std::uint8_t b) { return b != 0; });
}

void KVTCtrlCamera::RecallFocusPreset(int slot)
{
    if (slot < 1 || slot > kFocusPresetCount || !m_pCamera)
        return;
    CKVCamera& camera = *m_pCamera;
    RSDK_LensInformation lens{};
    if (camera.GetLensInfo(&lens) != 0)
        return;
    // The whole record is compared byte by byte, so a position is not sent to a lens other than
    // the one it was saved with. A cleared slot is all zeros and fails against any record that is
    // not.
    if (std::memcmp(&lens, &m_LensInfo[slot - 1], sizeof lens) != 0) {
        debugmsg("mismatch lens information.");
        return;
    }
    long focusMode = 0;
    if (!ReadLong("FocusMode", &focusMode))
        return;
    bool switched = false;
    // Priority is borrowed just when the camera holds it. A seamless model gets the force mode
    // without the switch, and a failed switch returns before the focus mode is touched.
    if (camera.IsTempPCPriorityModeSupport() && PriorityMode() == kPriorityCamera) {
        camera.SetForceMode();
        if (!IsSeamless()) {
            if (camera.SetAppCameraPriorityMode(kPriorityPC, 500, 0, 0) != 0) {
                debugmsg("SetAppCameraPriorityMode: error");
                return;
            }
            switched = true;
        }
    }
    if (focusMode != kFocusModeManual)
        SetPropValue("FocusMode", kFocusModeManual, 10000);
    // A failed write is logged without returning, so the focus mode and the priority are still put
    // back below.
    if (SetPropValue("FocusPos", static_cast<long>(m_lFocusPos[slot - 1]), 10000) == -1)
        debugmsg("preset focuspos error");
    if (focusMode == kFocusModeAFS || focusMode == kFocusModeAFC)
        SetPropValue("FocusMode", focusMode, 10000);
    if (switched)
        camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
}

// The sign gives the direction and the magnitude, 1 to 3, the size of the step; 0 and larger
// magnitudes do nothing.
void KVTCtrlCamera::StepFocus(int step)
{
    if (!m_pCamera)
        return;
    long error = 0;
    // The description is owned here and freed on every return. The range block is read just when
    // the form says that it is a range.
    const std::unique_ptr<DevicePropDesc> desc(m_pCamera->GetDevicePropDesc("FocusPos", &error, 0, false));
    if (!desc || desc->m_nForm != kPropDescFormRange)
        return;
    const std::int64_t* range = desc->m_range;
    // The near end may be the larger number. The span is therefore an absolute difference, and the
    // ends are sorted for std::clamp, which needs the low bound first.
    const std::int64_t nearEnd = range[kNearEnd], farEnd = range[kFarEnd];
    const std::int64_t fine = range[kFineStep];
    std::int64_t amount = 0;
    switch (std::abs(step)) {
    // Twice the fine step but at least 1: a fine step of 3 gives 6, and 0 gives 1.
    case 1: amount = std::max<std::int64_t>(1, 2 * fine); break;
    case 2:
        // Sixty percent of the focus step, rounded, but no less than twice the fine step. Example:
        // focus step 33 and fine step 4 give 19.8, rounded to 20, which beats 8.
        amount = std::max<std::int64_t>(
            2 * fine, static_cast<std::int64_t>(std::trunc(static_cast<float>(range[kFocusStep]) * 60 / 100 + 0.5)));
        break;
    case 3: {
        // In 64 bits: the lens's span may not fit in 32.
        const std::int64_t span = nearEnd > farEnd ? nearEnd - farEnd : farEnd - nearEnd;
        // A sixth of the span with both margins. Example: ends 0 and 1000 with margins of 50 give
        // 1100 / 6 = 183.
        amount = (range[kNearMargin] + range[kFarMargin] + span) / 6;
        break;
    }
    default: return;
    }
    if (amount == 0)
        return;
    // The step is relative, so the position is read fresh and not from the cache. Example: from
    // 950, a step of 183 in a range of 0 to 1000 ends at 1000.
    long position = 0;
    if (!ReadLong("FocusPos", &position, true))
        return;
    // The target stays within the lens's range.
    const std::int64_t target = std::clamp<std::int64_t>(step < 0 ? position - amount : position + amount,
                                                         std::min(nearEnd, farEnd), std::max(nearEnd, farEnd));
    DevicePropValueMap props;
    props["FocusPos"].AssignLong(static_cast<long>(target));
    m_pCamera->SetDevicePropsWait(props, true, 0);
}
