// The SDK-call interface's slots: each a forward to the table entry of the same suffix.
#include "objects/Obj_Ravel_RSDKAPI.h"

#include <vector>

#include "core/ModelDependentCalls.h"
#include "platform/DebugLog.h"

namespace {

// Ten values and the count word make eleven words, the largest case callPropFunc has. Raising this
// limit needs further cases there, or the added counts would end in -1.
constexpr long kMaxPropValues = 10;

}  // namespace

// Folds three conditions into one pointer: no session, a camera that is not open and a missing SDK
// object all give null, so callers test once.
CKorvSDK* Obj_Ravel_RSDKAPI::openCamera() const
{
    if (!m_info || !m_info->boOpen)
        return nullptr;
    return m_info->pKorvSDK;
}

// The entry is a pointer to a member of CKorvSDK that itself holds a function pointer. Passing the
// member instead of its value lets the slots name an entry before anyone knows whether an SDK
// object exists; it is read only after the check below. The camera handle is put in front of the
// arguments here, so no slot passes it.
template <typename Function, typename... Args>
long Obj_Ravel_RSDKAPI::forward(const char* slot, Function CKorvSDK::*entry, Args... args)
{
    CKorvSDK* sdk = openCamera();
    // An entry that was not filled is answered with -1, just like a closed camera.
    if (!sdk || !(sdk->*entry))
        return -1;
    // A C++ exception must not travel on into the host, so it ends here as -1. The slot name
    // serves this log line only.
    try {
        return (sdk->*entry)(m_info->hCamera, args...);
    } catch (...) {
        debugmsg("Obj_Ravel_RSDKAPI::%s exception", slot);
        return -1;
    }
}

// From here to RVL_GetBackupSettings each slot differs only in its entry and arguments. Pointers
// are handed on unchecked, so what a null one does is up to the SDK. A slot's text, entry and
// signature have to be changed together.
long Obj_Ravel_RSDKAPI::RVL_GetPriorityMode(long* plPriorityMode)
{
    return forward("RVL_GetPriorityMode", &CKorvSDK::RSDK_GetPriorityMode, plPriorityMode);
}

// Goes past the session's record: lAppPriorityMode keeps its old value. GetAppCameraPriorityMode
// with query and store brings the two in line again.
long Obj_Ravel_RSDKAPI::RVL_SetPriorityMode(long lPriorityMode)
{
    return forward("RVL_SetPriorityMode", &CKorvSDK::RSDK_SetPriorityMode, lPriorityMode);
}

