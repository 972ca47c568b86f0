// The camera-operation controller's core: the process-wide record, the dispatcher with its reports, the watched
// properties, the focus presets' registration and the shoot-state queries.
#include "panels/controller/KVTCtrlCamera.h"

#include <cstring>
#include <mutex>

#include "panels/controller/CameraShootingPanelRole.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

namespace {

// Atomic so that Current() can read it without the mutex. The constructor fills it and the
// destructor clears it.
std::atomic<KVTCtrlCamera*> g_instance{nullptr};
// Held by GetInstance across the test and the construction, so two first callers cannot both build
// a controller.
std::mutex g_instanceMaking;

// The properties the controller follows while it is shown, in this order.
constexpr const char* kWatchedNames[] = {
    "CommandDialStatus",
    "ShutterSpeed",
    "BulbShoot",
    "Aperture",
    "Sensitivity",
    "WBMode",
    "WBTune",
    "WBColorTemp",
    "ExposureBias",
    "Mode",
    "AEMode",
    "MeteringMode",
    "FocusMode",
    "DynamicRange",
    "ReleaseStatus",
    "FocusPos",
    "InterlockAEAFArea",
    "Copyright",
    "UserComment",
    "FocusSizeSingle",
    "FocusSizeZone",
    "CustomWBSize",
    "CustomWBMode1",
    "CustomWBMode2",
    "CustomWBMode3",
    "CustomWBMode4",
    "CustomWBMode5",
    "CapRelease",
    "FocusLimiterMode",
    "FocusLimiter",
    "FocusLimiterPos",
    "FocusScaleUnit",
    "DriveMode",
    "LensZoomPosCapability",
    "LensZoomPos",
    "LensZoomSpeed",
    "CapLensZoomOperation",
};
// Adding or removing a name above fails to compile until this count is changed with it.
static_assert(std::size(kWatchedNames) == 37);

constexpr const char* kLensInfoSetting = "m_LensInfo";
constexpr const char* kFocusPosSetting = "m_lFocusPos";

}  // namespace

// The new object is not stored here because the constructor publishes itself in g_instance, where
// the next call finds it. The constructor runs with g_instanceMaking held, so nothing it calls may
// come back to GetInstance on the same thread: std::mutex is not recursive.
KVTCtrlCamera* KVTCtrlCamera::GetInstance()
{
    std::lock_guard<std::mutex> hold(g_instanceMaking);
    if (KVTCtrlCamera* current = g_instance.load())
        return current;
    return new KVTCtrlCamera();
}

// Does not create a controller: gives null before the first one is built and after it is
// destroyed, so callers test the result.
KVTCtrlCamera* KVTCtrlCamera::Current() { return g_instance.load(); }

KVTCtrlCamera::KVTCtrlCamera() : KVTController(PANEL_ID_CAMERA)
{
    KVTCtrlCamera* none = nullptr;
    // The exchange succeeds just when no controller is recorded. A second one built directly
    // neither replaces the first nor gets announced to the live view.
    if (g_instance.compare_exchange_strong(none, this))
        KVTCtrlLiveview::AnnounceCameraController(this);
}

KVTCtrlCamera::~KVTCtrlCamera()
{
    // The zoom drive is told to stop and joined before anything else, while the controller is
    // still announced and its members are still alive.
    RequestLensZoomStop();
    m_lensZoomDrive.Join();
    KVTCtrlLiveview::WithdrawCameraController(this);
    KVTCtrlCamera* self = this;
    // Clears the record if it still names this object, so destroying an unrecorded second
    // controller leaves the first in place. The local copy is needed because a failed exchange
    // writes the current value into its first argument.
    g_instance.compare_exchange_strong(self, nullptr);
}

// ---- Panel operations ----

