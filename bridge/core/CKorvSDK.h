#pragma once
// The bridge's binding of the camera SDK module "QVLMAPI.bundle": one typed pointer per bound RSDK_ function,
// the recursive lock under which the exports do their SDK work, and what the release wrappers carry from one
// release to the next. The rest of the bridge reaches the SDK only through this table.
#include <atomic>
#include <cstdint>

#include "platform/CriticalSection.h"
#include "platform/RavelCriticalSection.h"
#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"
#include "ravel/RavelTypes.h"
#include "sdk/RSDKAPI.h"

// The bound names in binding order. RSDK_Release and RSDK_ReleaseEx take two slots each (see the class).
// clang-format off
#define KORV_SDK_ENTRY_POINTS(X)                                                                                  \
    X(RSDK_Init) X(RSDK_Exit) X(RSDK_Detect) X(RSDK_Open) X(RSDK_Close) X(RSDK_PowerOFF) X(RSDK_GetErrorNumber)   \
    X(RSDK_GetVersionString) X(RSDK_GetDeviceInfo) X(RSDK_GetDeviceInfoEx) X(RSDK_WriteDeviceName)              \
    X(RSDK_GetFirmwareVersion) X(RSDK_GetLensInfo) X(RSDK_GetLensVersion) X(RSDK_CapPriorityMode)               \
    X(RSDK_SetPriorityMode) X(RSDK_GetPriorityMode) X(RSDK_CapRelease) X(RSDK_CapReleaseEx) X(RSDK_Release)     \
    X(RSDK_ReleaseEx) X(RSDK_GetReleaseStatus) X(RSDK_ReadImageInfo) X(RSDK_ReadImage) X(RSDK_ReadPreview)      \
    X(RSDK_DeleteImage) X(RSDK_GetBufferCapacity) X(RSDK_CapAEMode) X(RSDK_SetAEMode) X(RSDK_GetAEMode)         \
    X(RSDK_CapShutterSpeed) X(RSDK_SetShutterSpeed) X(RSDK_GetShutterSpeed) X(RSDK_CapExposureBias)             \
    X(RSDK_SetExposureBias) X(RSDK_GetExposureBias) X(RSDK_CapDynamicRange) X(RSDK_SetDynamicRange)             \
    X(RSDK_GetDynamicRange) X(RSDK_CapSensitivity) X(RSDK_SetSensitivity) X(RSDK_GetSensitivity)                \
    X(RSDK_CapMeteringMode) X(RSDK_SetMeteringMode) X(RSDK_GetMeteringMode) X(RSDK_CapLensZoomPos)              \
    X(RSDK_GetLensZoomPos) X(RSDK_SetLensZoomPos) X(RSDK_CapWBMode) X(RSDK_SetWBMode) X(RSDK_GetWBMode)         \
    X(RSDK_CapWBColorTemp) X(RSDK_SetWBColorTemp) X(RSDK_GetWBColorTemp) X(RSDK_CapMediaRecord)                 \
    X(RSDK_SetMediaRecord) X(RSDK_GetMediaRecord) X(RSDK_CapForceMode) X(RSDK_SetForceMode)                     \
    X(RSDK_CapDriveMode) X(RSDK_GetDriveMode) X(RSDK_SetDriveMode) X(RSDK_CapAperture) X(RSDK_SetAperture)      \
    X(RSDK_GetAperture) X(RSDK_CapMode) X(RSDK_SetMode) X(RSDK_GetMode) X(RSDK_CapProp) X(RSDK_SetProp)         \
    X(RSDK_GetProp) X(RSDK_SetBackupSettings) X(RSDK_GetBackupSettings) X(RSDK_OpenEx) X(RSDK_GetSerialNo)      \
    X(RSDK_PassOverImage)
// clang-format on

// SDK error numbers the bridge's rules test.
enum : long {
    RSDK_ERR_BUSY_1005 = 0x1005,
    RSDK_ERR_BUSY = 0x1006,
    RSDK_ERR_USB_MODE = 0x1015,         // the camera's USB mode does not allow tethering
    RSDK_ERR_RELEASE_REFUSED = 0x1016,  // force mode helps
    RSDK_ERR_COMMUNICATION = 0x2001,
    RSDK_ERR_TIMEOUT = 0x2002,  // communication lost; also a release whose image did not arrive in time
};

// Binding results (GetError).
enum : int {
    KORV_SDK_BOUND = 0,
    KORV_SDK_NOT_LOADED = -1,
    KORV_SDK_MISSING_ENTRY = -2,
};

class CKorvSDK {
public:
    // Binds "<folder of the module path><subfolder>QVLMAPI.bundle"; the subfolder is made to begin and end with
    // '/' (NULL gives "/"). The module argument is not used: the module path is the one SetModulePath stored.
    CKorvSDK(void* module, const char* subfolder, NotifyProc callback, void* context);
    virtual ~CKorvSDK();
    CKorvSDK(const CKorvSDK&) = delete;
    CKorvSDK& operator=(const CKorvSDK&) = delete;

