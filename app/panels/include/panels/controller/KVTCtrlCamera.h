#pragma once
// The camera-operation controller: the one process-wide panel through which a host drives the camera's exposure,
// white balance, focus, drive, lens zoom and shooting. It follows the camera through the session's codes (its
// dispatcher, OnNotify), keeps the state of the shooting, the focus limiter and the lens zoom, and reports to its
// user-interface callback.
//
// Threads: the panel host hands it every session code on the main thread, where the host's operations also run.
// The one exception is the lens-zoom drive loop (RunLensZoom), which runs on the controller's drive worker
// (StartLensZoomDrive) or on a thread of its caller's; it and the operations that steer it share only the atomic
// speed, state and operation fields.
//
// Lifetime: the first controller made (by the host, or by GetInstance) becomes the process-wide one, and
// destroying it clears that record. A shooting panel registered with SetShootingPanel withdraws itself (null) when
// it goes. The focus presets live in the process-wide settings cache only and survive disconnection.
//
// Where each concern lives, in src/controller/:
//   process-wide record, dispatcher and reports, watched properties, shoot-state queries  KVTCtrlCamera.cpp
//   property families, supported values and their writes, white balance, exposure bias    KVTCtrlCameraProperties.cpp
//   mode, AE-mode and focus-mode changes with live view, zoom and AF kept around them     KVTCtrlCameraModes.cpp
//   focusing, the AF, AE and third locks, focus-position presets, manual focus steps      KVTCtrlCameraFocus.cpp
//   the focus limiter and its position operations                                         KVTCtrlCameraLimiter.cpp
//   the lens zoom, its steps and its drive loop                                           KVTCtrlCameraLensZoom.cpp
//   single shot, bulb, burst, the shooting panel's sequence, release of the AF/AE locks   KVTCtrlCameraShooting.cpp
//   the 19 x 19 grid of focus cells                                                       KVTCtrlCameraGrid.cpp
//   the polling-lock and busy-code scopes these files share                               CameraControllerSections.h
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panels/controller/CameraControllerCodes.h"
#include "panels/framework/KVTController.h"
#include "panels/liveview/LiveViewPanelRoles.h"
#include "platform/Worker.h"
#include "sdk/RSDKCameraAPI.h"

// One cell of the controller's 19 x 19 focus grid, in the host's view units; column and row run from -9 to 9.
struct FocusGridCell {
    float x, y, width, height;
    float centreX, centreY;
    std::int32_t column, row;
};
static_assert(sizeof(FocusGridCell) == 32);

// The answer of KVTCtrlCamera::GetGridCellRect: the cell's column and row and a square of the cell's height,
// centred across the cell (zero while the cell does not exist).
struct FocusGridCellRect {
    std::int64_t column, row;
    float x, y, width, height;
};
static_assert(sizeof(FocusGridCellRect) == 32);

class PANELS_API KVTCtrlCamera : public KVTController, public LiveViewCameraControllerRole {
public:
    static constexpr int kFocusGridSide = 19;
    static constexpr int kFocusGridCellCount = kFocusGridSide * kFocusGridSide;
    static constexpr int kFocusPresetCount = 3;

    // The process-wide controller, made on first use when none exists (on the main thread).
    static KVTCtrlCamera* GetInstance();
    // The process-wide controller, or null.
    static KVTCtrlCamera* Current();

    KVTCtrlCamera();

    // ---- Panel operations ----
    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    // Those of the controller base, then the report 0x8000006A or 0x80000069.
    void Enable() override;
    void Disable() override;
    // Reports 0x80000004.
    void Refresh() override;
    // While shown, the 37 properties the controller follows.
    void CollectMonitorProperties(PropKeyList& watched) override;
    // The show flag, then the focus presets ("m_LensInfo", "m_lFocusPos"), both cache-only.
    void RegisterSettings() override;

