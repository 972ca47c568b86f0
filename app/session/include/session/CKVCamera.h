#pragma once
// The application's one camera session: the facade through which the tether service, the windows and the panels
// reach the camera. It binds the bridge bundle by export name, opens the bridge session, holds the bridge's
// three interface objects and the connected camera's model profile, and owns the caches and locks of the
// session. It starts no thread: its operations run on the caller's thread, its notification entry point on the
// bridge's threads.
//
// Lock order, outermost first (a thread holding a lock takes only locks further down the list):
//   numbered lock 1 (image read)
//   the gate, then numbered lock 0 (camera condition)
//   numbered locks 2, 3
//   the bridge's backup locks 0, then 1 (cs_BackupSettings, lock kinds 5 and 4)
//   the bridge's own locks (its SDK lock, cs_boOpen, ...), taken inside export and interface calls
//   the session's leaf locks: m_csDescCache, m_csMonitorProps, m_csCameraDependent, m_csListeners,
//   m_csShootingOwnership, m_csAFSettingsBackup, m_csModeCaches
// The leaf locks are never held across a bridge call: the bridge raises events 7 and 100 with its own locks
// held, and its handlers take m_csCameraDependent, so a bridge call under a leaf lock could close a cycle.
// Lock kind 7 takes lock 1 before lock 0, like the polling enter, so that the two never wait on each other. A
// thread that already holds lock 0 re-enters it through kind 0 without the gate (the gate is taken before lock 0
// only).
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/RavelCriticalSection.h"
#include "platform/WinTypes.h"
#include "props/DevicePropDesc.h"
#include "props/DevicePropValue.h"
#include "props/PropValueCodes.h"
#include "props/PropValueKeyTables.h"
#include "ravel/IRavel.h"
#include "ravel/IRavel_Property.h"
#include "ravel/IRavel_RSDKAPI.h"
#include "ravel/RavelAPI.h"
#include "session/CCameraData.h"
#include "session/CKVCameraOwner.h"
#include "session/NotifyListener.h"
#include "session/PropKeyRecord.h"

class CKVCameraDependent;
struct CameraConditionBlock;

// The session's 4,104-byte cache of the current camera values; its layout belongs to the property reads.
constexpr std::size_t kCameraConditionBlockSize = 4104;

// A recursive lock that knows which thread holds it, so that a leave from a thread that does not hold it is
// refused instead of unlocking someone else's lock.
class SessionLock {
public:
    void Enter();
    // False (and nothing left) when the calling thread does not hold the lock.
    bool Leave();
    bool HeldByCurrentThread() const;

private:
    RavelCriticalSection m_section;
    std::atomic<std::uint64_t> m_owner{0};
    int m_depth = 0;  // written only by the holder
};

class CKVCamera {
public:
    // Binding (CKVCameraLifecycle.cpp).
    static CKVCamera* GetInstance();
    static long LoadSDK();
    static void ReleaseSDK();
    static long CreateInterface(long kind, void** out);

    explicit CKVCamera(CKVCameraOwner* owner);
    ~CKVCamera();
    CKVCamera(const CKVCamera&) = delete;
    CKVCamera& operator=(const CKVCamera&) = delete;

    long Init();
    long Exit();
    void ApplyPluginProperty();
    long GetDeviceInfo(RSDK_DeviceInformation* out);
    bool IsWifiConnected();

    // Connection set-up and reset (CKVCameraConnection.cpp).
    void InitCameraDependent();
    void UpdateCameraDependentAPIs();
    void CheckModeDialSupportForCommonCamera();
    void ReleaseCameraDependent();
    // Whether the connected camera has been read: its model profile is made when the bridge reports the connection,
    // a moment after the camera's session opened.
    bool HasCameraProfile();
    void ClearDriveModeCache();
    void ClearModeCache();
    bool IsDeviceInfoExSupport();
    bool IsCommonModel();
    bool IsErrorAnalyseAddictionSupport();

    // Notifications (CKVCameraNotify.cpp).
    static long NotificationCallback(RSDK_HANDLE camera, long code, void* context);
    long CallNextListener(RSDK_HANDLE camera, long code, std::vector<NotifyListener>& called, bool* found);
    void AddNotifyListener(std::uint64_t id, NotifyProc proc, void* context);
    void RemoveNotifyListener(std::uint64_t id);
    long SendCallbackMessage(long code);