    int GetError() const { return lError; }
    HMODULE GetHModule() const { return hModule; }
    void EnterCriticalSection() { ::EnterCriticalSection(&criticalSection); }
    void LeaveCriticalSection() { ::LeaveCriticalSection(&criticalSection); }
    void LogMsg(int level, const char* text) {}

    // The release time-out for a shutter-speed code in microseconds: twice the code's exposure time + 30 s.
    static long GetMaxExposureTime(long shutterSpeedCode);
    bool IsRetryWithErrorCode(long errorNumber, bool retried) const;
    // With force-mode retry on and error 0x1016: sets force mode 1 on the camera (a failure is only logged) and
    // answers true; otherwise false.
    bool IsRetryBySetForceModeShoot(RSDK_HANDLE camera, long errorNumber);

    // The SDK path this object binds (or tried to).
    const char* ModulePath() const { return m_modulePath; }

    NotifyProc pfnNotify = nullptr;
    void* pContext = nullptr;
    std::atomic<std::int64_t> llExposureStartTime{0};  // µs on the release clock when the last exposure began
    // The camera whose last release was a bulb start: only its bulb end may wait for as long as that exposure ran.
    std::atomic<RSDK_HANDLE> hBulbStartCamera{nullptr};
    std::int64_t llReleaseTimeout = 0;  // µs a release may wait for its image; cs_ExposureTime
    int lError = KORV_SDK_BOUND;
    CRITICAL_SECTION criticalSection;
    HMODULE hModule = nullptr;
    std::atomic<bool> boForceModeRetry{false};    // extended error analysis: 0x1016 gets one force-mode retry
    std::atomic<bool> boShutDown{false};          // the host shuts down: release-status polling ends with -1
    std::atomic<bool> boNetworkConnected{false};  // the open camera is connected over the network

    // The entry-point table. Callers pass the open camera's handle first. RSDK_Release and RSDK_ReleaseEx hold
    // the bridge's wrappers (replace_RSDK_Release, replace_RSDK_ReleaseEx); the module's own functions are in
    // RSDK_ReleaseModule and RSDK_ReleaseExModule, called only by the retry family.
#define KORV_SDK_DECLARE_SLOT(name) decltype(&::name) name = nullptr;
    KORV_SDK_ENTRY_POINTS(KORV_SDK_DECLARE_SLOT)
#undef KORV_SDK_DECLARE_SLOT
    decltype(&::RSDK_Release) RSDK_ReleaseModule = nullptr;
    decltype(&::RSDK_ReleaseEx) RSDK_ReleaseExModule = nullptr;

private:
    void bind();
    char m_modulePath[4096] = {};
};

// The current binding object (one at a time), NULL when there is none.
extern "C" RAVEL_EXPORT CKorvSDK* g_pKorvSDK;
// Guards llReleaseTimeout between a polling release and a cancel made on another thread.
extern "C" RAVEL_EXPORT RavelCriticalSection cs_ExposureTime;

void replace_Init(CKorvSDK* sdk);
void replace_Exit();
void* GetProcAddressWithIndirection(void* module, const char* name, void** out, void* extra);

// The release wrappers, in the table's release slots.
long replace_RSDK_Release(RSDK_HANDLE camera, long releaseMode, long* shotOption, long* afStatus);
long replace_RSDK_ReleaseEx(RSDK_HANDLE camera, long releaseMode, long* shotOption, long* status);
// Whether the last failure of a release wrapper on this thread was the wrapper's own (a time-out, a shut-down, an
// extended release that started no capture) rather than the SDK's: no SDK error number belongs to it.
bool ReleaseFailureIsWrappers();
// The retry family: repeat the call every 100 ms while the camera answers busy, within the time limit (0.5 s for
// the releases, timeoutMs for the shutter speed), with one force-mode retry for a refused release.
long retry_RSDK_Release(RSDK_HANDLE camera, long releaseMode, long* shotOption, long* afStatus);
long retry_RSDK_ReleaseEx(RSDK_HANDLE camera, long releaseMode, long* shotOption, long* status);
long retry_GetShutterSpeed(RSDK_HANDLE camera, long* shutterSpeed, long* bulb, long timeoutMs);
// Whether the camera's release-mode list holds 15 (release cancel).
bool IsShootCancelSupport(RSDK_HANDLE camera);
bool IsShootCancelSupportEx(RSDK_HANDLE camera);

// Locks the binding object's lock for a scope.
class KorvSDKLock {
public:
    explicit KorvSDKLock(CKorvSDK* sdk) : m_sdk(sdk)
    {
        if (m_sdk)
            m_sdk->EnterCriticalSection();
    }
    ~KorvSDKLock()
    {
        if (m_sdk)
            m_sdk->LeaveCriticalSection();
    }
    KorvSDKLock(const KorvSDKLock&) = delete;
    KorvSDKLock& operator=(const KorvSDKLock&) = delete;

private:
    CKorvSDK* m_sdk;
};
