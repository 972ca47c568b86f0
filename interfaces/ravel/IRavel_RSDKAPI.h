/*
 * Passes single SDK calls through to the open camera, so that the host need not supply the handle
 * for them. Most settings come as a family, with Cap for the list of values, Get for the current
 * one and Set for a new one, and the SDK's own result comes back unchanged. An object created on
 * the same session as an IRavel works on the same camera, so a change made here also affects what
 * the bridge finds there.
 */
#pragma once
// The SDK-call interface (CreateIF kind RAVEL_IF_RSDKAPI). Each RVL_ slot calls the SDK function of the same
// suffix with the open camera's handle first and its own arguments after it, and returns that call's result;
// -1 without a call when no camera is open. Note the order of slots 31 to 33 and 53 to 55.
#include "ravel/IRavel_OBJ.h"
#include "sdk/RSDKCameraAPI.h"

// The table has 63 entries, 0 to 62. Test the result before using an out parameter: on the -1 path
// no SDK call is made that could have filled it.
class IRavel_RSDKAPI : public IRavel_OBJ {
public:
    virtual long RVL_GetPriorityMode(long* plPriorityMode) = 0;  // 2
    // Goes straight to the camera. The bridge sets the camera's mode back when it differs from the
    // host's and then sends NOTIFY_PRIORITY_RESTORED, so a mode set only here need not last.
    virtual long RVL_SetPriorityMode(long lPriorityMode) = 0;    // 3
    // No list capacity is passed, here or in the other Cap slots, so the caller must provide room
    // for as many values as the SDK reports.
    virtual long RVL_CapAEMode(long* plNum, long* plList) = 0;   // 4
    virtual long RVL_GetAEMode(long* plAEMode) = 0;              // 5
    virtual long RVL_SetAEMode(long lAEMode) = 0;                // 6
    // One count serves three lists, so each of them needs room for the same number of values.
    virtual long RVL_CapLensZoomPos(long* plNum, long* plZoomPos, long* plFocusLength,
                                    long* pl35mmFocusLength) = 0;                          // 7
    virtual long RVL_GetLensZoomPos(long* plZoomPos) = 0;                                  // 8
    virtual long RVL_SetLensZoomPos(long lZoomPos) = 0;                                    // 9
    // The list is asked for one zoom position; after a zoom change, ask again with the new
    // position.
    virtual long RVL_CapAperture(long lZoomPos, long* plNum, long* plFNumber) = 0;         // 10
    virtual long RVL_GetAperture(long* plFNumber) = 0;                                     // 11
    virtual long RVL_SetAperture(long lFNumber) = 0;                                       // 12
    virtual long RVL_CapShutterSpeed(long* plNum, long* plList, long* plBulbCapable) = 0;  // 13
    virtual long RVL_GetShutterSpeed(long* plShutterSpeed, long* plExtensionBit) = 0;      // 14
    // Speed and extension bit belong together: to restore a speed, pass back both values that slot
    // 14 gave.
    virtual long RVL_SetShutterSpeed(long lShutterSpeed, long lExtensionBit) = 0;          // 15
    virtual long RVL_CapSensitivity(long* plNum, long* plList) = 0;                        // 16
    virtual long RVL_GetSensitivity(long* plSensitivity) = 0;                              // 17
    virtual long RVL_SetSensitivity(long lSensitivity) = 0;                                // 18
    virtual long RVL_CapWBMode(long* plNum, long* plList) = 0;                             // 19
    virtual long RVL_GetWBMode(long* plWBMode) = 0;                                        // 20
    virtual long RVL_SetWBMode(long lWBMode) = 0;                                          // 21
    virtual long RVL_CapWBColorTemp(long* plNum, long* plList) = 0;                        // 22
    virtual long RVL_GetWBColorTemp(long* plWBColorTemp) = 0;                              // 23
    virtual long RVL_SetWBColorTemp(long lWBColorTemp) = 0;                                // 24
    virtual long RVL_CapExposureBias(long* plNum, long* plList) = 0;                       // 25
    virtual long RVL_GetExposureBias(long* plExposureBias) = 0;                            // 26
    virtual long RVL_SetExposureBias(long lExposureBias) = 0;                              // 27
    virtual long RVL_CapMeteringMode(long* plNum, long* plList) = 0;                       // 28
    virtual long RVL_GetMeteringMode(long* plMeteringMode) = 0;                            // 29
    virtual long RVL_SetMeteringMode(long lMeteringMode) = 0;                              // 30
    virtual long RVL_CapDynamicRange(long* plNum, long* plList) = 0;                       // 31
    // Set comes before Get here, unlike in the families above. Putting them in the usual order
    // would send a host's Set with the value 100 into Get, which would take 100 as an address to
    // write to.
    virtual long RVL_SetDynamicRange(long lDynamicRange) = 0;                              // 32
    virtual long RVL_GetDynamicRange(long* plDynamicRange) = 0;                            // 33
    virtual long RVL_CapForceMode(long* plNum, long* plList) = 0;                          // 34
    virtual long RVL_SetForceMode(long lForceMode) = 0;                                    // 35
    virtual long RVL_CapDriveMode(long* plNum, long* plList) = 0;                          // 36
    virtual long RVL_GetDriveMode(long* plDriveMode) = 0;                                  // 37
    virtual long RVL_SetDriveMode(long lDriveMode) = 0;                                    // 38
    virtual long RVL_CapMode(long* plNum, long* plList) = 0;                               // 39
    virtual long RVL_GetMode(long* plMode) = 0;                                            // 40
    virtual long RVL_SetMode(long lMode) = 0;                                              // 41
    virtual long RVL_CapRelease(long* plNum, long* plList) = 0;                            // 42
    virtual long RVL_CapReleaseEx(long* plNum, long* plList) = 0;                          // 43
    virtual long RVL_GetReleaseStatus(long* plReleaseStatus) = 0;                          // 44
    // API code, the number of values, then that many long values (0 to 10).
    virtual long RVL_CapProp(long lAPICode, long lCount, ...) = 0;                         // 45
    virtual long RVL_GetProp(long lAPICode, long lCount, ...) = 0;                         // 46
    // Variadic arguments are not converted to the type that is read, so each value must be a long:
    // write 2L, not 2. lCount must match the number passed, as in RVL_SetProp(code, 2L, 1L, 0L).
    // Call through this prototype, because Apple silicon passes variadic arguments differently
    // from fixed ones.
    virtual long RVL_SetProp(long lAPICode, long lCount, ...) = 0;                         // 47
    virtual long RVL_ReadImageInfo(RSDK_ImageInformation* pImgInfo) = 0;                   // 48
    // The size goes in by value, so no actual length comes back. Unlike the ReadImage export, this
    // only makes the SDK call and neither fills in file names nor skips images by kind.
    virtual long RVL_ReadImage(unsigned char* pData, unsigned long lDataSize) = 0;         // 49
    virtual long RVL_ReadPreview(unsigned char* pData, unsigned long lDataSize) = 0;       // 50
    // Gives the number behind a failed call. The exports turn 0x1006 into RAVEL_ERR_BUSY and other
    // numbers into RAVEL_ERR_SDK; the slots here leave that distinction to the caller.
    virtual long RVL_GetErrorNumber(long* plAPICode, long* plERRCode) = 0;                 // 51
    virtual long RVL_GetBufferCapacity(long* plShootFrameNum, long* plTotalFrameNum) = 0;  // 52
    virtual long RVL_CapMediaRecord(long* plNum, long* plList) = 0;                        // 53
    // Set before Get again, as in slots 32 and 33. WriteProperty also writes the camera's media
    // record, so it can replace a value set here.
    virtual long RVL_SetMediaRecord(long lMediaRecord) = 0;                                // 54
    virtual long RVL_GetMediaRecord(long* plMediaRecord) = 0;                              // 55
    virtual long RVL_GetDeviceInfo(RSDK_DeviceInformation* pDevInfo) = 0;                  // 56
    virtual long RVL_GetDeviceInfoEx(RSDK_DeviceInformation* pDevInfo, long* plNumAPICode,
                                     long* plAPICode) = 0;                         // 57
    virtual long RVL_GetFirmwareVersion(char* pFirmwareVersion) = 0;               // 58
    virtual long RVL_GetLensInfo(RSDK_LensInformation* pLensInfo) = 0;             // 59
    virtual long RVL_GetLensVersion(char* pLensVersion) = 0;                       // 60
    // The size comes before the buffer, the reverse of slots 49 and 50. It is a value here but a
    // pointer in slot 62.
    virtual long RVL_SetBackupSettings(long lSize, unsigned char* pBackup) = 0;    // 61
    virtual long RVL_GetBackupSettings(long* plSize, unsigned char* pBackup) = 0;  // 62

protected:
    // Protected and not virtual, so it takes no slot and a delete through this pointer does not
    // compile; release() is the way to give the object up.
    ~IRavel_RSDKAPI() = default;
};