    // Images (CKVCameraImages.cpp).
    long ReadImage(CCameraData* image, char* fileName, char* originalName, char* folder);
    long ReadPreview(CCameraData* image);
    long GetLiveviewData();
    long CheckNewImage();
    long CheckNextImage(bool wantNonRaw);

    // Locks, polling and shooting ownership (CKVCameraLocks.cpp).
    void ControlCriticalSectionForBackup(int op, int kind);
    void EnterCriticalSectionForBackup(int kind) { ControlCriticalSectionForBackup(0, kind); }
    void LeaveCriticalSectionForBackup(int kind) { ControlCriticalSectionForBackup(1, kind); }
    void EnterCriticalSectionForPolling();
    void LeaveCriticalSectionForPolling();
    void EnterCriticalSectionForPollingReleaseSeamless();
    void LeaveCriticalSectionForPollingReleaseSeamless();
    void EnterCriticalSectionForPollingReadImage();
    void LeaveCriticalSectionForPollingReadImage();
    bool IsAbortGetCameraCondition() const { return m_bAbortGetCameraCondition.load() != 0; }
    long GetShootringOwnerShip();
    void ReleaseShootringOwnerShip();
    void GetBufferCapacity(long* shootable, long* total);
    void CheckCameraCondition();
    void ClearCameraCondition();

    // Model capability predicates (CKVCameraPredicates.cpp): false without a profile or a connected camera.
    bool IsCameraConnect();
    bool IsAFSettingsPerFocusMode();
    bool IsBackupSettingsSupport();
    bool IsCropModeSupport();
    bool IsFoldernameSuffixSupport();
    bool IsWideDynamicRangeSupport();
    bool IsShadowingSupport();
    bool IsBlackImageToneSupport();
    bool IsSportsFinderModeSupport();
    bool IsReleaseStatusExSupport();
    bool IsFocusAreaSizeLimitSupport();
    bool IsNumberFocusPointSmallEx();
    bool IsNumberFocusPointLargeEx();
    bool IsFocusAreaNeedStopLiveView();
    bool IsSmoothSkinEffectSupport();
    bool IsCustomWBSupport();
    bool IsFocusLimiterPosSupport();
    bool IsBlueEffectSupport();
    bool IsColorMonochromeSupport();
    bool IsWBColorTempKelvinKeys();
    bool IsClarityModeSupport();
    bool IsGrainEffectExSupport();
    bool IsTempPCPriorityModeSupport();
    bool IsRAWCompressionSupport();
    bool IsPerformanceSettingsSupport();
    bool IsFeatureBit24Support();
    bool IsAELockSeparate();
    bool IsExtendedPropertyModel();
    bool IsCapModeSupport();
    bool IsSetDriveModeSupport();
    bool IsReleaseExSupport();
    bool IsLiveviewSeamlessSupport();
    bool IsSubjectDetectionSettingSupport();
    bool IsLensZoomPosSupport();
    bool IsLensZoomSpeedSupport();
    bool IsImageFormatSupport();
    bool IsDigitalTeleconverterSupport();
    bool IsLiveviewLocalSupport();
    bool IsFeatureBit72Support();
    bool IsGetLiveviewDataSupport();
    bool IsFocusAreaCustomSupport();
    bool IsMediaSlot3Support();
    // Profile values: the default without a profile or a connected camera.
    long GetAutoWBType();
    long GetAspectParam();
    long GetPerformanceSettingsType();
    long GetBatteryReportType();
    bool IsMonochromeToneExclusive();
    // Model checks: the device record's whole model text against one name.
    bool IsQM1();
    bool IsNotQM1();
    bool IsQM2();
    bool IsQM3();
    bool IsQM4();
    bool IsQAr2();
    bool IsQAr3();
    bool IsQV1();
    bool IsQV2();
    bool IsQV2R();
    bool IsQN10();
    bool IsVLM40A();
    bool IsVLM40B();
    bool IsVLM90();
    bool IsVLM90A();
    bool IsVLM40AII();
    // Derived predicates and small readers.
    bool IsMovieMode();
    bool IsModeDialSupport();
    bool IsDigitalTeleconverterOn();
    double GetDigitalTeleconverterScale();
    long GetNumberFocusPointSmall();
    long GetNumberFocusPointLarge();
    long GetFocusGridColumns() { return 25; }
    long GetFocusGridRows();
    long GetAFModeIndex();
    // Predicates on the camera's current settings, read through the property cache.
    bool IsThroughZoomAtLimit(int zoomPercent);
    bool IsThroughZoomOverLimit(int zoomPercent);
    bool IsSportsFinderModeOn();
    bool IsPreAFOn();
    bool IsDriveModeAvailable();
    bool IsFocusAreaChangeable();
    bool IsFocusPointChangeable();
    // The focus-size code is one of the custom zone codes.
    static bool IsFocusAreaCustomMode(long focusSize);
    // The remembered columns and rows of a custom zone code; false when the code is not custom or a size is below 1.
    bool GetFocusAreaCustomSize(long code, long* width, long* height);
    bool IsShootCancelSupport(bool viaCache);
    double GetFirmwareVersionNumber();
    bool IsLiveViewRunning(long notify);
    // Whether the bridge runs live view (IRavel::IsAppStartLiveView), on every model; false without the bridge's
    // main interface. Asking it has no side effect.
    bool IsBridgeLiveViewOn();
    void WaitGetCommandInterval();
    bool IsHeifTransferEnabled();
    bool IsServiceAvailable();

