/*
 * Relays the camera interface to another instance of it, arguments and results unchanged, except
 * where a test has asked for a different answer. The two switches, apiCodes and failGetMode, are
 * plain fields read afresh on each call, so a test can open a session on real answers and turn a
 * failure on later. A scripted answer does not reach the wrapped interface, so the camera's state
 * is not touched by it. RecordingRsdkApi derives from this class and relies on the relays for the
 * calls it does not replace.
 */
#pragma once
// The bridge's real SDK-call interface with a few calls answered by the test instead: for the failures of the
// camera's API-code list and of the mode read, which the simulator cannot produce at the moment the session asks.
// Every other call goes to the real interface (the variadic property calls, which cannot be passed on, fail).
#include "ravel/IRavel_RSDKAPI.h"

class ScriptedRsdkApi : public IRavel_RSDKAPI {
public:
    // The pointer is stored with no addref and no null check, and nothing here deletes it: the
    // caller keeps the wrapped interface alive for as long as this object is used.
    explicit ScriptedRsdkApi(IRavel_RSDKAPI* realInterface) : real(realInterface) {}

    // Fail is a call that goes wrong, None a call that succeeds with an empty list, so a test can
    // tell how the session takes each of them.
    enum class ApiCodes { Real, Fail, None };
    ApiCodes apiCodes = ApiCodes::Real;
    // Only the reading of the mode fails; RVL_CapMode and RVL_SetMode still go to the wrapped
    // interface.
    bool failGetMode = false;

