// Opening, closing and the per-connection settings of the camera that the session thread owns.
#include <cstdio>
#include <cstring>

#include "core/BridgeGlobals.h"
#include "core/CKorvSDK.h"
#include "core/ModelDependentCalls.h"
#include "platform/DebugLog.h"
#include "platform/TextFields.h"
#include "platform/Threads.h"
#include "session/SessionThread.h"
#include "settings/RavelSettings.h"

namespace {

constexpr unsigned long kCloseDelayMs = 600;
constexpr long kCameraModeTether = 0x1;
constexpr long kCameraModeMainProgram = 0x4;

// The tether bit is enough by itself: modes 0x1 and 0x5 pass under any options. Mode 0x4 passes
// only when OPTION_MAIN_PROGRAM is set, and a mode with neither bit is refused.
bool cameraModeAccepted(long mode)
{
    if (mode & kCameraModeTether)
        return true;
    return (g_dwRavelOptions & OPTION_MAIN_PROGRAM) && (mode & kCameraModeMainProgram);
}

// The camera passed the mode check: it becomes the session's camera. Otherwise it is closed again.
long acceptOrRefuse(_RAVEL_INFO* info, RSDK_HANDLE handle, long mode, long* errorNumber)
{
    CKorvSDK* sdk = info->pKorvSDK;
    if (!cameraModeAccepted(mode)) {
        // The local handle is closed here. info->hCamera and lOpenExCameraMode are written only on
        // acceptance, so a refusal leaves the session's values as they were.
        sdk->RSDK_Close(handle);
        *errorNumber = RSDK_ERR_USB_MODE;
        return -1;
    }
    info->hCamera = handle;
    info->lOpenExCameraMode = mode;
    return 0;
}

// The SDK is asked with info->hCamera. While cameraOpen is still trying cameras, that is not the
// handle of the failed attempt, because acceptOrRefuse stores a handle only on success.
long lastErrorNumber(_RAVEL_INFO* info)
{
    long apiCode = 0;
    long error = 0;
    info->pKorvSDK->RSDK_GetErrorNumber(info->hCamera, &apiCode, &error);
    return error;
}

bool modelContainsVLM(const char* model, std::size_t size)
{
    // The match is case-sensitive and may lie anywhere in the name. An empty name does not match,
    // so such a camera counts as one the professional plug-in does not serve.
    return platform::fieldText(model, size).find("VLM") != std::string::npos;
}

}  // namespace

void notifyHost(_RAVEL_INFO* info, RSDK_HANDLE camera, long event)
{
    if (info && info->pfnNotifyProc)
        info->pfnNotifyProc(camera, event, info->pNotifyContext);
}

// Reads info->hCamera at the moment of the call, so a disconnect has to be reported before the
// handle is cleared; disconnectCamera keeps that order.
void notifyHost(_RAVEL_INFO* info, long event)
{
    if (info)
        notifyHost(info, info->hCamera, event);
}

long convRAVELERR(long errorNumber)
{
    if (errorNumber == 0)
        return RAVEL_OK;
    // Only RSDK_ERR_BUSY is passed on as busy. RSDK_ERR_BUSY_1005 becomes the general SDK error
    // here, although SetMediaRecord treats both codes as busy.
    return errorNumber == RSDK_ERR_BUSY ? RAVEL_ERR_BUSY : RAVEL_ERR_SDK;
}

