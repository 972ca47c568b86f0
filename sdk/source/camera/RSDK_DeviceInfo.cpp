// Device, version, firmware, lens and battery information, the lens's zoom positions with their focal lengths,
// and the device name.
#include <vector>

#include "Framework/Param/CParamForGetCapsInt.h"
#include "camera/Common/Command/CCameraCommandCheckBatteryInfo.h"
#include "camera/Common/Command/CCameraCommandCheckLensInfo.h"
#include "camera/Common/Command/CCameraCommandGetDeviceInfo.h"
#include "camera/Common/Command/CCameraCommandGetFirmwareVersion.h"
#include "camera/Common/Command/CCameraCommandGetLensParams.h"
#include "camera/Common/Command/CCameraCommandGetVersionString.h"
#include "camera/Common/Param/CCameraParamCustomMemory.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKCameraAPI.h"

namespace {

// Used both for the capability read and for the error records of the zoom position call, so its
// failures are reported under one API code.
constexpr int kApiCapLensZoomPos = 0x1321;
constexpr int kApiWriteDeviceName = 0x1042;
constexpr unsigned short kZoomPositions = 0xD38C;
constexpr NsSDK::SDKErr kBadFocalLengths = static_cast<NsSDK::SDKErr>(34);

// Shared by both device information exports; the plain one passes null for the count and the code
// list.
long deviceInfo(int apiCode, RSDK_HANDLE hCamera, RSDK_DeviceInformation* info, long* count, long* codes)
{
    CCameraCommandGetDeviceInfo command(apiCode, hCamera);
    command.SetParam(info, count, codes);
    return exportdispatch::Command(hCamera, command);
}

// The focal length and its 35 mm equivalent at a zoom position; -1 for both when the lens reports none.
long GetLensFocusLengthList(RSDK_HANDLE hCamera, long zoomPos, long* focal, long* focal35)
{
    *focal = 0;
    *focal35 = 0;
    // Room for three although a pair is expected, so that an answer with an extra value is not
    // mistaken for a pair.
    long values[3] = {};
    long count = 3;
    CCameraCommandGetLensParams command(CCameraCommandGetLensParams::API_GET_FOCUS_LENGTH_LIST, hCamera, zoomPos,
                                        &count, values);
    // On failure the outputs keep the 0 set above, which differs from the -1 that means no focal
    // length.
    if (long r = exportdispatch::Command(hCamera, command))
        return r;
    // An empty answer is a success: the lens has no focal lengths to give.
    if (count == 0) {
        *focal = *focal35 = -1;
        return 0;
    }
    if (count == 2) {
        *focal = values[0];
        *focal35 = values[1];
        return 0;
    }
    // Reached with a count such as 1 or 3. The error is reported under the zoom position call's
    // code, and only if the record could be initialized.
    CCommonAPI record(kApiCapLensZoomPos, hCamera);
    if (record.InitializeCommonAPI(nullptr) == NsSDK::SDKErr_OK)
        record.SdkApiReturnValue(kBadFocalLengths);
    *focal = *focal35 = -1;
    return -1;
}

// Reads the zoom positions, then looks up focal lengths one position at a time if either focal
// array was given. A null plZoomPos is allowed with or without focal arrays; plNumZoomPos is
// required.
long capLensZoomPos(RSDK_HANDLE hCamera, long* plNumZoomPos, long* plZoomPos, long* plFocusLength,
                    long* pl35mmFocusLength)
{
    CCommonAPI record(kApiCapLensZoomPos, hCamera);
    if (record.InitializeCommonAPI(nullptr) != NsSDK::SDKErr_OK)
        return -1;
    if (plNumZoomPos == nullptr)
        return record.SdkApiReturnValue(NsSDK::SDKErr_INVALIDPARAM);
    const bool focal = plFocusLength != nullptr || pl35mmFocusLength != nullptr;
    std::vector<long> own;
    long* list = plZoomPos;
    // Each focal length lookup needs its zoom position, so a caller who wants only focal lengths
    // gets a temporary list of the size in *plNumZoomPos.
    if (list == nullptr && focal) {
        // The number sizes the temporary list, so zero or a negative value cannot be used here.
        if (*plNumZoomPos < 1)
            return record.SdkApiReturnValue(NsSDK::SDKErr_OUTOFRANGE);
        own.assign(static_cast<std::size_t>(*plNumZoomPos), 0);
        list = own.data();
    }
    CParamForGetCapsInt caps(kApiCapLensZoomPos, hCamera, kZoomPositions, KTL_PTP_DATA_TYPE_UINT16);
    // The read works on a copy, so *plNumZoomPos still holds the caller's number when
    // ConvertToEnum receives it.
    long count = *plNumZoomPos;
    caps.GetApiCapsBuffer(list, &count);
    if (exportdispatch::Caps(hCamera, caps) != 0)
        return -1;
    // Here 0 means failure, the reverse of the dispatch result tested above.
    if (caps.ConvertToEnum(plNumZoomPos, list) == 0)
        return -1;
    if (focal) {
        for (long i = 0; i < *plNumZoomPos; ++i) {
            long fl = 0, fl35 = 0;
            // The first failing position ends the call with its result; focal lengths already
            // stored for earlier positions stay in the arrays.
            if (long r = GetLensFocusLengthList(hCamera, list[i], &fl, &fl35))
                return r;
            if (plFocusLength != nullptr)
                plFocusLength[i] = fl;
            if (pl35mmFocusLength != nullptr)
                pl35mmFocusLength[i] = fl35;
        }
    } else if (*plNumZoomPos >= 1) {
        // Without focal arrays, position 1 serves as a probe: if the lens gives no focal length
        // there, both values are -1 and the caller is told there are 0 zoom positions.
        long fl = 0, fl35 = 0;
        if (long r = GetLensFocusLengthList(hCamera, 1, &fl, &fl35))
            return r;
        if (fl == -1 && fl35 == -1)
            *plNumZoomPos = 0;
    }
    return 0;
}

}  // namespace