void KVTCtrlCamera::OnNotify(std::uint64_t code, std::uint64_t)
{
    // Where a code both updates state and is reported, the update comes first, so a listener that
    // queries the controller from the report finds the refilled caches. Codes that need more than
    // a report go to a handler, and codes not listed are dropped.
    switch (code) {
    case NOTIFY_DISCONNECTED: HandleDisconnected(); break;
    case NOTIFY_CONNECTED:
        RefillControllerCaches();
        Report(code);
        break;
    case NOTIFY_CAMERA_SETTINGS_CHANGED:
        HandleSettingsChanged();
        Report(code);
        break;
    case NOTIFY_RELEASE_STARTED:
    case NOTIFY_RELEASE_ISSUED:
    case NOTIFY_UNSENT_109:
    case NOTIFY_BUFFER_CAPACITY:
    case NOTIFY_UNSENT_118:
    case CAMERA_EVENT_SHOOTING_STATE:
    case PANEL_REQUEST_PASS_ON: Report(code); break;
    case NOTIFY_FOCUS_DRIVE_BEGIN: HandleFocusDriveBegin(); break;
    case NOTIFY_FOCUS_DRIVE_END: HandleFocusDriveEnd(); break;
    case NOTIFY_LENS_ZOOM_BEGIN:
        // The start of a zoom is passed on just when the model reports a zoom position and drive
        // reports are currently allowed.
        if (m_pCamera && m_pCamera->IsLensZoomPosSupport() && DriveReportsAllowed())
            Report(code);
        break;
    case NOTIFY_LENS_ZOOM_END: HandleLensZoomEnd(); break;
    case PANEL_REQUEST_REFRESH: Refresh(); break;
    default: break;
    }
}

void KVTCtrlCamera::Enable()
{
    KVTController::Enable();
    Report(PANEL_ENABLE);
}

void KVTCtrlCamera::Disable()
{
    KVTController::Disable();
    Report(PANEL_DISABLE);
}

void KVTCtrlCamera::Refresh() { Report(PANEL_REQUEST_REFRESH); }

void KVTCtrlCamera::CollectMonitorProperties(PropKeyList& watched)
{
    // A hidden controller adds nothing and leaves the entries already in the caller's list alone.
    if (!m_bShowCtrl)
        return;
    for (const char* name : kWatchedNames)
        AddMonitorProperty(watched, name, false);
}

void KVTCtrlCamera::RegisterSettings()
{
    KVTBase::RegisterSettings();
    // Both arrays are registered whole as raw bytes, so the lens structure's layout and the number
    // of presets decide the size of each setting.
    AddSetting(kSettingBytes, kLensInfoSetting, m_LensInfo, sizeof m_LensInfo, 1);
    AddSetting(kSettingBytes, kFocusPosSetting, m_lFocusPos, sizeof m_lFocusPos, 1);
}

// ---- Dispatcher steps ----

void KVTCtrlCamera::RefillControllerCaches()
{
    // Also called on connection, so a missing session is tolerated. The description lock is
    // released at the end of its block before the value lock is taken; the two are not nested here
    // or in CheckDialAndAutoISO, which leaves no lock order to get wrong.
    if (!m_pCamera)
        return;
    {
        SectionGuard hold(m_csDescCache);
        ClearDevicePropDescMap(m_DescCache);
        m_pCamera->GetDevicePropDescs(m_DescCache, true, false, false);
    }
    SectionGuard hold(m_csValueCache);
    m_pCamera->GetDeviceProps(m_ValueCache, true);
}

void KVTCtrlCamera::HandleDisconnected()
{
    // A running sequence or long exposure is stopped before the state is reset. The limiter report
    // then goes out ahead of the disconnect code, so listeners that react to either one already
    // see the cleared values. A zoom position of -1 means none is known.
    const CameraShootMode mode = GetShootMode();
    if (IsSequenceShooting() || mode == SHOOT_MODE_BULB || mode == SHOOT_MODE_BULB_EX)
        StopShoot(true);
    m_bEBOnCommandDial = 0;
    m_bAutoISOInManual = 0;
    ResetFocusLimiterState();
    m_bLimiterActive = 0;
    m_bLimiterMode2 = 0;
    m_bLimiterBusy = 0;
    SetTemporaryFocusPoint25X(false, false);
    m_bLensZoomPosSupported = 0;
    m_bLensZoomOperating = 0;
    m_lLensZoomPos = -1;
    m_nLensZoomOperation = 0;
    m_nLensZoomState = 0;
    m_lLensZoomSpeed = 0;
    Report(CAMERA_REPORT_LIMITER_STATE);
    Report(NOTIFY_DISCONNECTED);
}