// Returns 0 as soon as one camera opens and passes the mode check, with info->hCamera and
// lOpenExCameraMode filled in. The network address is tried first, then the detected cameras by
// index, if connectType has the bits for both. With nothing to try, the result stays -1 and
// *errorNumber stays 0.
long cameraOpen(_RAVEL_INFO* info, long count, long connectType, const char* address, long* errorNumber)
{
    CKorvSDK* sdk = info->pKorvSDK;
    *errorNumber = 0;
    long result = -1;
    RSDK_HANDLE handle = nullptr;
    long mode = 0;
    // A camera whose mode refuses tethering is closed and the next one tried; its 0x1015 is what the pass reports
    // (the USB-mode alert) when no camera is opened, whatever a later camera's open failed with.
    bool refused = false;
    auto openFailed = [&] {
        if (!refused)
            *errorNumber = lastErrorNumber(info);
    };
    // The lambda captures by reference, so it checks the handle and mode of the current attempt.
    // Once refused is set it stays set for the rest of the call.
    auto checkMode = [&] {
        result = acceptOrRefuse(info, handle, mode, errorNumber);
        refused = refused || result != 0;
        return result == 0;
    };
    if (connectType & RAVEL_CONNECT_NETWORK_ADDRESS) {
        char device[300];
        // detectionPass hands over at most 255 characters; with the 5 of the prefix and the
        // terminator that is 261 bytes, which fits.
        std::snprintf(device, sizeof device, "V4IP:%s", address ? address : "");
        result = sdk->RSDK_OpenEx(device, &handle, &mode, nullptr);
        if (result != 0) {
            openFailed();
        } else if (g_dwRavelOptions & OPTION_PRO_PLUGIN) {
            RSDK_DeviceInformation device{};
            if (sdk->RSDK_GetDeviceInfo(handle, &device) != 0 ||
                !modelContainsVLM(device.strModelName, sizeof device.strModelName)) {
                // A camera the professional plug-in does not serve: nothing is opened, so the pass ends without
                // a camera (a result of 0 here would send the session into reading an empty handle).
                sdk->RSDK_Close(handle);
                result = -1;
            } else if (checkMode()) {
                return 0;
            }
        } else if (checkMode()) {
            return 0;
        }
    }
    if ((connectType & (RAVEL_CONNECT_USB | RAVEL_CONNECT_NETWORK_DETECT)) && count > 0) {
        // Indexes run from 0 to count - 1: a count of 2 tries IDEX:0 and then IDEX:1. The count
        // must come from the detection just made.
        for (long i = 0; i < count; ++i) {
            if (g_dwRavelOptions & OPTION_PRO_PLUGIN) {
                char serial[256] = {};
                char model[256] = {};
                // The model is checked before opening, so cameras outside the plug-in's range are
                // never opened. The buffers start zeroed: if the call writes nothing, the model is
                // empty and the camera is skipped.
                sdk->RSDK_GetSerialNo(i, serial, model);
                if (!modelContainsVLM(model, sizeof model))
                    continue;
            }
            char device[32];
            std::snprintf(device, sizeof device, "IDEX:%ld", i);
            // An earlier round may have left the handle of a refused, already closed camera here,
            // so both outputs start afresh.
            handle = nullptr;
            mode = 0;
            result = sdk->RSDK_OpenEx(device, &handle, &mode, nullptr);
            if (result != 0) {
                openFailed();
                continue;
            }
            if (checkMode())
                return 0;
        }
    }
    if (refused)
        *errorNumber = RSDK_ERR_USB_MODE;
    return result;
}

// Resets the values that belong to one connection, so the next camera does not inherit the
// abilities of the last one. It makes no SDK call.
long clearSetting(_RAVEL_INFO* info)
{
    info->boSettingDisconnect = false;
    info->boCommonModel = false;
    info->boMFAssistSupport = false;
    info->lMFAssistMode = 0;
    info->boLiveviewSeamlessSupport = false;
    info->boRestartLiveviewForShooting = false;
    info->boErrorAnalyseAddictionSupport = false;
    info->boLiveviewLocalSupport = false;
    info->boBulkGettingProperties = false;
    info->boGetLiveviewDataSupport = false;
    if (info->pKorvSDK)
        info->pKorvSDK->boForceModeRetry = false;
    return 0;
}

// Marks the session closed without touching the camera or info->hCamera. Its callers hold
// cs_boOpen, so a reader under that lock sees boOpen and the open mode change together.
void clearOpenState(_RAVEL_INFO* info)
{
    info->boOpen = false;
    info->lOpenExCameraMode = 0;
    info->nConnectStatus = RAVEL_NOT_CONNECTED;
    info->pKorvSDK->boNetworkConnected = false;
    clearSetting(info);
}

void cameraClose(_RAVEL_INFO* info)
{
    {
        // cs_boOpen covers only the state change. It is released before disconnectCamera, which
        // calls the host and sleeps.
        SectionLock open(cs_boOpen);
        clearOpenState(info);
    }
    disconnectCamera(info);
}

void disconnectCamera(_RAVEL_INFO* info)
{
    {
        SectionLock condition(cs_cameraCondition);
        info->sCameraCondition.ptchCameraName[0] = '\0';
    }
    if (info->pfnNotifyProc) {
        // The host is told while info->hCamera still holds the handle, because the event carries
        // it. The close follows at least 600 ms later.
        notifyHost(info, NOTIFY_DISCONNECTED);
        info->lThroughImageZoom = 1;
    }
    Sleep(kCloseDelayMs);
    SectionLock close(cs_close);
    info->pKorvSDK->RSDK_Close(info->hCamera);
    info->hCamera = nullptr;
}

// Tells whether an error means the connection is lost. With boErrorAnalyseAddictionSupport only
// communication and timeout errors do; without it everything does except RSDK_ERR_BUSY, and
// RSDK_ERR_BUSY_1005 once the caller has retried.
bool IsDisconnectWithErrorCode(_RAVEL_INFO* info, long errorNumber, bool retried)
{
    if (info && info->boErrorAnalyseAddictionSupport)
        return errorNumber == RSDK_ERR_COMMUNICATION || errorNumber == RSDK_ERR_TIMEOUT;
    if (errorNumber == RSDK_ERR_BUSY)
        return false;
    if (errorNumber == RSDK_ERR_BUSY_1005 && retried)
        return false;
    return true;
}

