// The controller's shooting: the single shot, the bulb exposure and the continuous burst with the priority, live
// view, zoom and AF settings kept around them; the shooting panel's sequence; the close and cancel of an exposure;
// the large focus-point grid for a zoomed live view; and the release of the AF and AE locks.
#include "controller/CameraControllerSections.h"
#include "panels/controller/CameraShootingPanelRole.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "platform/DebugLog.h"
#include "props/PropValueCodes.h"

namespace {

// Starting value for the drive mode that BulbShoot hands to SetTempDriveModeForShoot. The variable
// is passed on to ResetTempDriveModeForShoot only if driveChanged was set.
constexpr long kAnyDriveMode = 65535;

// The locks a shot holds: the polling lock, or for the extended release its seamless variant and, over Wi-Fi, the
// read-image lock. The read-image lock is left once: by the session when the bridge reports the shutter released
// on this thread, or here (the session ignores a leave by a thread that no longer holds it).
class ShotLocks {
public:
    // Takes the polling lock first and the read-image lock second. Code that needs both must keep
    // that order, or two threads could each hold one and wait for the other.
    ShotLocks(CKVCamera& camera, bool seamlessRelease, bool readImage)
        : m_camera(camera), m_seamlessRelease(seamlessRelease), m_readImage(readImage)
    {
        if (m_seamlessRelease)
            m_camera.EnterCriticalSectionForPollingReleaseSeamless();
        else
            m_camera.EnterCriticalSectionForPolling();
        if (m_readImage)
            m_camera.EnterCriticalSectionForPollingReadImage();
    }
    // Runs on each return from BulbShoot, so its early exits need no unlocking of their own. The
    // locks go back in reverse order, and the read-image step does nothing if LetImageThreadIn
    // already left that lock.
    ~ShotLocks()
    {
        LeaveReadImage();
        if (m_seamlessRelease)
            m_camera.LeaveCriticalSectionForPollingReleaseSeamless();
        else
            m_camera.LeaveCriticalSectionForPolling();
    }
    // A copy would leave the same locks a second time in its own destructor, so copying is barred.
    ShotLocks(const ShotLocks&) = delete;
    ShotLocks& operator=(const ShotLocks&) = delete;

    // The image thread may read the shot: the bridge stopped its reads for it and no shutter event let it in.
    void LetImageThreadIn()
    {
        IRavel* ravel = m_camera.m_pRavel;
        if (m_readImage && ravel && ravel->GetAbortReadImage()) {
            debugmsg("Restart ReadImage Thread.");
            LeaveReadImage();
        }
    }

private:
    void LeaveReadImage()
    {
        if (!m_readImage)
            return;
        // Cleared before the leave, so that the destructor finds nothing left to do after
        // LetImageThreadIn.
        m_readImage = false;
        m_camera.LeaveCriticalSectionForPollingReadImage();
    }

    CKVCamera& m_camera;
    // Const, so the destructor leaves the same variant of the polling lock that the constructor
    // entered.
    const bool m_seamlessRelease;
    bool m_readImage;
};

}  // namespace

// False means either that no panel role exists or that the role refused to start. BulbShoot treats
// both alike and puts the earlier shoot mode back.
bool KVTCtrlCamera::StartShootingPanelSequence()
{
    CameraShootingPanelRole* role = ShootingRole();
    return role && role->StartSequence();
}

void KVTCtrlCamera::StopShootingPanelSequence()
{
    if (CameraShootingPanelRole* role = ShootingRole())
        role->RequestStopSequence();
}