void KVTCtrlCamera::HandleSettingsChanged()
{
    if (!m_pCamera)
        return;
    // The open exposure is checked first, with its own uncached status read. The caches are
    // refilled next because the limiter, dial and zoom steps below work from them.
    CheckOpenExposure();
    RefillControllerCaches();
    // The temporary focus point belongs to a held lock, so it is ended once neither lock is
    // reported. Without a live-view controller the zoom is taken as unzoomed.
    if (m_pCamera->m_bTempFocusPoint && !m_pCamera->IsAFAELock(false)) {
        const KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
        SetTemporaryFocusPoint25X(false, m_pCamera->IsThroughZoomOverLimit(hub ? hub->GetZoom() : kZoomUnzoomed));
    }
    if (m_pCamera->IsFocusLimiterPosSupport() && !m_bLimiterBusy)
        UpdateLimiterFromCache();
    if (m_pCamera->IsExtendedPropertyModel())
        CheckDialAndAutoISO();
    if (m_pCamera->IsLensZoomPosSupport())
        UpdateLensZoomPosFromCache();
}

// An exposure the camera closed itself (its status bit went) is closed here too. A status that could not be read
// (a busy camera) says nothing about the exposure: it stays open until a read shows the bit clear.
void KVTCtrlCamera::CheckOpenExposure()
{
    const CameraShootMode mode = GetShootMode();
    if (mode != SHOOT_MODE_BULB && mode != SHOOT_MODE_BULB_EX)
        return;
    // Each long-exposure mode has its own status bit, so the mode decides which bit has to be
    // clear before the exposure counts as closed.
    const long bit = mode == SHOOT_MODE_BULB ? RELEASE_STATUS_BULB_OPEN : RELEASE_STATUS_EXPOSURE_EX_OPEN;
    SectionGuard hold(m_pCamera->m_csShootModeCheck);
    const long status = GetReleaseStatus(false);
    if (status != -1 && (status & bit) == 0)
        StopShoot(false);
}

void KVTCtrlCamera::CheckDialAndAutoISO()
{
    // Notices the exposure bias moving onto the command dial, or sensitivity becoming automatic in
    // manual exposure. Just the change from off to on sets changed: with the flag at 0 a dial
    // value of 1 triggers a rebuild, the same value next time does not, and going back to 0 merely
    // clears the flag.
    bool changed = false;
    {
        SectionGuard hold(m_csValueCache);
        if (m_pCamera->IsTempPCPriorityModeSupport()) {
            const DevicePropValue* dial = FindPropValue("CommandDialStatus");
            if (dial && dial->Kind() == kPropKindCommandDialStatus) {
                const bool onDial = dial->GetCommandDialStatus()->value[kDialExposureBias] == 1;
                // The comparison needs the old flag, so it has to come before the flag is
                // overwritten.
                changed = onDial && !m_bEBOnCommandDial;
                m_bEBOnCommandDial = onDial ? 1 : 0;
            }
        }
        const DevicePropValue* aeMode = FindPropValue("AEMode");
        const DevicePropValue* sensitivity = FindPropValue("Sensitivity");
        // A negative sensitivity stands for automatic. Outside manual exposure, or when either
        // value is missing or not a long, the flag keeps its last value.
        if (aeMode && aeMode->Kind() == kPropKindLong && aeMode->GetLong() == kAEModeM && sensitivity &&
            sensitivity->Kind() == kPropKindLong) {
            const bool automatic = sensitivity->GetLong() < 0;
            if (automatic && !m_bAutoISOInManual)
                changed = true;
            m_bAutoISOInManual = automatic ? 1 : 0;
        }
    }
    if (!changed)
        return;
    // The value lock has been released by now. The bias description is updated before the refill,
    // so that the new cache is fetched after that update.
    m_pCamera->UpdateExposureBiasDesc();
    SectionGuard hold(m_csDescCache);
    ClearDevicePropDescMap(m_DescCache);
    m_pCamera->GetDevicePropDescs(m_DescCache, true, false, false);
}