    // ---- The shooting panel and the shoot state ----
    // Stores the panel (null withdraws it) and, when it differs from the one stored, reports 16385.
    void SetShootingPanel(KVTController* panel);
    KVTController* GetShootingPanel() const { return m_pShootingPanel; }
    // A shooting panel with its role is registered, the model is not the common profile and no AF or AE lock holds.
    bool IsShootingPanelActive();
    bool IsBracketingPanel() const;
    bool IsNotShooting();
    bool IsSingleShooting();
    bool IsSequenceShooting();
    bool IsBulbShooting();
    bool IsBulbShootingEx();
    void ResetShootMode();
    bool IsBulbMode();
    bool IsContinuousDrive();
    bool IsShootCancelSupported();
    bool IsLiveViewOnAtShot() override { return m_bLiveViewAtShot != 0; }
    // "ReleaseStatus" through the session's property read (with the cached condition or a fresh one); -1 when
    // it did not read well.
    long GetReleaseStatus(bool useCachedCondition);

    // ---- Lens-zoom position and focus-limiter state ----
    bool IsLensZoomPosSupported() const { return m_bLensZoomPosSupported != 0; }
    void ClearLensZoomPosSupported() { m_bLensZoomPosSupported = 0; }
    bool IsLensZoomOperating() const { return m_bLensZoomOperating != 0; }
    void SetLensZoomOperating(bool on) { m_bLensZoomOperating = on ? 1 : 0; }
    long ClearLensZoomOperation();
    long GetLensZoomPos() const { return static_cast<long>(m_lLensZoomPos); }
    void ResetFocusLimiterState();
    void ResetLensZoomPos() { m_lLensZoomPos = -1; }
    long GetFocusLimiterMode() const { return static_cast<long>(m_lFocusLimiterMode); }
    long GetAFLockBit() const { return static_cast<long>(m_lAFLockBit); }
    bool IsLimiterActive() const { return m_bLimiterActive != 0; }
    bool IsLimiterMode2() const { return m_bLimiterMode2 != 0; }
    bool IsLimiterBusy() const { return m_bLimiterBusy != 0; }
    // One step of the limiter state: the new flags and what to report, from the limiter mode and the AF-lock bit
    // just read, the flags so far and whether the first limiter position changed.
    struct LimiterStep {
        bool active, mode2;
        bool reportState;      // 0x80000006
        bool reportPositions;  // 0x80000007 (the limiter is not in use for the moved positions)
    };
    static LimiterStep NextLimiterState(long mode, long afLockBit, bool active, bool mode2, bool positionsChanged);
    bool IsEBOnCommandDial() const { return m_bEBOnCommandDial != 0; }
    bool IsAutoISOInManual() const { return m_bAutoISOInManual != 0; }

    // ---- Property families: Get (the cached code, -1 unread), Name (its value key, "" unread), List and
    // Values (the supported keys and codes), Set (writes a supported value; anything else only refreshes), Range
    // (0 and count - 1) and whether the control is on the command dial ----
    long GetShutterSpeed() { return CachedLong("ShutterSpeed", false); }
    std::string GetShutterSpeedName() { return CachedKey("ShutterSpeed", true); }
    std::vector<std::string> GetShutterSpeedList(bool flag) { return DescKeys("ShutterSpeed", flag); }
    std::vector<long> GetShutterSpeedValues(bool flag) { return DescValues("ShutterSpeed", flag); }
    void SetShutterSpeed(long value) { SetSupported("ShutterSpeed", value); }
    void GetShutterSpeedRange(long* first, long* last) { DescRange("ShutterSpeed", first, last, false); }
    bool IsShutterSpeedOnCommandDial() { return IsOnCommandDial(kDialShutterSpeed); }

    long GetAperture() { return CachedLong("Aperture", false); }
    std::string GetApertureName() { return CachedKey("Aperture", false); }
    std::vector<std::string> GetApertureList() { return DescKeys("Aperture", false); }
    std::vector<long> GetApertureValues() { return DescValues("Aperture", false); }
    void SetAperture(long value) { SetSupported("Aperture", value); }
    void GetApertureRange(long* first, long* last) { DescRange("Aperture", first, last, false); }
    bool IsApertureOnCommandDial() { return IsOnCommandDial(kDialAperture); }

    long GetSensitivity() { return CachedLong("Sensitivity", false); }
    std::string GetSensitivityName() { return CachedKey("Sensitivity", false); }
    std::vector<std::string> GetSensitivityList() { return DescKeys("Sensitivity", false); }
    std::vector<long> GetSensitivityValues() { return DescValues("Sensitivity", false); }
    void SetSensitivity(long value) { SetSupported("Sensitivity", value); }
    bool IsSensitivityOnCommandDial() { return IsOnCommandDial(kDialSensitivity); }

