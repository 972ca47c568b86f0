/*
 * Keeps the shooting properties read from the camera and writes drive mode and crop mode back. A
 * settings-changed notification refills the descriptor cache, then the value cache, and after that
 * acts on the values just read. Drive mode has two sources: the session's own record while
 * DriveModeThroughRecord() holds, the panel's caches otherwise. A setter whose write returns -1
 * runs the same notification again, so the caches return to what the session reports.
 */
#include "panels/settings/KVTCtrlShootingSettings.h"

#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/DebugLog.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace {

const std::vector<std::string> kWatchedNames = {"DriveMode", "SportsFinderMode", "MeteringMode",
                                                "ISMode",    "CropMode",         "DigitalTeleconverter"};

}  // namespace

KVTCtrlShootingSettings::KVTCtrlShootingSettings() : KVTSettingsPanel(PANEL_ID_SHOOTING_SETTINGS) {}

void KVTCtrlShootingSettings::OnNotify(std::uint64_t code, std::uint64_t)
{
    if (code == NOTIFY_CAMERA_SETTINGS_CHANGED && m_pCamera) {
        {
            SectionGuard hold(m_csDescCache);
            if (!m_pCamera->IsExtendedPropertyModel())
                ClearDevicePropDescMap(m_DescCache);
            m_pCamera->GetDevicePropDescs(m_DescCache, true, false, false);
            m_pCamera->GetShootingPropDescs(m_DescCache);
        }
        RefillValuesFromDefaultSet();
        const long cropMode = CachedValue("CropMode");
        // -1 is a value that was not read and counts as 0: going from crop mode 0 to unread is no
        // change, going from 1 to unread is one.
        const std::int64_t seen = cropMode == -1 ? 0 : cropMode;
        // In movie mode or forced equal zoom the seen value stays old, so the change is still
        // picked up by the first notification after that.
        if (!m_pCamera->IsMovieMode() && !m_pCamera->IsForceEqualZoom() && seen != m_lCropModeSeen) {
            m_lCropModeSeen = seen;
            if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
                hub->SetZoom(kZoomUnzoomed, true, true, false, 0);
        }
        // Under camera priority the record follows the camera, so it holds a current drive mode
        // once PC priority makes the getters read it.
        if (m_pCamera->GetAppCameraPriorityMode(false, true) == kPriorityCamera && m_pCamera->IsReleaseExSupport() &&
            m_pCamera->IsSetDriveModeSupport()) {
            const long driveMode = CachedValue("DriveMode");
            if (driveMode != -1)
                m_pCamera->SetCachedDriveMode(driveMode);
        }
    }
    ReportToCallback(code);
}

bool KVTCtrlShootingSettings::CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device)
{
    return CheckAvailableForPCPriority(priorityMode, device);
}

void KVTCtrlShootingSettings::CollectMonitorProperties(PropKeyList& watched)
{
    CollectShown(watched, kWatchedNames, true);
}

// Asked anew on each call, since the priority can change between two of them. True also proves
// m_pCamera non-null, which the callers rely on.
bool KVTCtrlShootingSettings::DriveModeThroughRecord()
{
    return m_pCamera && m_pCamera->IsReleaseExSupport() &&
           m_pCamera->GetAppCameraPriorityMode(false, true) == kPriorityPC;
}

long KVTCtrlShootingSettings::GetDriveMode()
{
    if (!DriveModeThroughRecord())
        return CachedValue("DriveMode");
    long mode = -1;
    m_pCamera->GetCachedDriveMode(&mode);
    return mode;
}

std::string KVTCtrlShootingSettings::GetDriveModeName()
{
    if (!DriveModeThroughRecord())
        return CachedKey("DriveMode");
    std::string key;
    m_pCamera->GetCachedDriveModeKey(key);
    return key;
}

std::vector<long> KVTCtrlShootingSettings::GetDriveModeValues()
{
    if (!DriveModeThroughRecord())
        return DescValues("DriveMode");
    std::vector<long> values;
    m_pCamera->GetDriveModeValues(values);
    return values;
}

std::vector<std::string> KVTCtrlShootingSettings::GetDriveModeNames()
{
    if (!DriveModeThroughRecord())
        return DescKeys("DriveMode");
    std::vector<std::string> keys;
    m_pCamera->GetDriveModeKeys(keys);
    return keys;
}

void KVTCtrlShootingSettings::SetDriveMode(long value)
{
    if (!DriveModeThroughRecord()) {
        SetStandard("DriveMode", value);
        return;
    }
    if (SetDriveModeInCameraPriority(value) == -1)
        SelfRefresh();
}

// Leaves PC priority for the length of the write and then returns to it. The result is the write's
// own, or -1 if the write was not reached; a failed return to PC priority does not change it.
long KVTCtrlShootingSettings::SetDriveModeInCameraPriority(long value)
{
    debugmsg("%s EnterCriticalSectionForBackup", "SetDriveMode");
    // An early return between here and the leave would keep the section held and the controls
    // disabled.
    m_pCamera->EnterCriticalSectionForBackup(kBackupLockEverything);
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    LiveViewBackupState state;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    bool restore = hub && hub->IsLiveViewRunning();
    if (restore)
        hub->BackupLiveViewState(&state, 0);

    long result = -1;
    // The temporary focus mode has to be reset while PC priority still holds. If that fails, the
    // priority is left alone and nothing is written.
    const bool focusBack = m_pCamera->GetAppCameraPriorityMode(false, true) != kPriorityPC ||
                           m_pCamera->ResetTempFocusModeForShoot() == 0;
    if (focusBack && m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0) == 0) {
        result = WriteLong("DriveMode", value, false);
        if (result == 0)
            m_pCamera->SetCachedDriveMode(value);
        long back = m_pCamera->SetAppCameraPriorityMode(kPriorityPC, 0, 0, 0);
        // The session is asked for the priority instead of relying on the call's result. If the
        // focus mode cannot be set again, the camera goes back to camera priority and live view
        // counts as stopped.
        if (m_pCamera->GetAppCameraPriorityMode(false, true) == kPriorityPC &&
            m_pCamera->SetTempFocusModeForShoot() != 0) {
            back = -1;
            m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
        }
        if (back != 0 && restore) {
            // Live view did not come back with PC priority: the hub hears it stopped instead.
            hub->OnNotify(LV_NOTIFY_LIVEVIEW_STOPPED, 0);
            restore = false;
        }
    }
    if (restore)
        hub->RestoreLiveViewState(&state, 0);
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    m_pCamera->LeaveCriticalSectionForBackup(kBackupLockEverything);
    debugmsg("%s LeaveCriticalSectionForBackup", "SetDriveMode");
    return result;
}

void KVTCtrlShootingSettings::SetCropMode(long value)
{
    // Zoom is dropped before the write, so the crop does not change under a magnified view.
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current(); hub && hub->GetZoom() != kZoomUnzoomed)
        hub->SetZoom(kZoomUnzoomed, true, true, true, 0);
    SetStandard("CropMode", value);
}

long KVTCtrlShootingSettings::RefreshPropDesc(const char* name)
{
    if (!m_pCamera)
        return -1;
    // The lock is held across the camera call because that call is handed the cache itself.
    SectionGuard hold(m_csDescCache);
    return m_pCamera->GetDevicePropDescWithLiveViewStop(name, m_DescCache);
}