void KVTCtrlCamera::UpdateLensZoomPosFromCache()
{
    // Support is asked for on each change. A failed read, a value of another kind or anything but
    // 1 counts as unsupported, which also ends the operating state.
    DevicePropValueMap capability;
    capability["LensZoomPosCapability"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(capability, true);
    const DevicePropValue& supported = capability["LensZoomPosCapability"];
    m_bLensZoomPosSupported = supported.m_lResult == 0 && supported.Kind() == kPropKindLong && supported.GetLong() == 1
                                  ? 1
                                  : 0;
    if (!m_bLensZoomPosSupported)
        m_bLensZoomOperating = 0;
    DevicePropValue position;
    // Without a usable position the stored one becomes -1, so the next real position counts as a
    // change.
    if (!CachedValue("LensZoomPos", &position) || position.Kind() != kPropKindLong) {
        m_lLensZoomPos = -1;
        return;
    }
    if (position.GetLong() == m_lLensZoomPos)
        return;
    // A position is kept only while the host operates the zoom: otherwise the next change is one again.
    m_lLensZoomPos = position.GetLong();
    // Example: while the host operates the zoom with 40 stored, a cached 42 is stored and
    // reported, and a second 42 returns above. When it does not, 42 is replaced by -1, so the
    // first position seen after operation starts is reported even if it is 42 again.
    if (m_bLensZoomOperating)
        Report(CAMERA_REPORT_LENS_ZOOM);
    else
        m_lLensZoomPos = -1;
}

// ---- The shooting panel and the shoot state ----

void KVTCtrlCamera::SetShootingPanel(KVTController* panel)
{
    // Setting the same panel again sends no second report. Null is accepted and means that there
    // is no shooting panel; the queries below then give null or false.
    if (panel == m_pShootingPanel)
        return;
    m_pShootingPanel = panel;
    OnNotify(CAMERA_EVENT_SHOOTING_STATE, 0);
}

CameraShootingPanelRole* KVTCtrlCamera::ShootingRole() const
{
    // Gives null both for no panel and for a panel that does not implement the role, so one test
    // covers the two cases.
    return dynamic_cast<CameraShootingPanelRole*>(m_pShootingPanel);
}

bool KVTCtrlCamera::IsShootingPanelActive()
{
    if (!m_pCamera || m_pCamera->IsCommonModel() || m_pCamera->IsAFAELock(false))
        return false;
    return ShootingRole() != nullptr;
}

bool KVTCtrlCamera::IsBracketingPanel() const
{
    return m_pShootingPanel && m_pShootingPanel->GetCtrlID() == PANEL_ID_SEQUENTIAL_SHOOTING;
}

CameraShootMode KVTCtrlCamera::GetShootMode()
{
    // Without a session or its m_pRavel the mode reads as none, so IsNotShooting is true with no
    // camera. SetShootMode drops the mode in the same case.
    IRavel* ravel = m_pCamera ? m_pCamera->m_pRavel : nullptr;
    return ravel ? static_cast<CameraShootMode>(ravel->GetShootMode()) : SHOOT_MODE_NONE;
}

void KVTCtrlCamera::SetShootMode(CameraShootMode mode)
{
    // The two enums are converted by number, so their values have to stay in step.
    if (IRavel* ravel = m_pCamera ? m_pCamera->m_pRavel : nullptr)
        ravel->SetShootMode(static_cast<ShootMode>(mode));
}

bool KVTCtrlCamera::IsNotShooting() { return GetShootMode() == SHOOT_MODE_NONE; }

bool KVTCtrlCamera::IsSingleShooting() { return GetShootMode() == SHOOT_MODE_SINGLE; }

bool KVTCtrlCamera::IsSequenceShooting()
{
    // Unlike the other mode queries, this one gives false while an AF or AE lock is reported, even
    // if the stored mode is the sequence one.
    return m_pCamera && !m_pCamera->IsAFAELock(false) && GetShootMode() == SHOOT_MODE_SEQUENCE;
}

bool KVTCtrlCamera::IsBulbShooting() { return GetShootMode() == SHOOT_MODE_BULB; }

bool KVTCtrlCamera::IsBulbShootingEx() { return GetShootMode() == SHOOT_MODE_BULB_EX; }

void KVTCtrlCamera::ResetShootMode() { SetShootMode(SHOOT_MODE_NONE); }

bool KVTCtrlCamera::IsBulbMode() { return m_pCamera && m_pCamera->IsBulbShoot(); }

bool KVTCtrlCamera::IsContinuousDrive() { return m_pCamera && m_pCamera->IsContinuousDriveMode(true); }

bool KVTCtrlCamera::IsShootCancelSupported() { return m_pCamera && m_pCamera->IsShootCancelSupport(true); }

// Gives -1 when there is no camera or the read fails. In two's complement -1 has every bit set, so
// callers must test for it before masking a bit; otherwise a failed read would look like a held
// lock.
long KVTCtrlCamera::GetReleaseStatus(bool useCachedCondition)
{
    if (!m_pCamera)
        return -1;
    DevicePropValueMap props;
    props["ReleaseStatus"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, useCachedCondition);
    const DevicePropValue& status = props["ReleaseStatus"];
    if (!IsAllPropValueValid(props) || status.Kind() != kPropKindLong)
        return -1;
    return status.GetLong();
}

long KVTCtrlCamera::ClearLensZoomOperation()
{
    m_nLensZoomOperation = 0;
    m_lLensZoomSpeed = 0;
    return 0;
}

void KVTCtrlCamera::ResetFocusLimiterState()
{
    // -1 marks the limiter mode and the AF lock bit as unknown, distinct from a bit that was read
    // and found clear, which is 0.
    m_lFocusLimiterMode = -1;
    m_lAFLockBit = -1;
    std::memset(m_FocusLimiterPos, 0, sizeof m_FocusLimiterPos);
    m_bLimiterBusy = 0;
}

// ---- Helpers shared by the operations ----

bool KVTCtrlCamera::IsSeamless() { return m_pCamera && m_pCamera->IsLiveviewSeamlessSupport(); }

bool KVTCtrlCamera::IsLiveViewOn() { return m_pCamera && m_pCamera->IsBridgeLiveViewOn(); }

long KVTCtrlCamera::PriorityMode() { return m_pCamera ? m_pCamera->GetAppCameraPriorityMode(0, 1) : -1; }

// The callers must have checked m_pCamera, which is used here without a test. The live-view
// controller is optional; the camera's own zoom goes back to factor 1 either way.
void KVTCtrlCamera::ResetLiveViewAfterFailure(bool stopHubLiveView)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current()) {
        if (stopHubLiveView)
            hub->StopLiveView(true, true, true, 0, 0);
        hub->SetZoom(kZoomUnzoomed, true, true, true, 0);
    }
    m_pCamera->SetThroughImageZoomNotify(1, false, false, 10000, 0);
}

// The write leaves its outcome in the map entry, which is why the result is read back from props.
// -1 is also returned when there is no camera.
long KVTCtrlCamera::WriteLong(const char* name, long value, bool notify, long timeoutMs, bool updateModeCache)
{
    if (!m_pCamera)
        return -1;
    DevicePropValueMap props;
    props[name].AssignLong(value);
    m_pCamera->SetDeviceProp(props, notify, timeoutMs, updateModeCache);
    return static_cast<long>(props[name].m_lResult);
}

// A fresh read asks for the single property without the cache; the other path goes through a
// one-entry map with cached values allowed. The output is written on success alone, so the
// caller's initial value survives a failure.
bool KVTCtrlCamera::ReadLong(const char* name, long* out, bool fresh)
{
    if (!m_pCamera)
        return false;
    DevicePropValue value;
    if (fresh) {
        m_pCamera->GetDeviceProp(name, &value, false);
    } else {
        DevicePropValueMap props;
        props[name].SetEmptyAlloc();
        m_pCamera->GetDeviceProps(props, true);
        value = props[name];
    }
    if (value.m_lResult != 0 || value.Kind() != kPropKindLong)
        return false;
    *out = value.GetLong();
    return true;
}