    long GetWBMode() { return CachedLong("WBMode", false); }
    std::string GetWBModeName() { return CachedKey("WBMode", false); }
    std::vector<std::string> GetWBModeList() { return DescKeys("WBMode", false); }
    std::vector<long> GetWBModeValues() { return DescValues("WBMode", false); }
    void SetWBMode(long value) { SetSupported("WBMode", value); }

    long GetWBColorTemp() { return CachedLong("WBColorTemp", true); }
    std::string GetWBColorTempName() { return CachedKey("WBColorTemp", true); }
    std::vector<std::string> GetWBColorTempList() { return DescKeys("WBColorTemp", false); }
    std::vector<long> GetWBColorTempValues() { return DescValues("WBColorTemp", false); }
    void SetWBColorTemp(long value) { SetSupported("WBColorTemp", value); }

    void SetExposureBias(long value) { SetSupported("ExposureBias", value); }
    void GetExposureBiasRange(long* first, long* last, bool flag) { DescRange("ExposureBias", first, last, flag); }
    bool IsExposureBiasOnCommandDial() { return IsOnCommandDial(kDialExposureBias); }

    long GetMode() { return CachedLong("Mode", false); }
    std::string GetModeName() { return CachedKey("Mode", false); }

    long GetAEMode() { return CachedLong("AEMode", false); }
    std::string GetAEModeName() { return CachedKey("AEMode", false); }
    std::vector<std::string> GetAEModeList(bool flag) { return DescKeys("AEMode", flag); }
    std::vector<long> GetAEModeValues(bool flag) { return DescValues("AEMode", flag); }

    long GetMeteringMode() { return CachedLong("MeteringMode", false); }
    std::string GetMeteringModeName() { return CachedKey("MeteringMode", false); }
    std::vector<std::string> GetMeteringModeList() { return DescKeys("MeteringMode", false); }
    std::vector<long> GetMeteringModeValues() { return DescValues("MeteringMode", false); }

    long GetFocusMode() { return CachedLong("FocusMode", false); }
    std::string GetFocusModeName() { return CachedKey("FocusMode", false); }
    std::vector<std::string> GetFocusModeList() { return DescKeys("FocusMode", false); }
    std::vector<long> GetFocusModeValues() { return DescValues("FocusMode", false); }

    long GetDynamicRange() { return CachedLong("DynamicRange", false); }
    std::string GetDynamicRangeName() { return CachedKey("DynamicRange", false); }
    std::vector<std::string> GetDynamicRangeList() { return DescKeys("DynamicRange", false); }
    std::vector<long> GetDynamicRangeValues() { return DescValues("DynamicRange", false); }

    // ---- White-balance tune and custom white balance ----
    void GetWBTune(long* r, long* b);
    std::string GetWBTuneName();
    long SetWBTune(long r, long b);
    // The tune's range block is -9 to 9 on both axes.
    bool IsWBTuneRangeStandard();
    // Custom modes 0x8008 to 0x800C are "CustomWBMode1" to "CustomWBMode5"; any other mode answers -1 (or the
    // size 1) without a camera call.
    long GetCustomWBMode(long wbMode, CustomWBModeRecord* out);
    long GetCustomWBSize(long wbMode);
    long SetCustomWBMode(long wbMode, const CustomWBModeRecord* record);
    void SetCustomWBSize(long wbMode, long size);
    long GetCustomWBSizeCount();
    long GetCustomWBSizePosition(long value);
    long CaptureCustomWB(long wbMode, const CustomWBModeRecord* record);
    void SetOperationAreaMode(bool on);

    // ---- Exposure bias ----
    long GetExposureBiasMaxIndex(bool flag);
    long GetExposureBiasIndex(bool flag);
    long GetExposureBiasPosition();
    // The position of an exposure bias on the dial scale: 0 to 18 on the Q-M1 (-90 to 90), else 0 to 30.
    static long ExposureBiasPosition(long value, bool qm1);
    void SetExposureBiasByIndex(std::uint64_t index);

