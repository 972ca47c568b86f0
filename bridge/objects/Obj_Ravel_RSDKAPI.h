#pragma once
// The SDK-call interface: every slot forwards to the SDK function of the same suffix in the session's CKorvSDK
// table, with the open camera's handle first. No camera open (or no session, or a function the module does not
// export): -1 without a call. An exception out of the call is logged and gives -1. No lock is taken.
#include <cstdarg>

#include "core/CKorvSDK.h"
#include "objects/InterfaceObject.h"
#include "ravel/IRavel_RSDKAPI.h"

// The generic property functions' shape: camera, API code, the number of values, then the values.
using RavelPropFunction = long (*)(RSDK_HANDLE, long, long, ...);

// Calls function with camera, apiCode and the n words of array as separate long arguments, for n from 1 to 11
// (array[0] is the count of the values that follow). Any other n: -1 without a call.
long callPropFunc(RavelPropFunction function, RSDK_HANDLE camera, long apiCode, long long n, long long* array);

class Obj_Ravel_RSDKAPI final : public InterfaceObject<IRavel_RSDKAPI> {
public:
    using InterfaceObject::InterfaceObject;

    long RVL_GetPriorityMode(long* plPriorityMode) override;
    long RVL_SetPriorityMode(long lPriorityMode) override;
    long RVL_CapAEMode(long* plNum, long* plList) override;
    long RVL_GetAEMode(long* plAEMode) override;
    long RVL_SetAEMode(long lAEMode) override;
    long RVL_CapLensZoomPos(long* plNum, long* plZoomPos, long* plFocusLength, long* pl35mmFocusLength) override;
    long RVL_GetLensZoomPos(long* plZoomPos) override;
    long RVL_SetLensZoomPos(long lZoomPos) override;
    long RVL_CapAperture(long lZoomPos, long* plNum, long* plFNumber) override;
    long RVL_GetAperture(long* plFNumber) override;
    long RVL_SetAperture(long lFNumber) override;
    long RVL_CapShutterSpeed(long* plNum, long* plList, long* plBulbCapable) override;
    long RVL_GetShutterSpeed(long* plShutterSpeed, long* plExtensionBit) override;
    long RVL_SetShutterSpeed(long lShutterSpeed, long lExtensionBit) override;
    long RVL_CapSensitivity(long* plNum, long* plList) override;
    long RVL_GetSensitivity(long* plSensitivity) override;
    long RVL_SetSensitivity(long lSensitivity) override;
    long RVL_CapWBMode(long* plNum, long* plList) override;
    long RVL_GetWBMode(long* plWBMode) override;
    long RVL_SetWBMode(long lWBMode) override;
    long RVL_CapWBColorTemp(long* plNum, long* plList) override;
    long RVL_GetWBColorTemp(long* plWBColorTemp) override;
    long RVL_SetWBColorTemp(long lWBColorTemp) override;
    long RVL_CapExposureBias(long* plNum, long* plList) override;
    long RVL_GetExposureBias(long* plExposureBias) override;
    long RVL_SetExposureBias(long lExposureBias) override;
    long RVL_CapMeteringMode(long* plNum, long* plList) override;
    long RVL_GetMeteringMode(long* plMeteringMode) override;
    long RVL_SetMeteringMode(long lMeteringMode) override;
    long RVL_CapDynamicRange(long* plNum, long* plList) override;
    long RVL_SetDynamicRange(long lDynamicRange) override;
    long RVL_GetDynamicRange(long* plDynamicRange) override;
    long RVL_CapForceMode(long* plNum, long* plList) override;
    long RVL_SetForceMode(long lForceMode) override;
    long RVL_CapDriveMode(long* plNum, long* plList) override;
    long RVL_GetDriveMode(long* plDriveMode) override;
    long RVL_SetDriveMode(long lDriveMode) override;
    long RVL_CapMode(long* plNum, long* plList) override;
    long RVL_GetMode(long* plMode) override;
    long RVL_SetMode(long lMode) override;
    long RVL_CapRelease(long* plNum, long* plList) override;
    long RVL_CapReleaseEx(long* plNum, long* plList) override;
    long RVL_GetReleaseStatus(long* plReleaseStatus) override;
    long RVL_CapProp(long lAPICode, long lCount, ...) override;
    long RVL_GetProp(long lAPICode, long lCount, ...) override;
    long RVL_SetProp(long lAPICode, long lCount, ...) override;
    long RVL_ReadImageInfo(RSDK_ImageInformation* pImgInfo) override;
    long RVL_ReadImage(unsigned char* pData, unsigned long lDataSize) override;
    long RVL_ReadPreview(unsigned char* pData, unsigned long lDataSize) override;
    long RVL_GetErrorNumber(long* plAPICode, long* plERRCode) override;
    long RVL_GetBufferCapacity(long* plShootFrameNum, long* plTotalFrameNum) override;
    long RVL_CapMediaRecord(long* plNum, long* plList) override;
    long RVL_SetMediaRecord(long lMediaRecord) override;
    long RVL_GetMediaRecord(long* plMediaRecord) override;
    long RVL_GetDeviceInfo(RSDK_DeviceInformation* pDevInfo) override;
    long RVL_GetDeviceInfoEx(RSDK_DeviceInformation* pDevInfo, long* plNumAPICode, long* plAPICode) override;
    long RVL_GetFirmwareVersion(char* pFirmwareVersion) override;
    long RVL_GetLensInfo(RSDK_LensInformation* pLensInfo) override;
    long RVL_GetLensVersion(char* pLensVersion) override;
    long RVL_SetBackupSettings(long lSize, unsigned char* pBackup) override;
    long RVL_GetBackupSettings(long* plSize, unsigned char* pBackup) override;

private:
    // The table of the open camera's session; NULL when there is none.
    CKorvSDK* openCamera() const;
    template <typename Function, typename... Args>
    long forward(const char* slot, Function CKorvSDK::*entry, Args... args);
    long propCall(const char* slot, RavelPropFunction CKorvSDK::*entry, long apiCode, long count, va_list values);
};