    // Watched properties (MonitorProperties.cpp).
    void SetMonitorProperties(const std::vector<PropKeyRecord>& list);
    bool IsAlwaysRefreshedProperty(const PropKeyRecord& record);
    void MarkMonitorPropertyRefreshed(PropKeyRecord& record);
    // Every watched property is read at the next poll: a poll that ran while the model's profile came in timed
    // its records, and dropped its focus state, as on a body without that profile.
    void MakeMonitorPropertiesDue();

    // ---- Property paths: reading, the condition block, writing, descriptions, direct reads ----
    // Refreshes the condition block (or, with useCache, only copies it) and fills every entry of props.
    void GetDeviceProps(DevicePropValueMap& props, bool useCache);
    // The through-image zoom of the cached condition block, when the camera read behind it began after the
    // session's last through-image zoom write; false otherwise (a block read before that write still holds the zoom
    // the write replaced) and when the block holds no zoom.
    bool GetCachedThroughImageZoom(long* zoom);
    // The refresh pass (or, with useCache, only a copy of the block): 0, -1 when the GetCameraCondition export
    // failed, -2 when the abort flag stopped it. out receives the block in every case.
    int ReadCameraCondition(CameraConditionBlock& out, bool useCache = false, bool periodicPoll = false);
    void ClearCameraConditionCache();
    // Entering movie mode: the cached block filled with 0xFF bytes (nothing counts as read) and the description
    // cache emptied, each under its lock.
    void InvalidateConditionCache();
    // The live-view image size of the cached block, under its lock.
    void SetCachedLiveViewImageSize(std::int64_t size);
    void GetCachedDeviceProp(DevicePropValueMap& props, const char* name);
    void UpdatePropCache(const char* name, DevicePropValue* value);
    // Fills value for the property name (an order prefix is ignored) from a private copy of the block.
    void GetDevicePropValue(DevicePropValue& value, const char* name, const std::uint8_t* block);
    // The writers: each entry's result field holds 0 or the last error of its write.
    void SetDeviceProp(DevicePropValueMap& props, bool notify, long timeoutMs, bool updateModeCache);
    void SetDevicePropsWait(DevicePropValueMap& props, bool notify, long timeoutMs);
    bool NeedsLiveViewPause(const DevicePropValueMap& props);
    bool NeedsZoomReset(const DevicePropValueMap& props);
    bool NeedsZoomRestore(const DevicePropValueMap& props);
    bool ForceModeForWrite(const DevicePropValueMap& props);
    // One property read straight from the camera; with updateCache three of them also patch the block.
    void GetDeviceProp(const char* name, DevicePropValue* value, bool updateCache);
    long GetThroughImageZoom(long* out);
    void GetCachedDriveMode(long* out);
    void SetCachedDriveMode(long mode);
    void GetCachedDriveModeKey(std::string& out);
    void GetDriveModeValues(std::vector<long>& out);
    void GetDriveModeKeys(std::vector<std::string>& out);
    void GetModeValues(std::vector<long>& out);
    void GetModeKeys(std::vector<std::string>& out);
    long UpdateDriveModeCache(bool withList);
    long UpdateModeCache();
    // Descriptions: a new description owned by the caller, or null (then *error holds the SDK's error number,
    // unless the name is not watched).
    DevicePropDesc* GetDevicePropDesc(const char* name, long* error, long timeoutMs, bool noRetry);
    void GetDevicePropDescToMap(const char* name, DevicePropDescMap& descs, long* error, long timeoutMs, bool noRetry);
    // With live view stopped and the zoom at 1 where the model needs it; the SDK's error number, 0 when none.
    long GetDevicePropDescWithLiveViewStop(const char* name, DevicePropDescMap& descs);
    void GetDevicePropDescs(DevicePropDescMap& descs, bool fromCache, bool force, bool noRetry);
    void UpdateExposureBiasDesc();
    void GetImageQualityPropDescs(DevicePropDescMap& descs);
    void GetFocusPropDescs(DevicePropDescMap& descs);
    void GetShootingPropDescs(DevicePropDescMap& descs);
    void GetSetUpPropDescs(DevicePropDescMap& descs);
    void GetBatteryPropDescs(DevicePropDescMap& descs);
    static const PropValueKey* GetFaceEyeDetectionKeyTable();
    static const PropValueKey* GetFaceDetectionKeyTable();
    static void GetFixedAEModeList(std::vector<long>& codes, std::vector<std::string>& keys);
    // The camera's focus-size capability into two groups of four values of record's range block (m_range[0..3]
    // and m_range[4..7]); false for a null record or a failed call.
    bool GetFocusSizeCapability(DevicePropDesc* record);
    bool IsCropModeOn();
    // ---- end of the property paths ----

