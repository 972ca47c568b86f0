// The frame of the bridge's plain exports: the session state's life, the connection queries and the sleep
// notification.
#include <cstring>
#include <new>

#include "core/BridgeGlobals.h"
#include "core/CKorvSDK.h"
#include "core/SingleInstanceLock.h"
#include "host/RunLoop.h"
#include "host/Thread.h"
#include "platform/DebugLog.h"
#include "platform/Events.h"
#include "platform/Handles.h"
#include "platform/PrivateRuntimeFolder.h"
#include "platform/Threads.h"
#include "ravel/RavelAPI.h"
#include "session/SessionThread.h"

namespace {

constexpr const char* kLogFileName = "kv_plugin.log";
constexpr unsigned long kThreadEndWaitMs = 60000;
constexpr unsigned long kCloseDelayMs = 600;
constexpr unsigned long kMainThreadStepMs = 10;

// Waits for the session thread to end. On the main thread the main run loop keeps turning meanwhile: the thread
// may be showing or hiding its alert through the main queue.
long waitForThread(HANDLE thread, unsigned long milliseconds)
{
    if (!host::isMainThread())
        return WaitForSingleObject(thread, milliseconds);
    // The time limit counts the waiting steps, not the time the run loop spends on its work, so
    // the real wait can be longer. With 60000 ms, the loop gives up after the step at which waited
    // has reached 60000.
    for (unsigned long waited = 0;; waited += kMainThreadStepMs) {
        const long result = WaitForSingleObject(thread, kMainThreadStepMs);
        if (result != WAIT_TIMEOUT || waited >= milliseconds)
            return result;
        host::RunLoop::main().runFor(0.0);
    }
}

}  // namespace

