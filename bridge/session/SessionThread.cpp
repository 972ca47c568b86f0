// The session thread: starts the SDK, then once per pass re-reads the settings and either checks the open camera
// (device information, media record) or detects and opens one as the settings say, telling the host when a
// camera is connected (event 100) or disconnected (event 7).
#include "session/SessionThread.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/BridgeGlobals.h"
#include "core/CKorvSDK.h"
#include "platform/DebugLog.h"
#include "platform/Handles.h"
#include "platform/TextFields.h"
#include "platform/Threads.h"
#include "session/UsbModeAlert.h"
#include "settings/RavelSettings.h"

namespace {

constexpr unsigned long kCloseDelayMs = 600;
constexpr unsigned long kSwitchPauseMs = 5000;
constexpr unsigned long kNetworkPassMs = 1000;
constexpr unsigned long kIdlePassMs = 5000;
constexpr time_t kAlertQuietSeconds = 5;

// Names tried, in order, to name a camera that refuses tethering.
constexpr const char* kProModels[] = {"VLM 40A", "VLM 40B", "VLM 90", "VLM90A", "VLM40A II"};
constexpr const char* kAllModels[] = {"VLM 40A", "VLM 40B", "VLM 90", "VLM90A", "VLM40A II", "Q-N10", "Q-V1",
                                      "Q-Ar2",   "Q-Ar3",   "Q-M4",   "Q-M3",   "Q-M2",      "Q-M1"};

struct SessionLocals {
    char rememberedAddress[256] = {};  // the last camera opened with connection type bit 0x10
    time_t lastAlert = 0;
};

// Asks the SDK to detect each known name in turn and returns the first one it finds. Array order
// therefore decides when several cameras are attached. If none answers, a fixed name is returned,
// so the alert has a model to show.
std::string refusingModelName(_RAVEL_INFO* info, long connectType)
{
    const bool pro = g_dwRavelOptions & OPTION_PRO_PLUGIN;
    const char* const* names = pro ? kProModels : kAllModels;
    const std::size_t count = pro ? std::size(kProModels) : std::size(kAllModels);
    for (std::size_t i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s", names[i]);
        long found = 0;
        if (info->pKorvSDK->RSDK_Detect(connectType, nullptr, name, &found) == 0 && found > 0)
            return names[i];
    }
    return pro ? "VLM 40A" : "Q-M2";
}

// The user switched between USB and the network: the open connection is dropped.
void checkConnectionTypeSwitch(_RAVEL_INFO* info)
{
    // The SDK lock is taken before cs_boOpen, and both are held until the function returns.
    KorvSDKLock sdkLock(info->pKorvSDK);
    SectionLock open(cs_boOpen);
    const long type = info->sProperty.connectType;
    const std::uint32_t status = info->nConnectStatus;
    // A USB connection is dropped for any other type, a network connection only for USB. Moving
    // between network types keeps the camera, and an unconnected session never gets past this
    // test.
    if (!((status == RAVEL_CONNECTED_USB && type != RAVEL_CONNECT_USB) ||
          (status == RAVEL_CONNECTED_NETWORK && type == RAVEL_CONNECT_USB)))
        return;
    // These are the two steps of cameraClose, called directly because cs_boOpen is already held.
    // boOpen is now false, so the same pass goes on to detectionPass with the new type.
    clearOpenState(info);
    disconnectCamera(info);
    // Together with the 600 ms in disconnectCamera, other users of cs_boOpen wait at least 5.6
    // seconds for a switch.
    Sleep(kSwitchPauseMs);
}

void connectedPass(_RAVEL_INFO* info)
{
    // Held for the whole pass, so code that takes the same lock cannot run between the check and
    // the media-record change.
    SectionLock backup(cs_BackupSettings[0]);
    CKorvSDK* sdk = info->pKorvSDK;
    RSDK_DeviceInformation scratch{};
    // The call serves as a sign of life: its data is dropped and info->sDeviceInfo stays as
    // detectionPass stored it.
    if (sdk->RSDK_GetDeviceInfo(info->hCamera, &scratch) == -1) {
        long apiCode = 0;
        long error = 0;
        sdk->RSDK_GetErrorNumber(info->hCamera, &apiCode, &error);
        // An error that does not mean a lost camera, such as RSDK_ERR_BUSY, lets the pass continue
        // with the settings.
        const bool lost = info->boErrorAnalyseAddictionSupport
                              ? (error == RSDK_ERR_COMMUNICATION || error == RSDK_ERR_TIMEOUT)
                              : error != RSDK_ERR_BUSY;
        if (lost) {
            debugmsg("ThreadSession:RSDK_GetDeviceInfo Failed. ErrorCode=[0x%04lx]", error);
            cameraClose(info);
            return;
        }
    }
    // The settings are read again so that a changed JPEG or RAW choice reaches the open camera in
    // this pass.
    ReadProperty(&info->sProperty);
    if (!SetMediaRecord(info, info->sProperty.boCardJPEG, info->sProperty.boCardRAW))
        cameraClose(info);
}

// Closes a camera that was opened but not yet announced. No event is sent, because the host has
// not had NOTIFY_CONNECTED, and boOpen needs no reset, because it is not set yet.
void closeUnusable(_RAVEL_INFO* info)
{
    Sleep(kCloseDelayMs);
    info->pKorvSDK->RSDK_Close(info->hCamera);
    info->hCamera = nullptr;
}

void detectionPass(_RAVEL_INFO* info, SessionLocals& locals)
{
    CKorvSDK* sdk = info->pKorvSDK;
    {
        SectionLock condition(cs_cameraCondition);
        std::memset(&info->sCameraCondition, 0, sizeof info->sCameraCondition);
    }
    char address[256] = {};
    long count = 0;
    // A local copy: the remembered address may replace the type for this pass without changing the
    // user's setting.
    long type = info->sProperty.connectType;
    if (info->sProperty.wifiDetectionMethod == 1)
        platform::copyTextField(address, platform::fieldText(info->sProperty.ptchCameraIPAddress));
    char* detectAddress = nullptr;
    // Once a camera has been found by network detection, later passes go straight to its address.
    // That address also replaces one copied from the settings above.
    if ((type & RAVEL_CONNECT_NETWORK_DETECT) && locals.rememberedAddress[0]) {
        platform::copyTextField(address, platform::fieldText(locals.rememberedAddress));
        type = RAVEL_CONNECT_NETWORK_ADDRESS;
        debugmsg("ThreadSession:RSDK_Detect(%ld,IP=[%s]) calll", type, address);
        detectAddress = address;
    } else if (type & RAVEL_CONNECT_NETWORK_ADDRESS) {
        debugmsg("ThreadSession:RSDK_Detect(%ld,IP=[%s]) calll", type, address);
        detectAddress = address;
    } else {
        debugmsg("ThreadSession:RSDK_Detect(%ld) calll", type);
    }
    if (sdk->RSDK_Detect(type, detectAddress, nullptr, &count) != 0 || count <= 0) {
        HideMtpMessage(nullptr, nullptr, &locals.lastAlert);
        locals.lastAlert = time(nullptr);
        info->hCamera = nullptr;
        // Forgetting the address makes the next pass search the network again, so a camera that
        // has moved to another address can be found.
        locals.rememberedAddress[0] = '\0';
        return;
    }
    long error = 0;
    if (cameraOpen(info, count, type, address, &error) != 0) {
        debugmsg("ThreadSession:RSDK_Open Failed. ErrorCode=[0x%04lx]", error);
        if (error == RSDK_ERR_USB_MODE) {
            debugmsg("ThreadSession:RSDK_Open MTPMode");
            // The refused camera is already closed, so its name is found by detection, with the
            // same connection type as this pass.
            const std::string model = refusingModelName(info, type);
            ShowMtpMessage(nullptr, nullptr, &locals.lastAlert, model.c_str());
        }
        info->hCamera = nullptr;
        return;
    }
    HideMtpMessage(nullptr, nullptr, &locals.lastAlert);
    RSDK_DeviceInformation scratch{};
    debugmsg("ThreadSession:RSDK_GetDeviceInfo calll");
    // The information is needed for everything that follows, so a failed read gives the camera up.
    // Under OPTION_MAIN_PROGRAM one model is turned away by its exact name.
    if (sdk->RSDK_GetDeviceInfo(info->hCamera, &scratch) != 0 ||
        ((g_dwRavelOptions & OPTION_MAIN_PROGRAM) && platform::fieldText(scratch.strModelName) == "Vantelo R8Max")) {
        closeUnusable(info);
        return;
    }
    // Stored only when this pass really searched. After an open by remembered address, type holds
    // the address bit instead and the stored text stays as it is.
    if (type & RAVEL_CONNECT_NETWORK_DETECT)
        platform::copyTextField(locals.rememberedAddress, platform::fieldText(scratch.strIPAddress));
    ReadProperty(&info->sProperty);
    ReadUseSerialTag(info);
    {
        SectionLock device(cs_cameraDeviceInfo);
        // Later SetMediaRecord calls read the model and manufacturer from this copy under the same
        // lock.
        info->sDeviceInfo = scratch;
    }
    if (!SetMediaRecord(info, info->sProperty.boCardJPEG, info->sProperty.boCardRAW)) {
        closeUnusable(info);
        return;
    }
    {
        // Both texts come from the camera: the name is cut to its field.
        SectionLock condition(cs_cameraCondition);
        const std::string name = platform::fieldText(scratch.strManufacturer) + " " +
                                 platform::fieldText(scratch.strModelName);
        platform::copyTextField(info->sCameraCondition.ptchCameraName, name);
    }
    {
        SectionLock open(cs_boOpen);
        // Set only once the name and device information are in place. From here on the thread runs
        // connectedPass instead of detecting.
        info->boOpen = true;
    }
    const std::string interface = platform::fieldText(scratch.strInterface);
    // rfind with position 0 matches only at the start of the text, so an interface beginning with
    // IP or ET counts as network. passWait uses the flag to choose the shorter interval.
    sdk->boNetworkConnected = interface.rfind("IP", 0) == 0 || interface.rfind("ET", 0) == 0;
    GetImageInfomation(info);
    notifyHost(info, NOTIFY_CONNECTED);
    // Taken from the setting and not from type, which may have been rewritten above.
    // checkConnectionTypeSwitch compares this status with the same setting on later passes.
    info->nConnectStatus = info->sProperty.connectType == RAVEL_CONNECT_USB ? RAVEL_CONNECTED_USB
                                                                            : RAVEL_CONNECTED_NETWORK;
    // The camera is closed again right after being announced; cameraClose clears the flag through
    // clearSetting.
    if (info->boSettingDisconnect)
        cameraClose(info);
}

// An open network camera is checked every 1000 ms; USB, or no camera at all, gives 5000 ms.
unsigned long passWait(_RAVEL_INFO* info)
{
    SectionLock open(cs_boOpen);
    return (info->boOpen && info->pKorvSDK->boNetworkConnected) ? kNetworkPassMs : kIdlePassMs;
}

}  // namespace