    // ---- Shooting, live view, geometry, AF settings and the settings blob ----
    // Priority modes (CKVCameraShooting.cpp): 1 camera priority, 2 PC priority.
    long GetAppCameraPriorityMode(signed char query, signed char store);
    long SetAppCameraPriorityMode(long mode, long timeoutMs, long reserved, long refreshMode);
    long SetTempPCPriorityMode(long refreshMode);
    long SetTempCameraPriorityMode();
    void ReSetAppCameraPriorityMode();
    bool IsSeamlessPriorityKept(long refreshMode);
    void SetForceMode();
    void RefreshPropertyCache(long refreshMode, bool noRetry);
    // Releases: -100 while another release holds the shooting ownership.
    long Shoot(long releaseMode, long* status, bool noRetry, bool notify, long timeoutMs);
    long Shoot(int* status, bool noRetry, bool notify, long timeoutMs);
    long ShootEx(long releaseMode, long* status, bool noRetry, bool notify, long timeoutMs);
    void ShootCancel();
    void ShootExCancel();
    long DummyShoot(int* status, long timeoutMs);
    void UpdateShootMode(long releaseMode);
    bool IsShootModeSet() const { return m_bShootModeSet != 0; }
    void SetShootModeFlag(bool on) { m_bShootModeSet = on ? 1 : 0; }
    bool IsAFAELock(bool afLockOnly);
    bool IsBulbShoot();
    bool IsContinuousDriveMode(bool viaMap);
    bool IsFocusPointSelectable();
    bool IsFunctionLocked();
    long SetTempDriveModeForShoot(bool* changed, long* driveMode, bool viaMap);
    long ResetTempDriveModeForShoot(long driveMode);
    long SetTempFocusModeForShoot();
    long ResetTempFocusModeForShoot();
    bool UpdateCacheForShoot();

