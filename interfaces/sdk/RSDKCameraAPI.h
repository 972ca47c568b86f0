#pragma once
// The SDK's exports for image transfer, device and lens information, exposure and mode settings, the settings
// backup blob and the time-out setters, with the records they fill. Same conventions as RSDKAPI.h: 0 on
// success, -1 on failure with the error kept for RSDK_GetErrorNumber; capability lists take two calls (a NULL
// list asks for the count; with a list *count is its capacity on entry and the number written on return).
#include <cstddef>
#include <cstdint>

#include "sdk/RSDKExport.h"
#include "sdk/RSDKTypes.h"

#pragma pack(push, 1)
// The object at the head of the camera's image queue. lFormat: kind (1 RAW, 4 special object such as a live-view
// frame, 5 no image, 7 JPEG, 9 TIFF, 18 HEIF) OR-ed with the object's AssociationType bits 0xFF00.
struct RSDK_ImageInformation {
    char strFileName[32];
    std::int64_t lFormat;
    std::int64_t lDataSize;
    std::int64_t lImagePixHeight;
    std::int64_t lImagePixWidth;
    std::int64_t lImageBitDepth;
    std::int64_t lPreviewSize;
    std::int64_t hImage;
};
#pragma pack(pop)
static_assert(sizeof(RSDK_ImageInformation) == 88);
static_assert(offsetof(RSDK_ImageInformation, lFormat) == 32);
static_assert(offsetof(RSDK_ImageInformation, hImage) == 80);

enum : long {
    RSDK_FORMAT_RAW = 1,
    RSDK_FORMAT_SPECIAL = 4,
    RSDK_FORMAT_NOIMAGE = 5,
    RSDK_FORMAT_JPEG = 7,
    RSDK_FORMAT_TIFF = 9,
    RSDK_FORMAT_HEIF = 18,
};

#pragma pack(push, 1)
// The open camera's identity. strInterface: "USB", "IP" (Wi-Fi) or "ETHER"; strIPAddress: network cameras only.
struct RSDK_DeviceInformation {
    char strVendor[256];
    char strManufacturer[256];
    char strModelName[256];
    char strDeviceVersion[256];
    char strIPAddress[256];
    char strSerialNo[256];
    char strInterface[256];
    std::uint8_t bReserved;
    char strDeviceName[64];
};
// The mounted lens: three texts of vendor property 0xD36D, two values, and whether the zoom position can be set.
struct RSDK_LensInformation {
    char strLensText1[20];
    char strLensText2[100];
    char strLensText3[20];
    std::int64_t lLensValue1;
    std::int64_t lLensValue2;
    std::int64_t lZoomPosCapability;
};
#pragma pack(pop)
static_assert(sizeof(RSDK_DeviceInformation) == 1857);
static_assert(offsetof(RSDK_DeviceInformation, strDeviceName) == 1793);
static_assert(sizeof(RSDK_LensInformation) == 164);
static_assert(offsetof(RSDK_LensInformation, lLensValue1) == 140);

// Device, version, firmware, lens and battery information. plAPICode: NULL asks for the count; else room for it.
RSDK_EXPORT long RSDK_GetDeviceInfo(RSDK_HANDLE hCamera, RSDK_DeviceInformation* pDevInfo);
RSDK_EXPORT long RSDK_GetDeviceInfoEx(RSDK_HANDLE hCamera, RSDK_DeviceInformation* pDevInfo, long* plNumAPICode,
                                      long* plAPICode);
// Buffers of 256 bytes.
RSDK_EXPORT long RSDK_GetVersionString(char* pVersionString);
RSDK_EXPORT long RSDK_GetFirmwareVersion(RSDK_HANDLE hCamera, char* pFirmwareVersion);
RSDK_EXPORT long RSDK_GetLensVersion(RSDK_HANDLE hCamera, char* pLensVersion);
RSDK_EXPORT long RSDK_GetLensInfo(RSDK_HANDLE hCamera, RSDK_LensInformation* pLensInfo);
RSDK_EXPORT long RSDK_CapAperture(RSDK_HANDLE hCamera, long lZoomPos, long* plNumAperture, long* plFNumber);
RSDK_EXPORT long RSDK_CapLensZoomPos(RSDK_HANDLE hCamera, long* plNumZoomPos, long* plZoomPos, long* plFocusLength,
                                     long* pl35mmFocusLength);
RSDK_EXPORT long RSDK_CheckBatteryInfo(RSDK_HANDLE hCamera, long* pBodyBatteryInfo, long* pGripBatteryInfo,
                                       long* pGripBattery2Info, long* pBodyBatteryRatio, long* pGripBatteryRatio,
                                       long* pGripBattery2Ratio, long* pBodyBattery2Info, long* pBodyBattery2Ratio);
// At most 16 characters; NULL writes an empty name.
RSDK_EXPORT long RSDK_WriteDeviceName(RSDK_HANDLE hCamera, char* pDeviceName);

// Image transfer: read the head's information, its preview (the head stays queued), the image itself (the
// object is then deleted on the camera; the bytes count once they all arrived, even when the deletion fails),
// or delete it unread.
RSDK_EXPORT long RSDK_GetBufferCapacity(RSDK_HANDLE hCamera, long* plShootFrameNum, long* plTotalFrameNum);
RSDK_EXPORT long RSDK_ReadImageInfo(RSDK_HANDLE hCamera, RSDK_ImageInformation* pImgInfo);
RSDK_EXPORT long RSDK_ReadPreview(RSDK_HANDLE hCamera, unsigned char* pData, unsigned long lDataSize);
RSDK_EXPORT long RSDK_ReadImage(RSDK_HANDLE hCamera, unsigned char* pData, unsigned long lDataSize);
RSDK_EXPORT long RSDK_DeleteImage(RSDK_HANDLE hCamera);
// Takes the head out of the queue unread and leaves it on the camera: a picture the caller does not take. The
// camera's later lists do not queue it again while the camera stays open.
RSDK_EXPORT long RSDK_PassOverImage(RSDK_HANDLE hCamera);
RSDK_EXPORT long RSDK_ClearAllImage(RSDK_HANDLE hCamera);

// Settings backup blob: the call with pBackup NULL reports the size in *plSize.
RSDK_EXPORT long RSDK_SetBackupSettings(RSDK_HANDLE hCamera, long lSize, unsigned char* pBackup);
RSDK_EXPORT long RSDK_GetBackupSettings(RSDK_HANDLE hCamera, long* plSize, unsigned char* pBackup);

// Time-outs and the movie recording status.
RSDK_EXPORT long RSDK_SetCmdTimeout(long lTimeout);
RSDK_EXPORT long RSDK_SetShootingTimeout(...);
RSDK_EXPORT long RSDK_CapRecordingStatus(RSDK_HANDLE hCamera, long* plNum, long* plStatus);
RSDK_EXPORT long RSDK_GetRecordingStatus(RSDK_HANDLE hCamera, long* plStatus);

#include "sdk/RSDKExposureAPI.h"