// The shoot mode carries the outcome. It is SEQUENCE once the panel's sequence has started, BULB
// or BULB_EX while an exposure stays open for StopShoot, and NONE once a single shot or a failure
// has been wound up. Live view, zoom, AF settings and priority are changed before the release and
// put back by whichever part ends the shot.
long KVTCtrlCamera::BulbShoot()
{
    if (!m_pCamera)
        return -1;
    CKVCamera& camera = *m_pCamera;
    const bool panelActive = IsShootingPanelActive();
    const bool seamless = IsSeamless();
    const bool releaseEx = camera.IsReleaseExSupport() && camera.IsDriveModeAvailable();
    const bool wifi = camera.IsWifiConnected();
    // With the shooting panel active only the plain polling lock is taken, even on a camera with
    // the extended release.
    const bool extendedLocks = releaseEx && !panelActive;
    ShotLocks locks(camera, extendedLocks, extendedLocks && wifi);

    const CameraShootMode modeBefore = GetShootMode();
    SetShootMode(panelActive ? SHOOT_MODE_SEQUENCE : SHOOT_MODE_SINGLE);
    if (panelActive) {
        // In bulb the panel starts no sequence. The call goes to StopShoot(false), which with the
        // panel active sends no release and only resets the mode and enables the controls.
        if (!camera.IsBulbShoot()) {
            camera.SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
            if (StartShootingPanelSequence())
                return 0;
            // The panel's last sequence is still active: it keeps its shoot mode, and the controls their state.
            debugmsg("BulbShoot: the sequence did not start");
            SetShootMode(modeBefore);
            camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
            return -1;
        }
        StopShoot(false);
        return 0;
    }
    // Done before the controls, live view or priority are touched, so a failure here has only the
    // shoot mode to undo.
    if (releaseEx && !camera.UpdateCacheForShoot()) {
        debugmsg("Error UpdateCacheForShoot.");
        locks.LetImageThreadIn();
        SetShootMode(SHOOT_MODE_NONE);
        return -1;
    }
    // This camera skips the live view, zoom and priority handling below. The result of Shoot is
    // returned as it is, and the status it fills in is not used.
    if (camera.IsQM1()) {
        int status = 0;
        const long result = camera.Shoot(&status, true, true, 0);
        SetShootMode(SHOOT_MODE_NONE);
        return result;
    }

    camera.SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    const bool liveView = IsLiveViewOn();
    // Kept in a member because a bulb exposure outlives this call. The closing part below and
    // StopShoot clear it when live view is asked back or is stopped after an AF error.
    m_bLiveViewAtShot = liveView ? 1 : 0;
    // A failed stop does not end the shot. It is only noted, and restoreAfterFailure reads the
    // note if a later step fails as well.
    bool failedStep = liveView && camera.StopLiveView(0, 0) != 0;
    // StopShoot needs this value too, since the zoom stays at 1 for as long as the exposure is
    // open.
    m_lSavedThroughZoom = camera.m_throughImageZoom;
    const bool zoomed = m_lSavedThroughZoom != 1;
    // The call stands left of the || so that it runs even when failedStep is already true; the
    // other way round, a failed live view stop would skip the zoom change.
    if (zoomed)
        failedStep = camera.SetThroughImageZoomNotify(1, false, false, 10000, 0) != 0 || failedStep;
    bool afError = liveView && zoomed && !seamless && camera.ApplyAFSettings(10000) != 0;

    // After a failure once the priority was switched for the exposure: the priority goes back.
    auto returnPriority = [&] {
        // Set to 1 only after a successful switch, so a priority that was never borrowed is not
        // given back.
        if (!camera.m_bBulbPriority)
            return;
        // The two release forms borrow opposite priorities. The extended one switched to the
        // camera's, so PC priority returns together with the temporary focus mode; the plain one
        // switched to PC, so the camera's returns.
        if (releaseEx) {
            camera.SetAppCameraPriorityMode(kPriorityPC, 0, 0, 0);
            camera.SetTempFocusModeForShoot();
        } else {
            camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
        }
    };
    // After a failure: live view, its zoom and the AF settings as they were, then the camera available again.
    auto restoreAfterFailure = [&] {
        if (liveView) {
            // The order is AF settings, then zoom, then live view. An AF error, including one from
            // before the shot, stops the chain, and live view is shut down through the hub instead
            // of being started again.
            if (zoomed && !seamless)
                afError = camera.ApplyAFModeSettings(10000) != 0 || afError;
            if (afError) {
                if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
                    hub->StopLiveView(true, true, true, 0, 0);
                if (camera.IsTempPCPriorityModeSupport())
                    camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
            } else {
                if (zoomed && !seamless)
                    failedStep = camera.SetThroughImageZoomNotify(m_lSavedThroughZoom, false, false, 10000, 0) != 0 ||
                                 failedStep;
                // Live view that will not start is shut down through the hub as well, and
                // failedStep then brings on the reset below unless the camera is seamless.
                if (camera.StartLiveView(0, false, 0) != 0) {
                    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
                        hub->StopLiveView(true, true, true, 0, 0);
                    failedStep = true;
                }
            }
        }
        if ((failedStep || afError) && !seamless)
            ResetLiveViewAfterFailure(false);
        // NONE also keeps the closing part at the end of BulbShoot, which tests for SINGLE, from
        // restoring everything a second time.
        SetShootMode(SHOOT_MODE_NONE);
        camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
        return -1L;
    };
    // The two stages of an opening with one release form; a failed second stage is backed out of. Once open, the
    // exposure stays open until StopShoot; the mode tells which release opened it, and so which status bit shows
    // it open.
    using Release = long (CKVCamera::*)(long, long*, bool, bool, long);
    auto openInStages = [&](Release release, long first, long second, long backOut, CameraShootMode mode) {
        if ((camera.*release)(first, nullptr, false, false, 1000) != 0) {
            debugmsg("BulbShoot: RELEASE_BULBS1_ON error");
            returnPriority();
            return restoreAfterFailure();
        }
        // Recorded once the first stage has gone through. StopShoot runs as a separate call and
        // decides by this flag whether live view has to come back.
        m_bLiveViewAtBulbOpen = liveView ? 1 : 0;
        if ((camera.*release)(second, nullptr, false, false, 1000) != 0) {
            debugmsg("BulbShoot: RELEASE_S2ON error");
            (camera.*release)(backOut, nullptr, false, false, 1000);
            // The priority goes back before live view is restored, in the same order as after a
            // failed first stage.
            returnPriority();
            return restoreAfterFailure();
        }
        // Leaving SINGLE also makes the closing part below skip its work, so live view stays
        // stopped and the controls stay disabled until StopShoot.
        SetShootMode(mode);
        return 0L;
    };

    long result = 0;
    // Four cases follow: bulb with the plain release, one frame with the plain release, one frame
    // with the extended release, and last the extended release in bulb or continuous drive, which
    // is held open until StopShoot.
    const bool bulb = camera.IsBulbShoot();
    if (bulb && !releaseEx) {
        // StopShoot gives the priority back whenever this is 1, so a value left by an earlier
        // exposure would make it undo a switch that this one never made.
        camera.m_bBulbPriority = 0;
        bool priorityFailed = false;
        if (PriorityMode() != kPriorityPC && !seamless) {
            camera.SetForceMode();
            if (camera.SetAppCameraPriorityMode(kPriorityPC, 500, 0, 0) != 0) {
                debugmsg("BulbShoot: SetAppCameraPriorityMode error");
                priorityFailed = true;
            } else {
                camera.m_bBulbPriority = 1;
            }
        }
        // After a refused switch no release is sent. returnPriority is not needed either, because
        // m_bBulbPriority is still 0.
        result = priorityFailed ? restoreAfterFailure()
                                : openInStages(&CKVCamera::Shoot, RELEASE_BULB_HALF_PRESS, RELEASE_BULB_OPEN,
                                               RELEASE_HALF_PRESS_OFF, SHOOT_MODE_BULB);
    } else if (!bulb && !releaseEx) {
        camera.IsShootCancelSupport(true);
        result = camera.Shoot(RELEASE_SINGLE_SHOT, nullptr, true, false, 0);
    } else if (!bulb && !camera.IsContinuousDriveMode(true)) {
        camera.IsShootCancelSupport(true);
        bool switchedToCamera = false;
        if (PriorityMode() != kPriorityCamera) {
            // Unlike in the two staged openings, a refused switch is only logged and the shot is
            // still tried. switchedToCamera stays false, so no priority is handed back afterwards.
            if (camera.SetAppCameraPriorityMode(kPriorityCamera, 500, 0, 0) != 0) {
                debugmsg("BulbShoot: SetAppCameraPriorityMode error");
            } else {
                camera.ResetTempFocusModeForShoot();
                switchedToCamera = true;
            }
        }
        bool driveChanged = false;
        long driveMode = kAnyDriveMode;
        // A drive mode that could not be made right for one frame takes no picture.
        result = camera.SetTempDriveModeForShoot(&driveChanged, &driveMode, true) == 0
                     ? camera.ShootEx(RELEASE_EX_SINGLE_SHOT, nullptr, true, false, 0)
                     : -1;
        // The temporary changes are undone in reverse order, drive mode first and priority second,
        // and this happens after a failed shot too.
        if (driveChanged)
            camera.ResetTempDriveModeForShoot(driveMode);
        if (switchedToCamera) {
            if (seamless) {
                camera.SetAppCameraPriorityMode(kPriorityPC, 0, 0, 0);
                camera.SetTempFocusModeForShoot();
            } else {
                camera.SetAppCameraPriorityMode(kPriorityPC, 500, 0, 0);
            }
        }
    } else {
        // Mirror image of the plain opening: this one borrows the camera's priority, and it does
        // so on a seamless camera as well.
        camera.m_bBulbPriority = 0;
        bool priorityFailed = false;
        if (PriorityMode() != kPriorityCamera) {
            camera.SetForceMode();
            if (camera.SetAppCameraPriorityMode(kPriorityCamera, 500, 0, 0) != 0) {
                debugmsg("BulbShoot: SetAppCameraPriorityMode error");
                priorityFailed = true;
            } else {
                camera.ResetTempFocusModeForShoot();
                camera.m_bBulbPriority = 1;
            }
        }
        result = priorityFailed ? restoreAfterFailure()
                                : openInStages(&CKVCamera::ShootEx, RELEASE_EX_HALF_PRESS, RELEASE_EX_FULL_PRESS,
                                               RELEASE_EX_HALF_PRESS_OFF, SHOOT_MODE_BULB_EX);
    }

    // Done before live view is brought back, since the read-image lock would otherwise be held
    // through the whole restore until locks is destroyed.
    if (wifi && releaseEx)
        locks.LetImageThreadIn();
    // SINGLE means that one frame was tried, whether or not it succeeded. An open exposure has
    // moved on to BULB or BULB_EX, and restoreAfterFailure has already set NONE.
    if (GetShootMode() == SHOOT_MODE_SINGLE) {
        bool restoreFailed = false;
        // Overwrites the AF result from before the shot under the same condition, so only the way
        // back decides what happens to live view here.
        if (liveView && zoomed && !seamless)
            afError = camera.ApplyAFModeSettings(10000) != 0;
        if (afError) {
            m_bLiveViewAtShot = 0;
            if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
                hub->StopLiveView(true, true, true, 0, 0);
            if (camera.IsTempPCPriorityModeSupport())
                camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
        } else {
            // The zoom was set to 1 whether or not live view was running, so this step does not
            // ask for live view.
            if (zoomed && !seamless)
                restoreFailed = camera.SetThroughImageZoomNotify(m_lSavedThroughZoom, false, false, 10000, 0) != 0;
            if (liveView) {
                if (IRavel* ravel = camera.m_pRavel)
                    ravel->SetAppLiveViewMode(1, 1);
                m_bLiveViewAtShot = 0;
            }
        }
        if ((afError || restoreFailed) && !seamless)
            ResetLiveViewAfterFailure(false);
        SetShootMode(SHOOT_MODE_NONE);
        camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    }
    // The answer of the release itself; trouble while restoring live view or zoom does not change
    // it.
    return result;
}