// The argument is the session's _RAVEL_INFO, with pKorvSDK and hStopEvent already set. The return
// value is 0 on every path, so it does not tell whether the SDK started.
unsigned long ThreadSession(void* argument)
{
    auto* info = static_cast<_RAVEL_INFO*>(argument);
    CKorvSDK* sdk = info->pKorvSDK;
    {
        SectionLock open(cs_boOpen);
        info->boOpen = false;
        info->lOpenExCameraMode = 0;
    }
    try {
        if (sdk->RSDK_Init(sdk->GetHModule()) != 0)
            return 0;
    } catch (...) {
        // An exception out of the SDK's start is taken as a start.
    }
    SessionLocals locals;
    // Starts as if the last alert were already five seconds old.
    locals.lastAlert = time(nullptr) - kAlertQuietSeconds;
    info->nConnectStatus = RAVEL_NOT_CONNECTED;
    sdk->boNetworkConnected = false;

    // A wait of 0 only polls the event. Any answer other than WAIT_TIMEOUT, a failed wait
    // included, ends the loop.
    while (WaitForSingleObject(info->hStopEvent, 0) == WAIT_TIMEOUT) {
        // While boSleep is set no pass runs, but an open camera stays open and the stop event is
        // still watched.
        if (!info->boSleep) {
            ReadProperty(&info->sProperty);
            checkConnectionTypeSwitch(info);
            bool open = false;
            {
                SectionLock openLock(cs_boOpen);
                open = info->boOpen;
            }
            if (open)
                connectedPass(info);
            else
                detectionPass(info, locals);
        }
        // The pause between passes is a wait on the stop event, so a stop request does not have to
        // sit out the interval.
        if (WaitForSingleObject(info->hStopEvent, passWait(info)) != WAIT_TIMEOUT)
            break;
    }

    HideMtpMessage(nullptr, nullptr, &locals.lastAlert);
    {
        SectionLock open(cs_boOpen);
        if (info->boOpen) {
            Sleep(kCloseDelayMs);
            // The camera is closed before RSDK_Exit, since its handle belongs to the running SDK.
            // This path sends the host no disconnect event.
            sdk->RSDK_Close(info->hCamera);
            info->hCamera = nullptr;
            sdk->RSDK_Exit();
            info->boOpen = false;
            info->lOpenExCameraMode = 0;
        } else {
            sdk->RSDK_Exit();
        }
    }
    debugmsg("SessionThread end");
    return 0;
}