// The result says whether the connection may be kept, not whether the setting was written:
// connectedPass closes the camera on false.
bool SetMediaRecord(_RAVEL_INFO* info, bool cardJPEG, bool cardRAW)
{
    if (!info || !info->pKorvSDK)
        return false;
    long openMode = 0;
    {
        SectionLock open(cs_boOpen);
        // With no open camera the mode counts as 0, so the tether test below returns true without
        // an SDK call.
        openMode = info->boOpen ? info->lOpenExCameraMode.load() : 0;
    }
    if (!(openMode & kCameraModeTether))
        return true;
    CKorvSDK* sdk = info->pKorvSDK;
    // Read before cs_setMediaRecord: the two locks are of one level and never nest.
    std::string model;
    std::string manufacturer;
    {
        SectionLock device(cs_cameraDeviceInfo);
        model = platform::fieldText(info->sDeviceInfo.strModelName);
        manufacturer = platform::fieldText(info->sDeviceInfo.strManufacturer);
    }
    long result = 0;
    {
        SectionLock media(cs_setMediaRecord);
        long current = 0;
        result = sdk->RSDK_GetMediaRecord(info->hCamera, &current);
        if (result == 0) {
            // JPEG with RAW gives 1, RAW alone 2, JPEG alone 3 and neither 4.
            const long wanted = cardJPEG ? (cardRAW ? 1 : 3) : (cardRAW ? 2 : 4);
            // An equal setting ends here, so the regular passes of the session thread do not
            // interrupt a running live view.
            if (wanted == current)
                return true;
            const bool liveView = info->boLiveView;
            const bool seamless = info->boLiveviewSeamlessSupport;
            // Live view is stopped around the change unless the camera supports a seamless one.
            // The order is stop, zoom to 1, write, zoom back, start.
            if (liveView && !seamless)
                setPropOfCamera(info, RSDK_API_LIVEVIEW_STOP, 0);
            long zoom = 1;
            if (model != "Q-M1" && manufacturer == "KORVALUX") {
                // If the zoom cannot be read it is taken as 1, which skips both the change and the
                // restore.
                if (getPropOfCamera(info, RSDK_API_THROUGH_IMAGE_ZOOM_GET, 1, &zoom) != 0)
                    zoom = 1;
                if (zoom != 1)
                    setPropOfCamera(info, RSDK_API_THROUGH_IMAGE_ZOOM_SET, 1, 1L);
            }
            result = sdk->RSDK_SetMediaRecord(info->hCamera, wanted);
            // The zoom and live view are restored whether or not the write succeeded; result is
            // judged only afterwards.
            if (zoom != 1)
                setPropOfCamera(info, RSDK_API_THROUGH_IMAGE_ZOOM_SET, 1, zoom);
            if (liveView) {
                // A seamless camera was not stopped, so no restart is due. Otherwise the restart
                // flag is cleared only if the start call succeeds.
                if (seamless)
                    info->boRestartLiveView = false;
                else if (setPropOfCamera(info, liveViewStartCode(info), 0) == 0)
                    info->boRestartLiveView = false;
            }
        }
    }
    if (result == 0)
        return true;
    // Only -1 leads to a look at the error code. Any other non-zero result counts as a lost
    // connection.
    if (result != -1)
        return false;
    const long error = lastErrorNumber(info);
    debugmsg("SetMediaRecord Failed. ErrorCode=[0x%04lx]", error);
    if (info->boErrorAnalyseAddictionSupport)
        return !(error == RSDK_ERR_COMMUNICATION || error == RSDK_ERR_TIMEOUT);
    return error == RSDK_ERR_BUSY_1005 || error == RSDK_ERR_BUSY;
}

long GetImageInfomation(_RAVEL_INFO* info)
{
    // The model module checks the buffers against the sizes it knows for these codes (256 and 257, 256).
    const long copyright = getPropOfCamera(info, RSDK_API_COPYRIGHT_GET, 2, info->ptchCopyright1, info->ptchCopyright2);
    // The terminators are set whatever the read returned, so both fields can be used as C strings
    // even after a failure.
    info->ptchCopyright1[RAVEL_COPYRIGHT1_TEXT - 1] = '\0';
    info->ptchCopyright2[RAVEL_COPYRIGHT2_TEXT - 1] = '\0';
    if (copyright == -1)
        return -1;
    const long comment = getPropOfCamera(info, RSDK_API_USER_COMMENT_GET, 1, info->ptchUserComment);
    info->ptchUserComment[RAVEL_USER_COMMENT_TEXT - 1] = '\0';
    return comment;
}

long SetImageInfomation(_RAVEL_INFO* info, const char* copyright1, const char* copyright2, const char* userComment)
{
    setPropOfCamera(info, RSDK_API_COPYRIGHT_SET, 2, copyright1, copyright2);
    return setPropOfCamera(info, RSDK_API_USER_COMMENT_SET, 1, userComment);
}