// Returns the record alone; the null count and code pointers go with an API code of its own.
RSDK_EXPORT long RSDK_GetDeviceInfo(RSDK_HANDLE hCamera, RSDK_DeviceInformation* pDevInfo)
{
    return RunExport(
        [&] { return deviceInfo(CCommandGetDeviceInfo::API_GET_DEVICE_INFO, hCamera, pDevInfo, nullptr, nullptr); });
}

// Runs the same command as RSDK_GetDeviceInfo, with the caller's count and list for the API codes
// added.
RSDK_EXPORT long RSDK_GetDeviceInfoEx(RSDK_HANDLE hCamera, RSDK_DeviceInformation* pDevInfo, long* plNumAPICode,
                                      long* plAPICode)
{
    return RunExport([&] {
        return deviceInfo(CCommandGetDeviceInfo::API_GET_DEVICE_INFO_EX, hCamera, pDevInfo, plNumAPICode, plAPICode);
    });
}

// Takes no camera handle, so the command is dispatched with a null one and still needs an instance
// to run on.
RSDK_EXPORT long RSDK_GetVersionString(char* pVersionString)
{
    return RunExport([&] {
        CCameraCommandGetVersionString command(pVersionString);
        return exportdispatch::Command(nullptr, command);
    });
}

// Shares its command class with RSDK_GetLensVersion; the API code selects whose version is
// fetched.
RSDK_EXPORT long RSDK_GetFirmwareVersion(RSDK_HANDLE hCamera, char* pFirmwareVersion)
{
    return RunExport([&] {
        CCameraCommandGetFirmwareVersion command(CCameraCommandGetFirmwareVersion::API_GET_FIRMWARE_VERSION, hCamera,
                                                 pFirmwareVersion);
        return exportdispatch::Command(hCamera, command);
    });
}

RSDK_EXPORT long RSDK_GetLensVersion(RSDK_HANDLE hCamera, char* pLensVersion)
{
    return RunExport([&] {
        CCameraCommandGetFirmwareVersion command(CCameraCommandGetFirmwareVersion::API_GET_LENS_VERSION, hCamera,
                                                 pLensVersion);
        return exportdispatch::Command(hCamera, command);
    });
}

RSDK_EXPORT long RSDK_GetLensInfo(RSDK_HANDLE hCamera, RSDK_LensInformation* pLensInfo)
{
    return RunExport([&] {
        CCameraCommandCheckLensInfo command(hCamera, pLensInfo);
        return exportdispatch::Command(hCamera, command);
    });
}

// Uses the command class that also serves the focal length lookup, here with the caller's own
// count and list and one zoom position.
RSDK_EXPORT long RSDK_CapAperture(RSDK_HANDLE hCamera, long lZoomPos, long* plNumAperture, long* plFNumber)
{
    return RunExport([&] {
        CCameraCommandGetLensParams command(CCameraCommandGetLensParams::API_GET_FNUMBER_LIST, hCamera, lZoomPos,
                                            plNumAperture, plFNumber);
        return exportdispatch::Command(hCamera, command);
    });
}

RSDK_EXPORT long RSDK_CapLensZoomPos(RSDK_HANDLE hCamera, long* plNumZoomPos, long* plZoomPos, long* plFocusLength,
                                     long* pl35mmFocusLength)
{
    return RunExport(
        [&] { return capLensZoomPos(hCamera, plNumZoomPos, plZoomPos, plFocusLength, pl35mmFocusLength); });
}

RSDK_EXPORT long RSDK_CheckBatteryInfo(RSDK_HANDLE hCamera, long* pBodyBatteryInfo, long* pGripBatteryInfo,
                                       long* pGripBattery2Info, long* pBodyBatteryRatio, long* pGripBatteryRatio,
                                       long* pGripBattery2Ratio, long* pBodyBattery2Info, long* pBodyBattery2Ratio)
{
    return RunExport([&] {
        // The command gets the outputs by position: three states, their three ratios, then state
        // and ratio of the second body battery. Changing this order would put results into the
        // wrong variables. The array stays alive until the dispatch has returned.
        long* const outputs[8] = {pBodyBatteryInfo,  pGripBatteryInfo,   pGripBattery2Info, pBodyBatteryRatio,
                                  pGripBatteryRatio, pGripBattery2Ratio, pBodyBattery2Info, pBodyBattery2Ratio};
        CCameraCommandCheckBatteryInfo command(hCamera, outputs);
        return exportdispatch::Command(hCamera, command);
    });
}

// Goes through the parameter set path, not a command, so CCameraParamCustomMemory checks the name
// before it is sent: more than 16 characters are refused, and null is sent as an empty name.
RSDK_EXPORT long RSDK_WriteDeviceName(RSDK_HANDLE hCamera, char* pDeviceName)
{
    return RunExport([&] {
        CCameraParamCustomMemory param(kApiWriteDeviceName, hCamera);
        param.SetApiParam(pDeviceName);
        return exportdispatch::Set(hCamera, param);
    });
}