// The list's capacity is not passed on, neither here nor in the other Cap slots that fill a list,
// so making it large enough is the caller's duty.
long Obj_Ravel_RSDKAPI::RVL_CapAEMode(long* plNum, long* plList)
{
    return forward("RVL_CapAEMode", &CKorvSDK::RSDK_CapAEMode, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetAEMode(long* plAEMode)
{
    return forward("RVL_GetAEMode", &CKorvSDK::RSDK_GetAEMode, plAEMode);
}

long Obj_Ravel_RSDKAPI::RVL_SetAEMode(long lAEMode)
{
    return forward("RVL_SetAEMode", &CKorvSDK::RSDK_SetAEMode, lAEMode);
}

long Obj_Ravel_RSDKAPI::RVL_CapLensZoomPos(long* plNum, long* plZoomPos, long* plFocusLength, long* pl35mmFocusLength)
{
    return forward("RVL_CapLensZoomPos", &CKorvSDK::RSDK_CapLensZoomPos, plNum, plZoomPos, plFocusLength,
                   pl35mmFocusLength);
}

long Obj_Ravel_RSDKAPI::RVL_GetLensZoomPos(long* plZoomPos)
{
    return forward("RVL_GetLensZoomPos", &CKorvSDK::RSDK_GetLensZoomPos, plZoomPos);
}

long Obj_Ravel_RSDKAPI::RVL_SetLensZoomPos(long lZoomPos)
{
    return forward("RVL_SetLensZoomPos", &CKorvSDK::RSDK_SetLensZoomPos, lZoomPos);
}

// The zoom position is an input and comes before the two outputs. It has the same type as other
// set values, so a wrong order would show only in the camera's answers.
long Obj_Ravel_RSDKAPI::RVL_CapAperture(long lZoomPos, long* plNum, long* plFNumber)
{
    return forward("RVL_CapAperture", &CKorvSDK::RSDK_CapAperture, lZoomPos, plNum, plFNumber);
}

long Obj_Ravel_RSDKAPI::RVL_GetAperture(long* plFNumber)
{
    return forward("RVL_GetAperture", &CKorvSDK::RSDK_GetAperture, plFNumber);
}

long Obj_Ravel_RSDKAPI::RVL_SetAperture(long lFNumber)
{
    return forward("RVL_SetAperture", &CKorvSDK::RSDK_SetAperture, lFNumber);
}

long Obj_Ravel_RSDKAPI::RVL_CapShutterSpeed(long* plNum, long* plList, long* plBulbCapable)
{
    return forward("RVL_CapShutterSpeed", &CKorvSDK::RSDK_CapShutterSpeed, plNum, plList, plBulbCapable);
}

// The speed comes back in two parts; RVL_SetShutterSpeed takes the same two, so a caller that
// restores a speed has to keep both.
long Obj_Ravel_RSDKAPI::RVL_GetShutterSpeed(long* plShutterSpeed, long* plExtensionBit)
{
    return forward("RVL_GetShutterSpeed", &CKorvSDK::RSDK_GetShutterSpeed, plShutterSpeed, plExtensionBit);
}

long Obj_Ravel_RSDKAPI::RVL_SetShutterSpeed(long lShutterSpeed, long lExtensionBit)
{
    return forward("RVL_SetShutterSpeed", &CKorvSDK::RSDK_SetShutterSpeed, lShutterSpeed, lExtensionBit);
}

long Obj_Ravel_RSDKAPI::RVL_CapSensitivity(long* plNum, long* plList)
{
    return forward("RVL_CapSensitivity", &CKorvSDK::RSDK_CapSensitivity, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetSensitivity(long* plSensitivity)
{
    return forward("RVL_GetSensitivity", &CKorvSDK::RSDK_GetSensitivity, plSensitivity);
}

long Obj_Ravel_RSDKAPI::RVL_SetSensitivity(long lSensitivity)
{
    return forward("RVL_SetSensitivity", &CKorvSDK::RSDK_SetSensitivity, lSensitivity);
}

long Obj_Ravel_RSDKAPI::RVL_CapWBMode(long* plNum, long* plList)
{
    return forward("RVL_CapWBMode", &CKorvSDK::RSDK_CapWBMode, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetWBMode(long* plWBMode)
{
    return forward("RVL_GetWBMode", &CKorvSDK::RSDK_GetWBMode, plWBMode);
}

long Obj_Ravel_RSDKAPI::RVL_SetWBMode(long lWBMode)
{
    return forward("RVL_SetWBMode", &CKorvSDK::RSDK_SetWBMode, lWBMode);
}

long Obj_Ravel_RSDKAPI::RVL_CapWBColorTemp(long* plNum, long* plList)
{
    return forward("RVL_CapWBColorTemp", &CKorvSDK::RSDK_CapWBColorTemp, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetWBColorTemp(long* plWBColorTemp)
{
    return forward("RVL_GetWBColorTemp", &CKorvSDK::RSDK_GetWBColorTemp, plWBColorTemp);
}

long Obj_Ravel_RSDKAPI::RVL_SetWBColorTemp(long lWBColorTemp)
{
    return forward("RVL_SetWBColorTemp", &CKorvSDK::RSDK_SetWBColorTemp, lWBColorTemp);
}

long Obj_Ravel_RSDKAPI::RVL_CapExposureBias(long* plNum, long* plList)
{
    return forward("RVL_CapExposureBias", &CKorvSDK::RSDK_CapExposureBias, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetExposureBias(long* plExposureBias)
{
    return forward("RVL_GetExposureBias", &CKorvSDK::RSDK_GetExposureBias, plExposureBias);
}

long Obj_Ravel_RSDKAPI::RVL_SetExposureBias(long lExposureBias)
{
    return forward("RVL_SetExposureBias", &CKorvSDK::RSDK_SetExposureBias, lExposureBias);
}

long Obj_Ravel_RSDKAPI::RVL_CapMeteringMode(long* plNum, long* plList)
{
    return forward("RVL_CapMeteringMode", &CKorvSDK::RSDK_CapMeteringMode, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetMeteringMode(long* plMeteringMode)
{
    return forward("RVL_GetMeteringMode", &CKorvSDK::RSDK_GetMeteringMode, plMeteringMode);
}

long Obj_Ravel_RSDKAPI::RVL_SetMeteringMode(long lMeteringMode)
{
    return forward("RVL_SetMeteringMode", &CKorvSDK::RSDK_SetMeteringMode, lMeteringMode);
}

long Obj_Ravel_RSDKAPI::RVL_CapDynamicRange(long* plNum, long* plList)
{
    return forward("RVL_CapDynamicRange", &CKorvSDK::RSDK_CapDynamicRange, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_SetDynamicRange(long lDynamicRange)
{
    return forward("RVL_SetDynamicRange", &CKorvSDK::RSDK_SetDynamicRange, lDynamicRange);
}

long Obj_Ravel_RSDKAPI::RVL_GetDynamicRange(long* plDynamicRange)
{
    return forward("RVL_GetDynamicRange", &CKorvSDK::RSDK_GetDynamicRange, plDynamicRange);
}

long Obj_Ravel_RSDKAPI::RVL_CapForceMode(long* plNum, long* plList)
{
    return forward("RVL_CapForceMode", &CKorvSDK::RSDK_CapForceMode, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_SetForceMode(long lForceMode)
{
    return forward("RVL_SetForceMode", &CKorvSDK::RSDK_SetForceMode, lForceMode);
}

long Obj_Ravel_RSDKAPI::RVL_CapDriveMode(long* plNum, long* plList)
{
    return forward("RVL_CapDriveMode", &CKorvSDK::RSDK_CapDriveMode, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetDriveMode(long* plDriveMode)
{
    return forward("RVL_GetDriveMode", &CKorvSDK::RSDK_GetDriveMode, plDriveMode);
}

long Obj_Ravel_RSDKAPI::RVL_SetDriveMode(long lDriveMode)
{
    return forward("RVL_SetDriveMode", &CKorvSDK::RSDK_SetDriveMode, lDriveMode);
}

long Obj_Ravel_RSDKAPI::RVL_CapMode(long* plNum, long* plList)
{
    return forward("RVL_CapMode", &CKorvSDK::RSDK_CapMode, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetMode(long* plMode) { return forward("RVL_GetMode", &CKorvSDK::RSDK_GetMode, plMode); }

long Obj_Ravel_RSDKAPI::RVL_SetMode(long lMode) { return forward("RVL_SetMode", &CKorvSDK::RSDK_SetMode, lMode); }

long Obj_Ravel_RSDKAPI::RVL_CapRelease(long* plNum, long* plList)
{
    return forward("RVL_CapRelease", &CKorvSDK::RSDK_CapRelease, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_CapReleaseEx(long* plNum, long* plList)
{
    return forward("RVL_CapReleaseEx", &CKorvSDK::RSDK_CapReleaseEx, plNum, plList);
}

long Obj_Ravel_RSDKAPI::RVL_GetReleaseStatus(long* plReleaseStatus)
{
    return forward("RVL_GetReleaseStatus", &CKorvSDK::RSDK_GetReleaseStatus, plReleaseStatus);
}

long Obj_Ravel_RSDKAPI::RVL_ReadImageInfo(RSDK_ImageInformation* pImgInfo)
{
    return forward("RVL_ReadImageInfo", &CKorvSDK::RSDK_ReadImageInfo, pImgInfo);
}

// The size is forwarded as given and not compared with the image, so it must not exceed what pData
// really holds.
long Obj_Ravel_RSDKAPI::RVL_ReadImage(unsigned char* pData, unsigned long lDataSize)
{
    return forward("RVL_ReadImage", &CKorvSDK::RSDK_ReadImage, pData, lDataSize);
}

long Obj_Ravel_RSDKAPI::RVL_ReadPreview(unsigned char* pData, unsigned long lDataSize)
{
    return forward("RVL_ReadPreview", &CKorvSDK::RSDK_ReadPreview, pData, lDataSize);
}

// Reports the SDK's last error, so ask right after the failing call and before another SDK call. A
// -1 that a slot gave without reaching the SDK leaves the number of some earlier call here.
long Obj_Ravel_RSDKAPI::RVL_GetErrorNumber(long* plAPICode, long* plERRCode)
{
    return forward("RVL_GetErrorNumber", &CKorvSDK::RSDK_GetErrorNumber, plAPICode, plERRCode);
}

// Asks the SDK each time and does not update the numbers that Obj_Ravel::GetBufferCapacity
// returns.
long Obj_Ravel_RSDKAPI::RVL_GetBufferCapacity(long* plShootFrameNum, long* plTotalFrameNum)
{
    return forward("RVL_GetBufferCapacity", &CKorvSDK::RSDK_GetBufferCapacity, plShootFrameNum, plTotalFrameNum);
}

long Obj_Ravel_RSDKAPI::RVL_CapMediaRecord(long* plNum, long* plList)
{
    return forward("RVL_CapMediaRecord", &CKorvSDK::RSDK_CapMediaRecord, plNum, plList);
}

// Takes no backup lock, unlike WriteProperty of the settings interface. A host that runs a
// settings backup on another thread has to hold lock 1 around this call itself.
long Obj_Ravel_RSDKAPI::RVL_SetMediaRecord(long lMediaRecord)
{
    return forward("RVL_SetMediaRecord", &CKorvSDK::RSDK_SetMediaRecord, lMediaRecord);
}

long Obj_Ravel_RSDKAPI::RVL_GetMediaRecord(long* plMediaRecord)
{
    return forward("RVL_GetMediaRecord", &CKorvSDK::RSDK_GetMediaRecord, plMediaRecord);
}

long Obj_Ravel_RSDKAPI::RVL_GetDeviceInfo(RSDK_DeviceInformation* pDevInfo)
{
    return forward("RVL_GetDeviceInfo", &CKorvSDK::RSDK_GetDeviceInfo, pDevInfo);
}

long Obj_Ravel_RSDKAPI::RVL_GetDeviceInfoEx(RSDK_DeviceInformation* pDevInfo, long* plNumAPICode, long* plAPICode)
{
    return forward("RVL_GetDeviceInfoEx", &CKorvSDK::RSDK_GetDeviceInfoEx, pDevInfo, plNumAPICode, plAPICode);
}

// No length goes along with the buffer, so it must be large enough for whatever text the SDK
// writes; the same holds for RVL_GetLensVersion.
long Obj_Ravel_RSDKAPI::RVL_GetFirmwareVersion(char* pFirmwareVersion)
{
    return forward("RVL_GetFirmwareVersion", &CKorvSDK::RSDK_GetFirmwareVersion, pFirmwareVersion);
}

long Obj_Ravel_RSDKAPI::RVL_GetLensInfo(RSDK_LensInformation* pLensInfo)
{
    return forward("RVL_GetLensInfo", &CKorvSDK::RSDK_GetLensInfo, pLensInfo);
}

long Obj_Ravel_RSDKAPI::RVL_GetLensVersion(char* pLensVersion)
{
    return forward("RVL_GetLensVersion", &CKorvSDK::RSDK_GetLensVersion, pLensVersion);
}

long Obj_Ravel_RSDKAPI::RVL_SetBackupSettings(long lSize, unsigned char* pBackup)
{
    return forward("RVL_SetBackupSettings", &CKorvSDK::RSDK_SetBackupSettings, lSize, pBackup);
}

// The size is a pointer here but a plain value in RVL_SetBackupSettings, although it comes first
// in both.
long Obj_Ravel_RSDKAPI::RVL_GetBackupSettings(long* plSize, unsigned char* pBackup)
{
    return forward("RVL_GetBackupSettings", &CKorvSDK::RSDK_GetBackupSettings, plSize, pBackup);
}

// Shared body of the three property slots. It turns the variable arguments into an array of words,
// as a va_list cannot be passed on to a function that takes an ellipsis, and lets callPropFunc
// make the call.
long Obj_Ravel_RSDKAPI::propCall(const char* slot, RavelPropFunction CKorvSDK::*entry, long apiCode, long count,
                                 va_list values)
{
    try {
        // The count word, then the values. More than ten values are never read: no call is made for them.
        std::vector<long long> words;
        // A count outside 0 to 10 leaves words empty, which is the mark tested below: -1 and 11
        // both end in -1 with no argument read. A count of 0 is valid and gives the single word 0.
        if (count >= 0 && count <= kMaxPropValues) {
            // One extra place holds the count. With count 2 and the values 5 and 7 the words
            // become 2, 5, 7.
            words.resize(static_cast<std::size_t>(count) + 1);
            words[0] = count;
            // Each value is read as a long, so callers must pass exactly that type; a plain int
            // literal in the argument list would be undefined behaviour.
            for (long i = 1; i <= count; ++i)
                words[static_cast<std::size_t>(i)] = va_arg(values, long);
        }
        CKorvSDK* sdk = openCamera();
        if (!sdk || !(sdk->*entry) || words.empty())
            return -1;
        // The number passed is that of the words, count included, so two values arrive as n = 3.
        return callPropFunc(sdk->*entry, m_info->hCamera, apiCode, static_cast<long long>(words.size()), words.data());
    } catch (...) {
        debugmsg("Obj_Ravel_RSDKAPI::%s exception", slot);
        return -1;
    }
}

// The slot owns the va_list: va_end must run in the function that ran va_start. propCall turns
// exceptions into -1, so va_end is reached after a failing call too.
long Obj_Ravel_RSDKAPI::RVL_CapProp(long lAPICode, long lCount, ...)
{
    va_list values;
    va_start(values, lCount);
    const long result = propCall("RVL_CapProp", &CKorvSDK::RSDK_CapProp, lAPICode, lCount, values);
    va_end(values);
    return result;
}

long Obj_Ravel_RSDKAPI::RVL_GetProp(long lAPICode, long lCount, ...)
{
    va_list values;
    va_start(values, lCount);
    const long result = propCall("RVL_GetProp", &CKorvSDK::RSDK_GetProp, lAPICode, lCount, values);
    va_end(values);
    return result;
}

// A live-view start goes out as the local variant where the host enabled it; a successful start ends a pending
// restart.
long Obj_Ravel_RSDKAPI::RVL_SetProp(long lAPICode, long lCount, ...)
{
    // Decided from the code the host gave, before it may be replaced, so the local variant still
    // counts as a start further down.
    const bool start = lAPICode == RSDK_API_LIVEVIEW_START;
    // Without a session the code stays as it is; propCall then finds no open camera and returns
    // -1.
    const long sent = start && m_info ? liveViewStartCode(m_info) : lAPICode;
    va_list values;
    va_start(values, lCount);
    const long result = propCall("RVL_SetProp", &CKorvSDK::RSDK_SetProp, sent, lCount, values);
    va_end(values);
    // A result of 0 means that propCall had an open session, so m_info needs no test here. Only
    // the restart mark is cleared; boLiveView is not raised, which SetAppStartLiveView does.
    if (result == 0 && start)
        m_info->boRestartLiveView = false;
    return result;
}

// Calls a variadic SDK function with a number of arguments known only at run time. C++ cannot
// build such a call from an array, so every length has its own case. The array must hold at least
// n words.
long callPropFunc(RavelPropFunction function, RSDK_HANDLE camera, long apiCode, long long n, long long* a)
{
    if (!function || !a)
        return -1;
    // The words are kept as long long but go out as long, the type propCall read them with, so its
    // values come through unchanged.
    auto w = [a](int i) { return static_cast<long>(a[i]); };
    try {
        switch (n) {
        // The first word always goes out, so even a property without values tells the SDK its
        // count: a lone 0 for a call from propCall.
        case 1: return function(camera, apiCode, w(0));
        case 2: return function(camera, apiCode, w(0), w(1));
        case 3: return function(camera, apiCode, w(0), w(1), w(2));
        case 4: return function(camera, apiCode, w(0), w(1), w(2), w(3));
        case 5: return function(camera, apiCode, w(0), w(1), w(2), w(3), w(4));
        case 6: return function(camera, apiCode, w(0), w(1), w(2), w(3), w(4), w(5));
        case 7: return function(camera, apiCode, w(0), w(1), w(2), w(3), w(4), w(5), w(6));
        case 8: return function(camera, apiCode, w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7));
        case 9: return function(camera, apiCode, w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8));
        case 10: return function(camera, apiCode, w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8), w(9));
        case 11: return function(camera, apiCode, w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8), w(9), w(10));
        // Zero, negative and larger lengths reach no SDK call.
        default: return -1;
        }
    } catch (...) {
        // An exception from the SDK function is caught here already, which leaves propCall's own
        // handler the failures of its preparation, such as an allocation that fails.
        debugmsg("Obj_Ravel_RSDKAPI->callPropFunc exception");
        return -1;
    }
}