// Closes the exposure that BulbShoot left open and then undoes its priority, zoom and live view
// changes. The cancel argument matters only while the shooting panel is active. In any mode but
// BULB and BULB_EX it returns 0 and sends nothing.
long KVTCtrlCamera::StopShoot(bool cancel)
{
    if (!m_pCamera)
        return 0;
    CKVCamera& camera = *m_pCamera;
    long result = 0;
    if (IsShootingPanelActive()) {
        if (cancel) {
            if (camera.IsShootCancelSupport(true))
                camera.ShootCancel();
            // Only asked: the sequence's worker ends it, and this may run on a thread the worker needs.
            StopShootingPanelSequence();
            return 0;
        }
        SetShootMode(SHOOT_MODE_NONE);
        camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
        return 0;
    }
    const CameraShootMode mode = GetShootMode();
    if (mode != SHOOT_MODE_BULB && mode != SHOOT_MODE_BULB_EX)
        return 0;
    // Set before the close is sent, so that a second call arriving meanwhile returns at the check
    // above and does not close again.
    SetShootMode(SHOOT_MODE_SINGLE);
    camera.IsShootCancelSupport(true);
    const bool seamless = IsSeamless();
    if (camera.IsReleaseExSupport()) {
        // The lock covers the close alone; the priority, zoom and live view steps run after it has
        // been left.
        camera.EnterCriticalSectionForPollingReleaseSeamless();
        result = camera.ShootEx(RELEASE_EX_CLOSE, nullptr, true, true, 0);
        camera.LeaveCriticalSectionForPollingReleaseSeamless();
        if (camera.m_bBulbPriority) {
            camera.SetAppCameraPriorityMode(kPriorityPC, 0, 1, 0);
            camera.SetTempFocusModeForShoot();
        }
    } else {
        result = camera.Shoot(RELEASE_BULB_CLOSE, nullptr, true, true, 0);
        if (camera.m_bBulbPriority)
            camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 1, 0);
    }
    bool restoreFailed = false;
    // A saved zoom of 1 means that BulbShoot changed nothing, so the whole zoom and AF part is
    // skipped.
    if (m_lSavedThroughZoom != 1) {
        bool afError = false;
        if (m_bLiveViewAtBulbOpen && !seamless) {
            DevicePropValue status;
            camera.GetDeviceProp("ReleaseStatus", &status, true);
            afError = camera.ApplyAFModeSettings(10000) != 0;
        }
        if (!seamless) {
            restoreFailed = camera.SetThroughImageZoomNotify(m_lSavedThroughZoom, false, false, 10000, 0) != 0;
            // The bridge is told the zoom only after the camera has accepted it, which keeps the
            // two from disagreeing after a refused write.
            if (!restoreFailed && camera.m_pRavel)
                camera.m_pRavel->SetThroughImageZoom(static_cast<long>(m_lSavedThroughZoom));
        }
        if (m_bLiveViewAtBulbOpen && afError) {
            // Counts as a failed restore so that the live view restart below is passed over.
            restoreFailed = true;
            m_bLiveViewAtShot = 0;
            if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
                hub->StopLiveView(true, true, true, 0, 0);
            if (camera.IsTempPCPriorityModeSupport())
                camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
            // The saved zoom was written a few lines above; with live view now shut down it goes
            // back to 1.
            if (!seamless)
                camera.SetThroughImageZoomNotify(1, false, false, 10000, 0);
        }
    }
    if (m_bLiveViewAtBulbOpen && !restoreFailed) {
        if (camera.IsCameraConnect() && camera.m_pRavel)
            camera.m_pRavel->SetAppLiveViewMode(1, 1);
        m_bLiveViewAtShot = 0;
    }
    // BulbShoot disabled the controls when it opened the exposure. No step after the mode check
    // returns early, so they are enabled even if the close or a restore failed.
    camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    return result;
}