    // ---- Mode, AE mode and focus mode ----
    std::vector<std::string> GetModeList(bool flag);
    std::vector<long> GetModeValues(bool flag);
    void SetMode(long mode, long aeMode);
    static long MakeModeValue(long high, long low) { return (high << 16) | low; }
    static long GetModeHigh(long value) { return value >> 16; }
    static long GetModeLow(long value) { return value & 0xFFFF; }
    void SetAEMode(long value, bool notify);
    void SetAEModeP() { SetFixedAEMode(kAEModeP); }
    void SetAEModeS() { SetFixedAEMode(kAEModeS); }
    void SetAEModeA() { SetFixedAEMode(kAEModeA); }
    void SetAEModeM() { SetFixedAEMode(kAEModeM); }
    void SetFocusMode(long value);
    void ResetAFModeForFocusMode();
    long GetFocusScaleUnit() { return CachedLong("FocusScaleUnit", false); }

    // ---- Cache helpers ----
    void RefreshPropDesc(const char* name);
    void RefreshPropDescPaused(const char* name);
    void RefreshPropValue(const char* name);

    // ---- Shooting ----
    // A single shot, a bulb exposure or burst opened (closed by StopShoot), or the shooting panel's sequence
    // started: 0, -1 on failure, or the session's result.
    long BulbShoot();
    long StopShoot(bool cancel);
    void CancelShoot();
    void SetTemporaryFocusPoint25X(bool set, bool zooming);
    bool UnlockAFAELock();

    // ---- Focus now, the locks, presets and stepping ----
    void FocusNow();
    void ToggleAFLock();
    void ToggleAELock();
    void ToggleThirdLock();
    bool IsAFLocked();
    bool IsAELocked();
    bool IsThirdLocked();
    // Slots 1 to 3.
    bool SaveFocusPreset(int slot);
    bool HasFocusPreset(int slot) const;
    void RecallFocusPreset(int slot);
    // Steps 1 to 3 (fine, medium, coarse), negative towards the near end.
    void StepFocus(int step);
    long GetFocusPreset(int slot) const;

    // ---- Focus limiter ----
    long GetFocusLimiter(std::uint8_t positions[48], std::uint8_t range[16]);
    void SetFocusLimiterPos(long operation);
    void UpdateFocusLimiter(long mode);

    // ---- Lens zoom ----
    bool HasLensZoomOperation();
    // Steps 0 to 3: -3, -1, +1, +3 positions, within the lens's range.
    void StepLensZoom(int step);
    bool GetLensZoomPosRange(long* max, long* min);
    bool GetLensZoomPosInfo(long* count, long* index, long* value);
    std::uint32_t GetLensZoomOperation() const { return m_nLensZoomOperation.load(); }
    // Direction 0 or 1.
    void StartLensZoom(long direction);
    void StopLensZoom();
    std::uint32_t GetLensZoomState() const { return m_nLensZoomState.load(); }
    long GetLensZoomSpeed() const { return static_cast<long>(m_lLensZoomSpeed.load()); }
    // A slider position 0 to 1; true when the speed step changed and no drive loop runs, so that the caller
    // starts one.
    bool SetLensZoomSpeedFromSlider(double t);
    // The drive loop; one at a time, on a thread of the caller's.
    void RunLensZoom();
    // True when no loop ran (the caller stops the zoom itself).
    bool RequestLensZoomStop();
    // Runs RunLensZoom on the controller's drive thread unless a loop runs; the thread is joined before the next
    // one starts and when the controller goes.
    void StartLensZoomDrive();

    // ---- The 19 x 19 focus grid ----
    void BuildFocusGrid(float x, float y, float width, float height);
    long FindGridCell(long column, long row) const;
    long HitTestGrid(double x, double y) const;
    const FocusGridCellRect* GetGridCellRect(long column, long row);
    int GetGridCellCount() const { return m_nGridCellCount; }
    const FocusGridCell* GetGridCell(long index) const;

protected:
    ~KVTCtrlCamera() override;

private:
    // The words of "CommandDialStatus".
    enum CommandDialWord { kDialShutterSpeed = 0, kDialExposureBias = 1, kDialSensitivity = 2, kDialAperture = 3 };
    enum AEModeCode : long { kAEModeM = 1, kAEModeA = 3, kAEModeS = 4, kAEModeP = 6 };
    struct LockToggle;

