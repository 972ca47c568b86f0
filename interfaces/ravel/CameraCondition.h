#pragma once
// The block of the open camera's current exposure values with their display texts, kept by the bridge and copied
// into the host's buffer. Packed; texts NUL-terminated; each result field holds its SDK call's result.
#include <cstddef>
#include <cstdint>

constexpr std::size_t RAVEL_CONDITION_TEXT = 256;

#pragma pack(push, 1)
struct _CAMERA_CONDITION {
    char ptchCameraName[RAVEL_CONDITION_TEXT];  // "<manufacturer> <model>"; first byte cleared when closed
    char ptchApertureName[RAVEL_CONDITION_TEXT];
    std::int64_t lAperture;
    std::int64_t lApertureResult;
    char ptchShutterSpeedName[RAVEL_CONDITION_TEXT];
    std::int64_t lShutterSpeed;
    std::int64_t lShutterSpeedResult;
    std::int64_t lSensitivity;
    std::int64_t lSensitivityResult;
    std::int64_t lExposureBias;
    std::int64_t lExposureBiasResult;
    char ptchWBName[RAVEL_CONDITION_TEXT];  // empty when the mode read failed
    std::int64_t lWBMode;
    std::int64_t lWBModeResult;
    std::int64_t lWBColorTemp;
    std::int64_t lWBColorTempResult;
    std::int64_t lShutterSpeedExtensionBit;
    std::int32_t nShutterSpeedNameKind;  // 0 a fraction ("1/250"), 1 seconds (ends in '"'), 2 other
    std::uint8_t reserved[16];
};
#pragma pack(pop)

static_assert(sizeof(_CAMERA_CONDITION) == 1148);
static_assert(offsetof(_CAMERA_CONDITION, ptchApertureName) == 256);
static_assert(offsetof(_CAMERA_CONDITION, lAperture) == 512);
static_assert(offsetof(_CAMERA_CONDITION, lApertureResult) == 520);
static_assert(offsetof(_CAMERA_CONDITION, ptchShutterSpeedName) == 528);
static_assert(offsetof(_CAMERA_CONDITION, lShutterSpeed) == 784);
static_assert(offsetof(_CAMERA_CONDITION, lShutterSpeedResult) == 792);
static_assert(offsetof(_CAMERA_CONDITION, lSensitivity) == 800);
static_assert(offsetof(_CAMERA_CONDITION, lSensitivityResult) == 808);
static_assert(offsetof(_CAMERA_CONDITION, lExposureBias) == 816);
static_assert(offsetof(_CAMERA_CONDITION, lExposureBiasResult) == 824);
static_assert(offsetof(_CAMERA_CONDITION, ptchWBName) == 832);
static_assert(offsetof(_CAMERA_CONDITION, lWBMode) == 1088);
static_assert(offsetof(_CAMERA_CONDITION, lWBModeResult) == 1096);
static_assert(offsetof(_CAMERA_CONDITION, lWBColorTemp) == 1104);
static_assert(offsetof(_CAMERA_CONDITION, lWBColorTempResult) == 1112);
static_assert(offsetof(_CAMERA_CONDITION, lShutterSpeedExtensionBit) == 1120);
static_assert(offsetof(_CAMERA_CONDITION, nShutterSpeedNameKind) == 1128);
static_assert(offsetof(_CAMERA_CONDITION, reserved) == 1132);