    // Live view, zoom and the camera clock (CKVCameraLiveView.cpp).
    long SetThroughImageZoom(long zoom, long timeoutMs, int fn, bool noRetry);
    long SetThroughImageZoomNotify(long zoom, bool stopLiveView, bool notify, long timeoutMs, int fn);
    long StartLiveView(long timeoutMs, bool withMFAssist, int fn);
    long StopLiveView(long timeoutMs, int fn);
    long GetLiveViewImage(std::uint8_t* buffer, long* size);
    long SetLiveViewImageSize(long size, bool* restartOk);
    long ReceiveNotification(bool sleep);
    long SetCameraDateTime(const struct tm* time);
    bool SetLensZoomOperation(long op, long arg1, long arg2, bool retryWhileBusy);
    long GetLensInfo(RSDK_LensInformation* info);
    std::string GetLensVersion();
    long GetPropCode4076(long a, long b, long c, long d);
    long ReadCropAreaFrameInfo(CropAreaFrameInfoRecord* out);
    bool ReadReleaseStatus(long* out);

    // Focus-area and live-view geometry (CKVCameraGeometry.cpp).
    // Answers a geometry request named name into value; false when name is not a geometry request.
    bool GetGeometryValue(DevicePropValue& value, const std::string& name);
    // A new table owned by the caller (release it with delete[]).
    PropValueKey* BuildNumberFocusPointKeyTable();
    int GetValueKeyIndex(long apiCode, long code);
    void UpdateFocusPosDesc();
    void SetForceEqualZoom(bool on, bool kind1) { m_forceEqualZoom = !on ? 0 : (kind1 ? 1 : 2); }
    bool IsForceEqualZoom() const { return m_forceEqualZoom != 0; }
    bool IsForceEqualZoomKind1() const { return m_forceEqualZoom == 1; }

    // AF settings (CKVCameraAFSettings.cpp).
    long BackupAFSettingsAll();
    long CopyAFSettingsToAllModes();
    long RestoreAFSettingsAll(bool notify);
    long ApplyAFSettings(long timeoutMs);
    long ApplyAFModeSettings(long timeoutMs);
    bool ReadAFSettings(FocusAreaRecord* cameraArea, bool* areaWritten);
    bool ResetAFSettings();
    long SetFocusAreaOrdered(const FocusAreaRecord* area, bool withPause);
    void SetAFModeOrdered(long afMode);
    void SetFocusArea(FocusAreaRecord area);
    void UpdateAFModeCache();
    bool IsAFSettingsBackupFlag() const { return m_bAFSettingsBackup != 0; }
    void SetAFSettingsBackupFlag(bool on) { m_bAFSettingsBackup = on ? 1 : 0; }
    void CommitAFAreaState();

    // The camera-settings blob and the image-information texts (CKVCameraSettingsBlob.cpp).
    long GetBackupSettings(std::uint8_t* buffer, long* size, long timeoutMs);
    long SetBackupSettings(const std::uint8_t* buffer, long size, long timeoutMs, long* error);
    // -1 for an old-format blob of a model whose old blobs are refused, else 0; never reads outside the blob.
    static long CheckSettingsFormat(const std::uint8_t* blob, long size);
    void SetImageInfomation(const std::string& first, const std::string& second, const std::string& third);
    void GetImageInfomation(std::string* first, std::string* second, std::string* third);
    // ---- end of shooting, live view, geometry, AF settings and the settings blob ----

