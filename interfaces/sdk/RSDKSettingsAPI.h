#pragma once
// The SDK's exports for the custom setting slots, the RAW conversion settings and in-camera RAW conversion, and
// the firmware update with the RAW upload. Same conventions as RSDKAPI.h: 0 on success, -1 on failure with the
// error kept for RSDK_GetErrorNumber.
#include <cstddef>
#include <cstdint>

#include "sdk/RSDKExport.h"
#include "sdk/RSDKTypes.h"

#pragma pack(push, 1)
// The 23 values of a custom setting slot; the camera gives them their meaning.
struct RSDK_CustomSettingParameter {
    std::int64_t ImageSize;
    std::int64_t ImageQuality;
    std::int64_t DynamicRange;
    std::int64_t WideDynamicRange;
    std::int64_t LookMode;
    std::int64_t BlackImageTone;
    std::int64_t lMonochromaticColor_RG;
    std::int64_t GrainEffect;
    std::int64_t HueDepthEffect;
    std::int64_t HueDepthBlue;
    std::int64_t SmoothSkinEffect;
    std::int64_t WhiteBalance;
    std::int64_t WBShift_R;
    std::int64_t WBShift_B;
    std::int64_t WBColorTemp;
    std::int64_t HighLightTone;
    std::int64_t ShadowTone;
    std::int64_t ColorMode;
    std::int64_t Sharpness;
    std::int64_t NoiseReduction;
    std::int64_t Clarity;
    std::int64_t LensOptMode;
    std::int64_t ColorSpace;
};

// The development parameters of an in-camera RAW conversion. lStructVer must be RSDK_RAWSETTINGS_VERSION;
// Exposure is in thirds of a stop.
struct RSDK_RAWSettings {
    std::int64_t lStructVer;
    char IOPCode[256];
    std::int64_t ShootCond;
    std::int64_t File;
    std::int64_t Size;
    std::int64_t Quality;
    std::int64_t Exposure;
    std::int64_t DRange;
    std::int64_t WDRange;
    std::int64_t LookMode;
    std::int64_t BlackImageTone;
    std::int64_t MonochromaticColor_RG;
    std::int64_t Grain;
    std::int64_t HueDepth;
    std::int64_t HueDepthBlue;
    std::int64_t SmoothSkinEffect;
    std::int64_t WBShootCond;
    std::int64_t WB;
    std::int64_t WBShift_R;
    std::int64_t WBShift_B;
    std::int64_t WBColorTemp;
    std::int64_t HighLight;
    std::int64_t Shadow;
    std::int64_t ColorMode;
    std::int64_t Sharpness;
    std::int64_t Noise;
    std::int64_t Clarity;
    std::int64_t LensOptMode;
    std::int64_t ColorSpace;
    std::int64_t DigitalTeleConv;
};
#pragma pack(pop)
static_assert(sizeof(RSDK_CustomSettingParameter) == 23 * 8);
static_assert(sizeof(RSDK_RAWSettings) == 488);
static_assert(offsetof(RSDK_RAWSettings, ShootCond) == 264);
static_assert(offsetof(RSDK_RAWSettings, DigitalTeleConv) == 480);

enum : long {
    RSDK_RAWSETTINGS_VERSION = 0x10000,
    RSDK_CUSTOM_APPLY_CURRENT = 0x8000,  // with a slot number: also apply the values to the current settings
    RSDK_CUSTOM_RESULTS_WRITE = 46,      // result words of a write: 23 slot, then 23 current settings
    RSDK_CUSTOM_RESULTS_READ = 23,
    RSDK_FIRMWARE_VERSION_SIZE = 6,  // at most 5 characters and the terminator
    // The camera's property list through RSDK_SetPropertyValue and RSDK_GetPropertyValue: written as numbers
    // separated by commas, read as "PropCode:0x%04X [xx xx]" items joined by ","; a read fills a buffer of
    // RSDK_PROPERTY_LIST_SIZE bytes whole (text, terminator and zeros) and leaves it alone when the list is empty.
    RSDK_PROPERTY_LIST = 0xD235,
    RSDK_PROPERTY_LIST_SIZE = 0x200000,
};

// Custom setting slots 1 to 7. lCustomSetting: the slot number, on a write OR-ed with RSDK_CUSTOM_APPLY_CURRENT
// (alone it applies the values to the current settings only). pCustomName: the slot's name (a 256-byte buffer on
// a read); pCustomSettingParameter: an RSDK_CustomSettingParameter; pReserved: int64 result words, one per
// property, each its error number (0 for success).
RSDK_EXPORT long RSDK_SetCustomSettingParameter(RSDK_HANDLE hCamera, long lCustomSetting, char* pCustomName,
                                                void* pCustomSettingParameter, void* pReserved);
RSDK_EXPORT long RSDK_GetCustomSettingParameter(RSDK_HANDLE hCamera, long lCustomSetting, char* pCustomName,
                                                void* pCustomSettingParameter, void* pReserved);

// RAW conversion in the camera: pRAWSettings is an RSDK_RAWSettings. RSDK_ConvertRAWImage develops the RAW file
// sent with RSDK_SendRAWFromPC; the codes are texts of 256 bytes.
RSDK_EXPORT long RSDK_SetRAWSettings(RSDK_HANDLE hCamera, void* pRAWSettings);
RSDK_EXPORT long RSDK_GetRAWSettings(RSDK_HANDLE hCamera, void* pRAWSettings);
RSDK_EXPORT long RSDK_ConvertRAWImage(RSDK_HANDLE hCamera, long lQuality);
RSDK_EXPORT long RSDK_GetIOPCode(RSDK_HANDLE hCamera, char* pIOPCode);
RSDK_EXPORT long RSDK_GetTetherRAWConditionCode(RSDK_HANDLE hCamera, char* pTetherRAWConditionCode);
RSDK_EXPORT long RSDK_GetTetherRawCompatibilityCode(RSDK_HANDLE hCamera, char* pTetherRawCompatibilityCode);

// Uploads. A successful firmware update powers the camera off and ends the handle; the RAW upload keeps it open
// (with the polling of changed properties stopped). Sizes above 2^31 - 1 bytes are refused.
RSDK_EXPORT long RSDK_SendRAWFromPC(RSDK_HANDLE hCamera, unsigned char* pImageBuff, unsigned long ulBuffSize);
RSDK_EXPORT long RSDK_FirmwareVersionUp(RSDK_HANDLE hCamera, unsigned char* pUpdateData, long lDataSize);
RSDK_EXPORT long RSDK_LensVersionUp(RSDK_HANDLE hCamera, unsigned char* pUpdateData, long lDataSize);
// The version written in a firmware update file, as text of at most RSDK_FIRMWARE_VERSION_SIZE bytes ("?.??"
// when the file gives none).
RSDK_EXPORT long RSDK_GetFirmwareFileVersion(char* pFilePath, char* pFirmwareVersion);