// Sends the cancel and nothing more; shoot mode, priority and live view are left as they are.
void KVTCtrlCamera::CancelShoot()
{
    if (!m_pCamera)
        return;
    if (m_pCamera->IsReleaseExSupport())
        m_pCamera->ShootExCancel();
    else
        m_pCamera->ShootCancel();
}

// With set, switches single-point AF to the large grid and marks that in m_bTempFocusPoint;
// without it, writes the small grid if the mark was there. While zooming the camera's cached AF
// values are used, otherwise they are read fresh.
void KVTCtrlCamera::SetTemporaryFocusPoint25X(bool set, bool zooming)
{
    if (!m_pCamera)
        return;
    CKVCamera& camera = *m_pCamera;
    const bool wasSet = camera.m_bTempFocusPoint != 0;
    // Cleared on each path and set again only after the large grid has been written, so wasSet has
    // to be read first.
    camera.m_bTempFocusPoint = 0;
    if (!camera.IsCameraConnect() || camera.IsCommonModel())
        return;
    const long large = camera.GetNumberFocusPointLarge();
    if (set) {
        long afMode = static_cast<long>(camera.m_afMode);
        long points = static_cast<long>(camera.m_afNumberFocusPoint);
        if (!zooming) {
            DevicePropValueMap props;
            props["AFMode"].SetEmptyAlloc();
            props["NumberFocusPoint"].SetEmptyAlloc();
            camera.GetDeviceProps(props, true);
            if (!IsAllPropValueValid(props) || props["AFMode"].Kind() != kPropKindLong ||
                props["NumberFocusPoint"].Kind() != kPropKindLong)
                return;
            afMode = props["AFMode"].GetLong();
            points = props["NumberFocusPoint"].GetLong();
        }
        // If the large grid was already chosen, the mark stays 0, and a later call to clear it
        // returns early and leaves that choice alone.
        if (afMode != kAFModeSingle || points == large)
            return;
    } else if (!wasSet) {
        return;
    }
    const long savedZoom = static_cast<long>(camera.m_throughImageZoom);
    const bool liveView = IsLiveViewOn();
    if (liveView)
        camera.StopLiveView(0, 0);
    bool afError = false;
    bool copyError = false;
    if (savedZoom != 1) {
        afError = camera.ApplyAFSettings(10000) != 0;
        camera.RestoreAFSettingsAll(false);
    }
    if (set) {
        if (WriteLong("NumberFocusPoint", large, false, 1000, true) == 0) {
            debugmsg("SetTemporaryFocusPoint25X: SetFocusPoint25X");
            camera.BackupAFSettingsAll();
            camera.m_bTempFocusPoint = 1;
        } else {
            debugmsg("SetTemporaryFocusPoint25X: SetFocusPoint25X error");
        }
    } else if (WriteLong("NumberFocusPoint", camera.GetNumberFocusPointSmall(), false, 1000, true) == 0) {
        debugmsg("SetTemporaryFocusPoint25X: SetFocusPoint13X");
        // The backup is taken while the small grid is in force. When zooming, the large grid is
        // written again afterwards, so the backup does not hold the temporary value.
        camera.BackupAFSettingsAll();
        if (zooming && WriteLong("NumberFocusPoint", large, false, 1000, true) != 0)
            debugmsg("SetTemporaryFocusPoint25X: Zooming SetFocusPoint25X error");
    } else {
        debugmsg("SetTemporaryFocusPoint25X: SetFocusPoint13X error");
    }
    if (savedZoom != 1) {
        afError = camera.ApplyAFModeSettings(10000) != 0;
        if (!afError)
            copyError = camera.CopyAFSettingsToAllModes() != 0;
    }
    // After an AF failure the reset takes over, and neither the zoom nor live view is restored
    // below.
    if (afError || copyError) {
        ResetLiveViewAfterFailure(true);
        return;
    }
    if (camera.m_afMode != kAFModeSingle) {
        if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
            hub->ApplyZoom(hub->GetZoom(), false, true, 0);
    } else if (savedZoom != 1) {
        camera.SetThroughImageZoomNotify(savedZoom, false, false, 10000, 0);
    }
    if (liveView)
        camera.StartLiveView(10000, false, 0);
}