    // Fields the tether service and the panels read and write directly.
    // The image announced with event 102: filled by the tether service right before it raises the event and
    // cleared after the listeners ran; a listener that keeps it takes its own reference.
    CCameraData* m_pAnnouncedImage = nullptr;
    IRavel* m_pRavel = nullptr;
    IRavel_Property* m_pRavelProperty = nullptr;
    std::uint8_t m_bInitialized = 0;
    long m_lInitResult = -1;  // the bridge's Init answer (RAVEL_ERR_LOCKED: another host holds the lock)
    std::uint8_t m_bPollingLocked = 0;
    std::uint8_t m_cameraCondition[kCameraConditionBlockSize];
    DevicePropDescMap m_descCache;
    std::int64_t m_afNumberFocusPoint = 2;
    std::int64_t m_afMode = kAFModeSingle;
    FocusAreaRecord m_afFocusArea{};
    // The focus size a pick at a limited grid edge shrank, given back when a later pick leaves the edge (0: none).
    std::int64_t m_focusSizeBeforeLimit = 0;
    std::int64_t m_digitalTeleconverter = 100;
    // Zeroed at every connection under m_csDescCache, which its readers take too.
    struct CustomSize {
        std::int64_t width;
        std::int64_t height;
    } m_focusAreaCustomSize[3]{};
    std::int64_t m_panelAFValue = -1;
    std::int64_t m_savedAFMode = 0;
    std::int64_t m_savedAFModeBySlot[5]{};
    std::int64_t m_afModeBySlot[5]{};
    FocusAreaRecord m_afAreaBySlot[5]{};
    DevicePropValueMap m_afSettingsBackup;
    FocusAreaRecord m_backupFocusArea{};
    std::int64_t m_throughImageZoom = 1;
    // The camera-operation controller's: its bulb exposure switched the priority mode.
    std::uint8_t m_bBulbPriority = 0;
    std::uint8_t m_bFocusModeSwitchPending = 0;
    // The camera-operation controller's: the large focus-point grid is set only for a zoomed live view.
    std::uint8_t m_bTempFocusPoint = 0;
    std::atomic<std::int64_t> m_tempFocusMode{1};  // reset by the bridge's thread at a disconnection
    std::int64_t m_liveViewImageSize = 0;
    std::uint8_t m_bRetryLiveViewImageSize = 0;
    std::uint8_t m_bAFSettingsBackup = 0;
    std::uint8_t m_bShootModeSet = 0;
    std::int64_t m_cachedDriveMode = -1;
    std::vector<std::int64_t> m_driveModeValues;
    std::vector<std::string> m_driveModeKeys;
    std::vector<std::int64_t> m_modeValues;
    std::vector<std::string> m_modeKeys;
    std::atomic<std::int32_t> m_forceEqualZoom{0};    // set by the panels, read by the camera-event thread
    std::atomic<std::uint8_t> m_bModeDialSupport{0};  // written by the bridge's thread at connection
    // Network intervals in milliseconds, -1 when the settings do not give them.
    std::int64_t m_lIntervalWifiCameraEvent = -1;
    std::int64_t m_lIntervalWifiReadImageForPreview = -1;
    std::int64_t m_lIntervalWifiReadImageForLiveviewL = -1;
    std::int64_t m_lIntervalWifiReadImageForLiveviewM = -1;
    std::int64_t m_lIntervalWifiReadImageForLiveviewS = -1;
    std::int64_t m_lIntervalWifiGetCommand = -1;
    std::int64_t m_lIntervalNewImagesForGetLiveviewData = -1;

    // Taken only by the camera-operation controller around its check of an open exposure.
    RavelCriticalSection m_csShootModeCheck;

    // The SDK-call interface, shared by every user of the session.
    static IRavel_RSDKAPI* m_pRavelRSDKAPI;

private:
    friend class CKVCameraTestAccess;

    // The bridge's exports in binding order.
    struct ExportTable {
        PFN_SetModulePath SetModulePath = nullptr;
        PFN_ReceiveNotification ReceiveNotification = nullptr;
        PFN_Init Init = nullptr;
        PFN_Exit Exit = nullptr;
        PFN_ReadImage ReadImage = nullptr;
        PFN_GetCameraCondition GetCameraCondition = nullptr;
        PFN_Shoot Shoot = nullptr;
        PFN_IsCameraConnect IsCameraConnect = nullptr;
        PFN_GetDeviceInfo GetDeviceInfo = nullptr;
        PFN_GetLiveviewData GetLiveviewData = nullptr;
        PFN_CreateIF CreateIF = nullptr;
    };

    // The capability bit of the profile; false without a profile or a connected camera.
    bool ProfileBit(int bit);
    // The model text of the device record, empty when it cannot be read.
    std::string DeviceModelText();
    bool IsModel(const char* name) { return DeviceModelText() == name; }
    // One describing call of the ReadImage export (no buffer).
    int DescribeNextImage(unsigned long* size, unsigned int* format);
    // Kind 0 on its own: the gate (unless this thread holds lock 0 already), the abort flags, lock 0.
    void EnterConditionLockWithAbort();
    void LeaveConditionLockWithAbort();

