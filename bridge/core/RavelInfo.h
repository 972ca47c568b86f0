#pragma once
// The session state behind the host's handle. The host holds it only as an opaque pointer, so its layout is the
// bridge's own: fields that the host's threads, the session thread and the exports touch without a common lock
// are atomics, the rest are guarded by the bridge's critical sections as noted.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/WinTypes.h"
#include "ravel/CameraCondition.h"
#include "ravel/RavelProperty.h"
#include "ravel/RavelTypes.h"
#include "sdk/RSDKCameraAPI.h"

class CKorvSDK;

constexpr std::size_t RAVEL_LIVEVIEW_BUFFER_SIZE = 0x100000;  // one half of the live-view double buffer
constexpr std::size_t RAVEL_COPYRIGHT1_TEXT = 256;
constexpr std::size_t RAVEL_COPYRIGHT2_TEXT = 257;
constexpr std::size_t RAVEL_USER_COMMENT_TEXT = 256;

// nConnectStatus
enum : std::uint32_t {
    RAVEL_NOT_CONNECTED = 0,
    RAVEL_CONNECTED_USB = 1,      // opened with connection type 1
    RAVEL_CONNECTED_NETWORK = 2,  // opened with any other connection type
};

struct _RAVEL_INFO {
    CKorvSDK* pKorvSDK = nullptr;               // the SDK binding, owned; NULL when binding failed
    std::atomic<bool> boOpen{false};            // a camera is open and reported; changed under cs_boOpen
    RSDK_DeviceInformation sDeviceInfo{};       // the open camera's device record; cs_cameraDeviceInfo
    std::atomic<RSDK_HANDLE> hCamera{nullptr};  // SDK handle of the open camera; written by the session thread
    _RAVEL_PROPERTY sProperty{};                // the session's copy of the settings
    _CAMERA_CONDITION sCameraCondition{};       // cs_cameraCondition; the first 256 bytes are the camera name
    HANDLE hSessionThread = nullptr;
    HANDLE hStopEvent = nullptr;              // automatic reset; stops the session thread
    std::atomic<bool> boCommonModel{false};   // Shoot leaves the live-view zoom alone
    std::atomic<bool> boSleep{false};         // the computer sleeps: the session thread idles
    std::atomic<bool> boUseSerialTag{false};  // "UseSerialTag": ReadImage leaves the camera names alone
    NotifyProc pfnNotifyProc = nullptr;       // the host's callback, may be NULL
    void* pNotifyContext = nullptr;
    std::atomic<long> lIntervalWifiSessionThread{-1};
    std::atomic<bool> boSettingDisconnect{false};  // close the camera right after its next connection
    std::atomic<long> lAppPriorityMode{1};         // the priority mode the host wants (1 camera, 2 computer)
    // Held while the host changes the priority mode (the camera's, then lAppPriorityMode); the image pass's restore
    // of the host's mode passes over a change in progress instead of undoing it.
    std::mutex priorityChange;
    std::atomic<bool> boLiveView{false};
    std::atomic<bool> boRestartLiveView{false};
    std::atomic<std::int32_t> shootMode{0};
    // Live-view double buffer, guarded by the CKorvSDK lock.
    std::uint8_t liveViewBuffer[2][RAVEL_LIVEVIEW_BUFFER_SIZE]{};
    long lLiveViewSize[2]{};                       // bytes held in each half; 0 = empty
    std::int32_t nLiveViewIndex = 0;               // the half the host reads next
    char ptchCopyright1[RAVEL_COPYRIGHT1_TEXT]{};  // the camera's "Copyright" texts (RSDK_API_COPYRIGHT_GET)
    char ptchCopyright2[RAVEL_COPYRIGHT2_TEXT]{};
    char ptchUserComment[RAVEL_USER_COMMENT_TEXT]{};  // the camera's "UserComment" (RSDK_API_USER_COMMENT_GET)
    std::atomic<bool> boDummyShoot{false};            // a dummy-shoot waiter wants the next image
    // Shot counter of the image handed to the dummy-shoot waiter; valid only while boDummyShootHandedOff is set,
    // so that an image whose counter happens to be 0 is never taken for it.
    std::atomic<std::uint32_t> nDummyShootCounter{0};
    std::atomic<bool> boDummyShootHandedOff{false};
    // Still pictures that were queued when the dummy shot was asked for: they come before its picture and still
    // go to the host.
    std::atomic<long> lDummyShootQueued{0};
    HANDLE hDummyShootEvent = nullptr;       // manual reset, signalled for the dummy-shoot waiter
    std::atomic<long> lThroughImageZoom{0};  // set to 1 at each disconnection
    std::atomic<std::uint32_t> nConnectStatus{RAVEL_NOT_CONNECTED};
    int fdLock = -1;  // the locked lock file, -1 when none
    std::atomic<bool> boCanShoot{true};
    std::atomic<long> lShootFrameNum{0};  // RSDK_GetBufferCapacity's counts
    std::atomic<long> lTotalFrameNum{0};
    std::atomic<long> lOpenExCameraMode{0};    // camera mode of the open camera; 0 when closed
    std::atomic<long> lSavedPriorityValue{0};  // RSDK_API_PRIORITY_VALUE_GET's value while the computer holds priority
    long lSkipCountJPEG = 0;                   // JPEG and HEIF images deleted without transfer, 0 to 2
    long lSkipCountRAW = 0;                    // RAW images deleted without transfer, 0 to 2
    bool boSkipReported = false;               // event 112 has been sent
    std::atomic<bool> boMFAssistSupport{false};
    std::atomic<long> lMFAssistMode{0};  // MF-assist mode saved before live view changed it
    std::atomic<bool> boLiveviewSeamlessSupport{false};
    std::atomic<bool> boRestartLiveviewForShooting{false};
    std::atomic<bool> boErrorAnalyseAddictionSupport{false};  // only 0x2001 and 0x2002 mean the camera is lost
    std::atomic<bool> boTransferHEIFSupport{true};
    std::atomic<bool> boLiveviewLocalSupport{false};  // live view starts with RSDK_API_LIVEVIEW_START_LOCAL
    std::atomic<bool> boAbortGetCameraCondition{false};
    std::atomic<bool> boAbortReadImage{false};
    std::atomic<bool> boBulkGettingProperties{false};
    std::atomic<bool> boGetLiveviewDataSupport{false};
};