    // Property family helpers.
    long CachedLong(const char* name, bool reread);
    std::string CachedKey(const char* name, bool reread);
    // The cached value of name copied out; false while its result is not 0 (the lookup marks it to be read).
    bool CachedValue(const char* name, DevicePropValue* out);
    std::vector<std::string> DescKeys(const char* name, bool flag);
    std::vector<long> DescValues(const char* name, bool flag);
    void DescRange(const char* name, long* first, long* last, bool flag);
    bool IsSupported(const char* name, long value, bool flag);
    void SetSupported(const char* name, long value);
    bool IsOnCommandDial(CommandDialWord word);
    void SetFixedAEMode(long value);
    // One long write through the session (SetDeviceProp); its result.
    long WriteLong(const char* name, long value, bool notify, long timeoutMs, bool updateModeCache);
    // One property read through the session's property read (the cached condition unless fresh).
    bool ReadLong(const char* name, long* out, bool fresh = false);
    const char* CustomWBModeName(long wbMode) const;

    // Dispatcher steps.
    void RefillControllerCaches();
    void HandleDisconnected();
    void HandleSettingsChanged();
    void CheckOpenExposure();
    void UpdateLimiterFromCache();
    void UpdateLimiterState(bool positionsChanged);
    void CheckDialAndAutoISO();
    void UpdateLensZoomPosFromCache();
    void HandleFocusDriveBegin();
    void HandleFocusDriveEnd();
    void HandleLensZoomEnd();
    bool DriveReportsAllowed();
    bool ReadFocusLimiter();
    void Report(std::uint64_t code) { ReportToCallback(code); }
    void SelfRefresh() { OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0); }

    // Shooting steps.
    void SetShootMode(CameraShootMode mode);
    CameraShootMode GetShootMode();
    bool StartShootingPanelSequence();
    void StopShootingPanelSequence();
    bool IsSeamless();
    bool IsLiveViewOn();
    long PriorityMode();
    // The hub's live view stopped, its zoom 100 and the through-image zoom 1: the fallback after a failed restore.
    void ResetLiveViewAfterFailure(bool stopHubLiveView);
    void RunLockToggle(const LockToggle& toggle);

    // The shooting panel's role, or null.
    class CameraShootingPanelRole* ShootingRole() const;

    // Lens zoom.
    bool LensZoomSpeedAt(long position, long* speed);
    long LensZoomSpeedCount();

    std::int32_t m_nGridCellCount = -1;
    std::unique_ptr<FocusGridCellRect> m_pGridCellRect;
    std::unique_ptr<FocusGridCell[]> m_pGridCells;
    KVTController* m_pShootingPanel = nullptr;
    std::uint8_t m_bLiveViewAtBulbOpen = 0;
    std::int64_t m_lSavedThroughZoom = 1;
    std::uint8_t m_bLiveViewAtShot = 0;
    std::int64_t m_lFocusPos[kFocusPresetCount] = {};
    RSDK_LensInformation m_LensInfo[kFocusPresetCount] = {};
    std::int64_t m_lFocusLimiterMode = -1;
    std::int64_t m_lAFLockBit = -1;
    std::uint8_t m_FocusLimiterPos[48] = {};
    std::uint8_t m_bLimiterActive = 0;
    std::uint8_t m_bLimiterMode2 = 0;
    std::uint8_t m_bLimiterBusy = 0;
    std::uint8_t m_bLensZoomPosSupported = 0;
    std::uint8_t m_bLensZoomOperating = 0;
    std::int64_t m_lLensZoomPos = -1;
    std::atomic<std::uint32_t> m_nLensZoomOperation{0};
    std::atomic<std::uint32_t> m_nLensZoomState{0};
    std::atomic<std::int64_t> m_lLensZoomSpeed{0};
    std::uint8_t m_bEBOnCommandDial = 0;
    std::uint8_t m_bAutoISOInManual = 0;
    // The drive loop stops through the lens-zoom state, not the worker's stop request.
    platform::Worker m_lensZoomDrive;
};