extern "C" {

// Once the state is allocated, a failure leaves it in *handle with whatever was made so far. The
// host must therefore call Exit after a failed Init too; Exit skips the parts that were never
// made.
int Init(_RAVEL_INFO** handle, NotifyProc callback, void* context)
{
    InitLogFile(platform::debugLogPath(kLogFileName).c_str());
    debugmsg("Init start");
    if (!handle)
        return RAVEL_ERR_NO_HANDLE;
    auto* info = new (std::nothrow) _RAVEL_INFO();
    *handle = info;
    if (!info)
        return RAVEL_ERR_FAILED;
    info->hDummyShootEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    info->pfnNotifyProc = callback;
    info->pNotifyContext = context;
    info->lIntervalWifiSessionThread = -1;
    info->lAppPriorityMode = 1;
    info->fdLock = -1;
    info->boCanShoot = true;
    info->boTransferHEIFSupport = true;

    info->pKorvSDK = new CKorvSDK(nullptr, "/", callback, context);
    // An unbound SDK object is deleted at once, so a pKorvSDK that is not NULL means the binding
    // succeeded. The exports rely on this when they test the pointer.
    if (info->pKorvSDK->GetError() != KORV_SDK_BOUND) {
        delete info->pKorvSDK;
        info->pKorvSDK = nullptr;
        return RAVEL_ERR_FAILED;
    }
    // Taken before the session thread starts, so a second host of the same user gets
    // RAVEL_ERR_LOCKED without ever running a session.
    info->fdLock = SyncLock();
    if (info->fdLock == -1)
        return RAVEL_ERR_LOCKED;
    // Must exist before the thread starts, since the thread gets info and is stopped through this
    // event.
    info->hStopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = _beginthreadex(nullptr, 0, ThreadSession, info, 0, nullptr);
    if (thread == nullptr || thread == INVALID_HANDLE_VALUE)
        return RAVEL_ERR_THREAD;
    info->hSessionThread = thread;
    return RAVEL_OK;
}

// Takes the session down in dependency order: first the thread, then the SDK binding it uses, then
// the lock, and the state itself last. A null or already cleared handle counts as done.
int Exit(_RAVEL_INFO** handle)
{
    if (!handle || !*handle)
        return RAVEL_OK;
    _RAVEL_INFO* info = *handle;
    if (info->hDummyShootEvent) {
        CloseHandle(info->hDummyShootEvent);
        info->hDummyShootEvent = nullptr;
    }
    if (info->hSessionThread) {
        SetEvent(info->hStopEvent);
        debugmsg("waiting SessionThread start");
        const long result = waitForThread(info->hSessionThread, kThreadEndWaitMs);
        if (result != WAIT_OBJECT_0) {
            debugmsg("timeout SessionThread end dRet=[%ld]", result);
            // The thread may still be using info and the SDK, so neither is freed. The handle
            // stays valid and the host can call Exit again, which signals the stop event once
            // more.
            return RAVEL_ERR_BUSY;
        }
        debugmsg("waiting SessionThread end");
        // Joined, not only waited for: the thread's last steps run in this bundle's code, which the host may
        // unload as soon as Exit returns.
        unsigned long code = 0;
        GetExitCodeThread(info->hSessionThread, &code);
        CloseHandle(info->hSessionThread);
        info->hSessionThread = nullptr;
    }
    // Also the stop event of an Init whose thread did not start.
    if (info->hStopEvent) {
        CloseHandle(info->hStopEvent);
        info->hStopEvent = nullptr;
    }
    delete info->pKorvSDK;
    info->pKorvSDK = nullptr;
    // Released only after the SDK binding is gone, so another host cannot take the lock while this
    // one still holds the SDK.
    if (info->fdLock != -1) {
        SyncUnlock(info->fdLock);
        info->fdLock = -1;
    }
    delete info;
    *handle = nullptr;
    return RAVEL_OK;
}

int IsCameraConnect(_RAVEL_INFO** handle, bool* connected)
{
    // Written before the checks, so the host reads false on every error path. A closed camera is
    // reported as RAVEL_ERR_NO_HANDLE too, not as RAVEL_OK with false.
    if (connected)
        *connected = false;
    if (!handle || !*handle)
        return RAVEL_ERR_NO_HANDLE;
    SectionLock open(cs_boOpen);
    if (!(*handle)->boOpen)
        return RAVEL_ERR_NO_HANDLE;
    if (connected)
        *connected = true;
    return RAVEL_OK;
}

int GetDeviceInfo(_RAVEL_INFO** handle, RSDK_DeviceInformation* out)
{
    if (!handle || !*handle)
        return RAVEL_ERR_NO_HANDLE;
    _RAVEL_INFO* info = *handle;
    SectionLock open(cs_boOpen);
    if (!info->boOpen)
        return RAVEL_ERR_NO_HANDLE;
    if (out) {
        // Taken inside cs_boOpen, which stays held during the copy, so the camera cannot be marked
        // closed halfway through. Keep this order wherever both are needed.
        SectionLock device(cs_cameraDeviceInfo);
        *out = info->sDeviceInfo;
    }
    return RAVEL_OK;
}

int ReceiveNotification(_RAVEL_INFO** handle, bool sleep)
{
    debugmsg("Receive Notification Start.");
    if (!handle || !*handle) {
        debugmsg("Receive Notification Finish With Error.");
        return RAVEL_ERR_NO_HANDLE;
    }
    _RAVEL_INFO* info = *handle;
    // The SDK lock comes first, then cs_boOpen, then cs_cameraCondition. GetLiveviewData also
    // takes the SDK lock before cs_boOpen; reversing the order in one place could deadlock.
    KorvSDKLock sdkLock(info->pKorvSDK);
    if (sleep) {
        debugmsg("  Receive Sleep Notification.");
        // Set before the camera is closed, so that the session thread is told to idle before it
        // can find the camera gone.
        info->boSleep = true;
        SectionLock open(cs_boOpen);
        if (info->boOpen && info->pKorvSDK) {
            debugmsg("    Device Disconnecte Start!");
            // Cleared before the close, so that exports testing boOpen turn away instead of using
            // a handle about to become invalid. They block on cs_boOpen through the 600 ms delay,
            // because it is held until the close is done.
            info->boOpen = false;
            info->lOpenExCameraMode = 0;
            {
                SectionLock condition(cs_cameraCondition);
                // Only the name is emptied; the exposure values stay, and GetCameraCondition still
                // copies them out with its error.
                info->sCameraCondition.ptchCameraName[0] = '\0';
            }
            Sleep(kCloseDelayMs);
            info->pKorvSDK->RSDK_Close(info->hCamera);
            info->hCamera = nullptr;
            debugmsg("    Device Disconnecte Finish!");
        }
    } else {
        debugmsg("    Receive Wakeup Notification.");
        // Waking only clears the flag; no camera is reopened here.
        info->boSleep = false;
    }
    debugmsg("Receive Notification Finish.");
    return RAVEL_OK;
}
}