    // Reference counting has no effect: both calls return 1 whatever came before, a release
    // deletes nothing, and neither is passed on, so the wrapped interface's own count does not
    // move.
    long addref() override { return 1; }
    long release() override { return 1; }
    long RVL_GetDeviceInfoEx(RSDK_DeviceInformation* pDevInfo, long* plNumAPICode, long* plAPICode) override
    {
        // The failure comes before any output is written, so the caller's count and buffers keep
        // what they held.
        if (apiCodes == ApiCodes::Fail)
            return -1;
        // Only the count is written: pDevInfo and the plAPICode array stay as the caller left
        // them. The count pointer is dereferenced here, so it must not be null in this mode.
        if (apiCodes == ApiCodes::None) {
            *plNumAPICode = 0;
            return 0;
        }
        return real->RVL_GetDeviceInfoEx(pDevInfo, plNumAPICode, plAPICode);
    }
    // On a scripted failure *plMode stays unwritten, so a caller that ignores the -1 goes on with
    // its own old value.
    long RVL_GetMode(long* plMode) override { return failGetMode ? -1 : real->RVL_GetMode(plMode); }
    long RVL_GetPriorityMode(long* plPriorityMode) override { return real->RVL_GetPriorityMode(plPriorityMode); }
    long RVL_SetPriorityMode(long lPriorityMode) override { return real->RVL_SetPriorityMode(lPriorityMode); }
    long RVL_CapAEMode(long* plNum, long* plList) override { return real->RVL_CapAEMode(plNum, plList); }
    long RVL_GetAEMode(long* plAEMode) override { return real->RVL_GetAEMode(plAEMode); }
    long RVL_SetAEMode(long lAEMode) override { return real->RVL_SetAEMode(lAEMode); }
    // Several parameters share one pointer type, so a swapped pair would still compile: keep the
    // interface's order.
    long RVL_CapLensZoomPos(long* plNum, long* plZoomPos, long* plFocusLength, long* pl35mmFocusLength) override
    {
        return real->RVL_CapLensZoomPos(plNum, plZoomPos, plFocusLength, pl35mmFocusLength);
    }
    long RVL_GetLensZoomPos(long* plZoomPos) override { return real->RVL_GetLensZoomPos(plZoomPos); }
    long RVL_SetLensZoomPos(long lZoomPos) override { return real->RVL_SetLensZoomPos(lZoomPos); }
    long RVL_CapAperture(long lZoomPos, long* plNum, long* plFNumber) override
    {
        return real->RVL_CapAperture(lZoomPos, plNum, plFNumber);
    }
    long RVL_GetAperture(long* plFNumber) override { return real->RVL_GetAperture(plFNumber); }
    long RVL_SetAperture(long lFNumber) override { return real->RVL_SetAperture(lFNumber); }
    long RVL_CapShutterSpeed(long* plNum, long* plList, long* plBulbCapable) override
    {
        return real->RVL_CapShutterSpeed(plNum, plList, plBulbCapable);
    }
    long RVL_GetShutterSpeed(long* plShutterSpeed, long* plExtensionBit) override
    {
        return real->RVL_GetShutterSpeed(plShutterSpeed, plExtensionBit);
    }
    long RVL_SetShutterSpeed(long lShutterSpeed, long lExtensionBit) override
    {
        return real->RVL_SetShutterSpeed(lShutterSpeed, lExtensionBit);
    }
    long RVL_CapSensitivity(long* plNum, long* plList) override { return real->RVL_CapSensitivity(plNum, plList); }
    long RVL_GetSensitivity(long* plSensitivity) override { return real->RVL_GetSensitivity(plSensitivity); }
    long RVL_SetSensitivity(long lSensitivity) override { return real->RVL_SetSensitivity(lSensitivity); }
    long RVL_CapWBMode(long* plNum, long* plList) override { return real->RVL_CapWBMode(plNum, plList); }
    long RVL_GetWBMode(long* plWBMode) override { return real->RVL_GetWBMode(plWBMode); }
    long RVL_SetWBMode(long lWBMode) override { return real->RVL_SetWBMode(lWBMode); }
    long RVL_CapWBColorTemp(long* plNum, long* plList) override { return real->RVL_CapWBColorTemp(plNum, plList); }
    long RVL_GetWBColorTemp(long* plWBColorTemp) override { return real->RVL_GetWBColorTemp(plWBColorTemp); }
    long RVL_SetWBColorTemp(long lWBColorTemp) override { return real->RVL_SetWBColorTemp(lWBColorTemp); }
    long RVL_CapExposureBias(long* plNum, long* plList) override { return real->RVL_CapExposureBias(plNum, plList); }
    long RVL_GetExposureBias(long* plExposureBias) override { return real->RVL_GetExposureBias(plExposureBias); }
    long RVL_SetExposureBias(long lExposureBias) override { return real->RVL_SetExposureBias(lExposureBias); }
    long RVL_CapMeteringMode(long* plNum, long* plList) override { return real->RVL_CapMeteringMode(plNum, plList); }
    long RVL_GetMeteringMode(long* plMeteringMode) override { return real->RVL_GetMeteringMode(plMeteringMode); }
    long RVL_SetMeteringMode(long lMeteringMode) override { return real->RVL_SetMeteringMode(lMeteringMode); }
    long RVL_CapDynamicRange(long* plNum, long* plList) override { return real->RVL_CapDynamicRange(plNum, plList); }
    long RVL_SetDynamicRange(long lDynamicRange) override { return real->RVL_SetDynamicRange(lDynamicRange); }
    long RVL_GetDynamicRange(long* plDynamicRange) override { return real->RVL_GetDynamicRange(plDynamicRange); }
    long RVL_CapForceMode(long* plNum, long* plList) override { return real->RVL_CapForceMode(plNum, plList); }
    long RVL_SetForceMode(long lForceMode) override { return real->RVL_SetForceMode(lForceMode); }
    long RVL_CapDriveMode(long* plNum, long* plList) override { return real->RVL_CapDriveMode(plNum, plList); }
    long RVL_GetDriveMode(long* plDriveMode) override { return real->RVL_GetDriveMode(plDriveMode); }
    long RVL_SetDriveMode(long lDriveMode) override { return real->RVL_SetDriveMode(lDriveMode); }
    long RVL_CapMode(long* plNum, long* plList) override { return real->RVL_CapMode(plNum, plList); }
    long RVL_SetMode(long lMode) override { return real->RVL_SetMode(lMode); }
    long RVL_CapRelease(long* plNum, long* plList) override { return real->RVL_CapRelease(plNum, plList); }
    long RVL_CapReleaseEx(long* plNum, long* plList) override { return real->RVL_CapReleaseEx(plNum, plList); }
    long RVL_GetReleaseStatus(long* plReleaseStatus) override { return real->RVL_GetReleaseStatus(plReleaseStatus); }
    // Arguments behind an ellipsis cannot be handed to another variadic function as they stand;
    // they have to be read out and passed again one by one. RecordingRsdkApi does not override
    // this call, so it returns -1 there too.
    long RVL_CapProp(long lAPICode, long lCount, ...) override { return -1; }
    // RecordingRsdkApi overrides this and RVL_SetProp, reading the arguments out as long words
    // before it answers or forwards them.
    long RVL_GetProp(long lAPICode, long lCount, ...) override { return -1; }
    long RVL_SetProp(long lAPICode, long lCount, ...) override { return -1; }
    long RVL_ReadImageInfo(RSDK_ImageInformation* pImgInfo) override { return real->RVL_ReadImageInfo(pImgInfo); }
    long RVL_ReadImage(unsigned char* pData, unsigned long lDataSize) override
    {
        return real->RVL_ReadImage(pData, lDataSize);
    }
    long RVL_ReadPreview(unsigned char* pData, unsigned long lDataSize) override
    {
        return real->RVL_ReadPreview(pData, lDataSize);
    }
    // A scripted -1 records no error of its own: a caller that asks for the reason gets whatever
    // the wrapped interface last held. RecordingRsdkApi can script this answer as well.
    long RVL_GetErrorNumber(long* plAPICode, long* plERRCode) override
    {
        return real->RVL_GetErrorNumber(plAPICode, plERRCode);
    }
    long RVL_GetBufferCapacity(long* plShootFrameNum, long* plTotalFrameNum) override
    {
        return real->RVL_GetBufferCapacity(plShootFrameNum, plTotalFrameNum);
    }
    long RVL_CapMediaRecord(long* plNum, long* plList) override { return real->RVL_CapMediaRecord(plNum, plList); }
    long RVL_SetMediaRecord(long lMediaRecord) override { return real->RVL_SetMediaRecord(lMediaRecord); }
    long RVL_GetMediaRecord(long* plMediaRecord) override { return real->RVL_GetMediaRecord(plMediaRecord); }
    long RVL_GetDeviceInfo(RSDK_DeviceInformation* pDevInfo) override { return real->RVL_GetDeviceInfo(pDevInfo); }
    long RVL_GetFirmwareVersion(char* pFirmwareVersion) override
    {
        return real->RVL_GetFirmwareVersion(pFirmwareVersion);
    }
    long RVL_GetLensInfo(RSDK_LensInformation* pLensInfo) override { return real->RVL_GetLensInfo(pLensInfo); }
    long RVL_GetLensVersion(char* pLensVersion) override { return real->RVL_GetLensVersion(pLensVersion); }
    long RVL_SetBackupSettings(long lSize, unsigned char* pBackup) override
    {
        return real->RVL_SetBackupSettings(lSize, pBackup);
    }
    long RVL_GetBackupSettings(long* plSize, unsigned char* pBackup) override
    {
        return real->RVL_GetBackupSettings(plSize, pBackup);
    }

    // Public, and used by derived classes to forward the calls they override.
    IRavel_RSDKAPI* real;
};