    static HMODULE m_hRavelModule;
    static ExportTable m_exports;
    static _RAVEL_INFO* m_hRavel;
    // The live session; the bridge's callback ignores any other context (a session its late events outlived).
    static std::atomic<CKVCamera*> m_pInstance;
    // The bridge's Exit gave up waiting for its session thread: its code may still run, so it stays loaded.
    static bool m_bBridgeStillRunning;

    std::vector<PropKeyRecord> m_monitorProps;
    RavelCriticalSection m_csMonitorProps;
    RavelCriticalSection m_csAFSettingsBackup;
    std::uint8_t m_bShootingOwned = 0;
    RavelCriticalSection m_csShootingOwnership;
    RavelCriticalSection m_csDescCache;
    CKVCameraDependent* m_pCameraDependent = nullptr;
    // The model and body firmware texts of the camera the profile was made for; under m_csCameraDependent.
    std::string m_profileModel;
    std::string m_profileFirmware;
    RavelCriticalSection m_csCameraDependent;
    SessionLock m_csNumbered[4];
    SessionLock m_csNumberedGate;
    RavelCriticalSection m_csListeners;
    std::vector<NotifyListener> m_listeners;
    // Guards the drive-mode and mode caches, which the bridge's session thread clears on a disconnection.
    std::mutex m_csModeCaches;
    // Cleared by Exit while the bridge's threads may still call in: each use loads it once. The owner outlives
    // the session, so a pointer loaded before the clear stays good.
    std::atomic<CKVCameraOwner*> m_pOwner{nullptr};
    std::atomic<std::uint8_t> m_bAbortGetCameraCondition{0};

    // ---- Property paths (private) ----
    enum class WriteVariant { General, Wait };
    void WriteProps(DevicePropValueMap& props, long timeoutMs, bool updateModeCache, WriteVariant variant);
    long WriteOneProp(const std::string& name, DevicePropValue& value, bool forceModeSwitched, bool updateModeCache,
                      WriteVariant variant);
    // The refresh pass on a byte copy of the block (kCameraConditionBlockSize bytes), as the session's own readers
    // keep it.
    int ReadCameraCondition(std::uint8_t* out, bool useCache, bool periodicPoll);
    void RefreshWatchedRecord(const PropKeyRecord& record, std::uint8_t* out);
    void UpdateFocusStateFromCondition(std::uint64_t nameHash, const std::uint8_t* block);
    void CopyConditionBlock(std::uint8_t* out);
    // Stores the block with the count of through-image zoom writes its camera read began at.
    void StoreConditionBlock(const std::uint8_t* in, std::uint64_t zoomWritesAtRead);
    void PatchConditionBlock(std::size_t offset, const void* data, std::size_t size);
    std::unique_ptr<DevicePropDesc> BuildPropDesc(const char* name, std::uint64_t hash);
    std::unique_ptr<DevicePropDesc> ProfileDesc(const char* profileName);
    void GetDevicePropDescsFromCache(DevicePropDescMap& descs);
    void FetchDevicePropDescs(DevicePropDescMap& descs, bool force, bool noRetry);
    long AddPropDescToMap(DevicePropDescMap& descs, const char* name);
    // Guards whole-block copies and single-field patches of m_cameraCondition, so that no reader sees a
    // half-written block; never held across a camera call.
    std::mutex m_csConditionBlock;
    // The session's through-image zoom writes, counted; the cached block's count, under m_csConditionBlock.
    std::atomic<std::uint64_t> m_zoomWrites{0};
    std::uint64_t m_conditionZoomWrites = 0;
    // ---- end of the property paths (private) ----

    // ---- Shooting, live view, geometry, AF settings and the settings blob (private) ----
    // The owner's image poll after a still release: until an image was saved or failed, or 5 s passed.
    void PollNewImageAfterRelease();
    // One release attempt loop shared by the release forms: call() until it succeeds or the retry rules stop.
    template <typename Attempt>
    long ReleaseWithRetry(Attempt attempt, bool noRetry, long timeoutMs);
    long WriteFocusModeWait(long mode);
    long WriteLongProp(const char* name, long value, bool notify, long timeoutMs);
    bool ReadLongProp(const char* name, long* out, bool fromCamera);
    bool IsAFLockedNow();
    // ---- end of shooting, live view, geometry, AF settings and the settings blob (private) ----
};
