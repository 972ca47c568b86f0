#pragma once
// The session's cache of the camera's current values: the bridge's exposure block followed by the session's own
// fields, each value with the result of the call that last refreshed it (0 read, else that call's error result,
// -1 from the fill when never read). The block never leaves the program; it is one record with explicit padding,
// so that whole-block fills and byte comparisons never meet an undefined byte.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "props/DevicePropValue.h"
#include "ravel/CameraCondition.h"

struct ConditionPair {
    std::int64_t value;
    std::int64_t result;
};

struct CameraConditionBlock {
    _CAMERA_CONDITION condition;
    std::uint8_t conditionPadding[4];  // aligns the session's fields to 8 bytes
    ConditionPair imageQuality;
    // Battery, Battery2, BatteryGrip, BatteryGrip2, BodyBatteryRatio, BodyBattery2Ratio, GripBatteryRatio,
    // GripBattery2Ratio: one result for all eight.
    std::int64_t battery[8];
    std::int64_t batteryResult;
    FocusAreaRecord focusArea[5];  // by AF-mode index
    std::int64_t focusAreaResult[5];
    ConditionPair imageSize;
    ConditionPair dynamicRange;
    ConditionPair aeMode;
    std::int64_t afMode[5];
    std::int64_t afModeResult[5];
    ConditionPair meteringMode;
    ConditionPair focusMode;
    MediaCapacityRecord mediaCapacity;
    std::int64_t mediaCapacityResult;
    MediaStatusRecord mediaStatus;
    std::int64_t mediaStatusResult;
    ConditionPair mediaRecord;
    WhiteBalanceTuneRecord wbTune;
    std::int64_t wbTuneResult;
    ConditionPair liveViewImageSize;
    ConditionPair lookMode;
    ConditionPair blackImageTone;
    ConditionPair wideDynamicRange;
    ConditionPair grainEffect;
    ConditionPair shadowing;
    ConditionPair smoothSkinEffect;
    ConditionPair highLightTone;
    ConditionPair shadowTone;
    ConditionPair color;
    ConditionPair sharpness;
    ConditionPair noiseReducation;
    ConditionPair longExposureNR;
    ConditionPair colorSpace;
    ConditionPair lensISSwitch;
    ConditionPair isMode;
    std::int64_t sportsFinderMode[2];  // the mode "SportsFinderMode" and "CropMode" share, then its second output
    std::int64_t sportsFinderModeResult;
    ConditionPair numberFocusPoint;
    ConditionPair faceEyeDetectionSetting;
    ConditionPair faceDetectionSetting;
    ConditionPair dateTimeDispFormat;
    ConditionPair dispMMode;
    ConditionPair frameGuideMode;
    FrameGuideGridInfoRecord frameGuideGridInfo;
    std::int64_t frameGuideGridInfoResult;
    ConditionPair functionLock;
    std::int64_t functionCategoryLock[2];
    std::int64_t functionCategoryLockResult;
    ConditionPair releaseStatus;
    ConditionPair focusPos;
    ConditionPair interlockAEAFArea;
    CopyrightRecord copyright;
    std::int64_t copyrightResult;
    char userComment[256];
    std::int64_t userCommentResult;
    ConditionPair preAFMode;
    std::uint8_t foldernameSuffix[16];  // a FolderName record: the number at 0, the 6-byte text at 8
    std::int64_t foldernameSuffixResult;
    char sRGBFilenamePrefix[8];
    std::int64_t sRGBFilenamePrefixResult;
    char adobeRGBFilenamePrefix[8];
    std::int64_t adobeRGBFilenamePrefixResult;
    CropAreaFrameInfoRecord cropAreaFrameInfo;
    std::int64_t cropAreaFrameInfoResult;
    CustomWBModeRecord customWBMode[5];  // CustomWBMode1 .. CustomWBMode5
    std::int64_t customWBModeResult[5];
    ConditionPair focusLimiterMode;
    std::uint8_t focusLimiterFirst[48];
    std::int64_t focusLimiterResult1;
    std::int64_t focusLimiterLower;
    std::uint8_t focusLimiterSecond[48];
    std::int64_t focusLimiterResult2;
    ConditionPair focusScaleUnit;
    ConditionPair clarityMode;
    ConditionPair blueEffect;
    std::int64_t colorMonochrome[2];
    std::int64_t colorMonochromeResult;
    ConditionPair rawCompression;
    ConditionPair performanceSettings;
    std::int64_t commandDialStatus[4];
    std::int64_t commandDialStatusResult;
    ConditionPair driveMode;
    ConditionPair mode;
    ConditionPair subjectDetectionSetting;
    ConditionPair throughImageZoom;
    ConditionPair mfAssistMode;
    ConditionPair lensZoomPosCapability;
    ConditionPair lensZoomPos;
    ConditionPair lensZoomSpeed;
    ConditionPair imageFormat;
    ConditionPair digitalTeleconverter;
    std::int64_t focusAreaCustom[3][2];
    std::int64_t focusAreaCustomResult[3];
    std::uint8_t tailPadding[32];  // the session's block is 4,104 bytes, more than its fields take
};

static_assert(sizeof(CameraConditionBlock) == 4104, "the condition block is 4,104 bytes");
static_assert(offsetof(CameraConditionBlock, imageQuality) == 1152);
static_assert(offsetof(CameraConditionBlock, tailPadding) == 4072, "no implicit padding between the fields");
static_assert(alignof(CameraConditionBlock) == 8);

// The first entry, in key order, whose key without its order prefix (StripOrderedPropKey) is name; end() when there
// is none.
std::map<std::string, DevicePropValue>::iterator FindDevicePropValue(std::map<std::string, DevicePropValue>& props,
                                                                     const char* name);