// Releases only the locks that the status bits show as held, and tries AE even if AF failed. With
// neither held it returns true; if the status cannot be read it returns false.
bool KVTCtrlCamera::UnlockAFAELock()
{
    if (!m_pCamera)
        return false;
    CKVCamera& camera = *m_pCamera;
    if (camera.IsQM1())
        return true;
    long status = 0;
    if (!ReadLong("ReleaseStatus", &status))
        return false;
    bool afFailed = false;
    bool aeRemains = false;
    bool released = false;
    if (status & RELEASE_STATUS_AF_LOCK) {
        const long result = camera.Shoot(RELEASE_AF_OFF, nullptr, true, true, 1000);
        debugmsg("UnlockAFAELock: RSDK_RELEASE_N_AFOFF lRet = [%d]", static_cast<int>(result));
        afFailed = result != 0;
        released = released || result == 0;
    }
    if (status & RELEASE_STATUS_AE_LOCK) {
        const long result = camera.Shoot(RELEASE_AE_OFF, nullptr, true, true, 1000);
        debugmsg("UnlockAFAELock: RSDK_RELEASE_N_AEOFF lRet = [%d]", static_cast<int>(result));
        aeRemains = result != 0;
        released = released || result == 0;
    }
    // One released lock is enough for a fresh read. If AF goes but AE stays, the status is read
    // again, yet success is false and the focus grid is not touched.
    if (released) {
        DevicePropValue value;
        camera.GetDeviceProp("ReleaseStatus", &value, true);
    }
    const bool success = !afFailed && !aeRemains;
    if (success && !IsSeamless())
        SetTemporaryFocusPoint25X(false, false);
    debugmsg("UnlockAFAELock: bResult = [%d]", success ? 1 : 0);
    return success;
}
