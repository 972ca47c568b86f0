// Reading camera properties: the refresh pass over the watched-property list into the condition block, with its
// time budget, groups and rotation, and the readers that fill a caller's map from a private copy of the block.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "PropCallArgs.h"
#include "SectionGuard.h"
#include "models/CKVCameraDependent.h"
#include "props/PropValueKeyLookups.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

using Block = CameraConditionBlock;

// Budgets limit how long one periodic poll spends on grouped properties. They are checked only
// between reads, so a single slow SDK call can run past them, and reads that are not periodic
// ignore them.
constexpr long kUsbBudgetMs = 100;
constexpr long kNetworkBudgetMs = 5000;
// Index 3 is left out on purpose of the loops below, so slot 3 of the per-index arrays is not
// refreshed by them. The arrays need at least five elements because index 4 is used.
const long kAFSettingIndexes[] = {0, 1, 2, 4};

// The properties a caller gets when it asks with an empty map, in this order.
const char* const kDefaultReadNames[] = {
    "AEMode",
    "Aperture",
    "ShutterSpeed",
    "BulbShoot",
    "Sensitivity",
    "WBMode",
    "WBColorTemp",
    "ExposureBias",
    "MeteringMode",
    "FocusMode",
    "Battery",
    "Battery2",
    "BatteryGrip",
    "BatteryGrip2",
    "BodyBatteryRatio",
    "BodyBattery2Ratio",
    "GripBatteryRatio",
    "GripBattery2Ratio",
    "FocusArea",
    "ImageSize",
    "DynamicRange",
    "AFMode",
    "MediaCapacity",
    "MediaStatus",
    "MediaRecord",
    "WBTune",
    "ImageQuality",
    "ClarityMode",
    "BlueEffect",
    "ColorMonochrome",
    "LookMode",
    "BlackImageTone",
    "WideDynamicRange",
    "GrainEffect",
    "Shadowing",
    "SmoothSkinEffect",
    "HighLightTone",
    "ShadowTone",
    "Color",
    "Sharpness",
    "NoiseReducation",
    "LongExposureNR",
    "ColorSpace",
    "SportsFinderMode",
    "LensISSwitch",
    "ISMode",
    "CropMode",
    "DigitalTeleconverter",
    "NumberFocusPoint",
    "FaceEyeDetectionSetting",
    "FaceDetectionSetting",
    "FocusLimiterMode",
    "FocusLimiter",
    "FocusScaleUnit",
    "DateTimeDispFormat",
    "DispMMode",
    "FrameGuideMode",
    "FrameGuideGridInfo",
    "ReleaseStatus",
    "FocusPos",
    "InterlockAEAFArea",
    "Copyright",
    "UserComment",
    "PreAFMode",
    "FoldernameSuffix",
    "sRGBFilenamePrefix",
    "AdobeRGBFilenamePrefix",
    "CropAreaFrameInfo",
    "CustomWBMode1",
    "CustomWBMode2",
    "CustomWBMode3",
    "CustomWBMode4",
    "CustomWBMode5",
    "RAWCompression",
    "PerformanceSettings",
    "CommandDialStatus",
    "DriveMode",
    "Mode",
    "SubjectDetectionSetting",
    "LensZoomPos",
    "LensZoomSpeed",
    "ImageFormat",
};
// Pins the length of the list, so adding or removing a name fails to compile until this number is
// changed with it.
static_assert(std::size(kDefaultReadNames) == 82);

// Watched names read with RVL_GetProp (code, 1, &value) into a value-and-result pair.
struct PlainRead {
    const char* name;
    long code;
    // Byte offset of a ConditionPair inside the block. The refresh copies sizeof(ConditionPair)
    // bytes from and to this place, so it must not point at a member of another type.
    std::size_t pair;
};
// The macro does not check the member's type; a field that is not a ConditionPair would compile
// and have its neighbours overwritten by the refresh.
#define PAIR(name, code, field)                                                                                        \
    PlainRead { name, code, offsetof(Block, field) }
// A property belongs here only if one call with a single output delivers it. Anything that needs
// an index, several outputs or a model check goes into Special instead.
const PlainRead kPlainReads[] = {
    PAIR("ImageQuality", RSDK_API_IMAGE_QUALITY_GET, imageQuality),
    PAIR("ImageSize", RSDK_API_IMAGE_SIZE_GET, imageSize),
    PAIR("FocusMode", RSDK_API_FOCUS_MODE_GET, focusMode),
    PAIR("LiveViewImageSize", RSDK_API_LIVEVIEW_IMAGE_SIZE_GET, liveViewImageSize),
    PAIR("LookMode", RSDK_API_LOOK_MODE_GET, lookMode),
    PAIR("WideDynamicRange", RSDK_API_WIDE_DYNAMIC_RANGE_GET, wideDynamicRange),
    PAIR("GrainEffect", RSDK_API_GRAIN_EFFECT_GET, grainEffect),
    PAIR("Shadowing", RSDK_API_SHADOWING_GET, shadowing),
    PAIR("SmoothSkinEffect", RSDK_API_SMOOTH_SKIN_EFFECT_GET, smoothSkinEffect),
    PAIR("HighLightTone", RSDK_API_HIGH_LIGHT_TONE_GET, highLightTone),
    PAIR("ShadowTone", RSDK_API_SHADOW_TONE_GET, shadowTone),
    PAIR("Color", RSDK_API_COLOR_GET, color),
    PAIR("Sharpness", RSDK_API_SHARPNESS_GET, sharpness),
    PAIR("NoiseReducation", RSDK_API_NOISE_REDUCATION_GET, noiseReducation),
    PAIR("LongExposureNR", RSDK_API_LONG_EXPOSURE_NR_GET, longExposureNR),
    PAIR("ColorSpace", RSDK_API_COLOR_SPACE_GET, colorSpace),
    PAIR("LensISSwitch", RSDK_API_LENS_IS_SWITCH_GET, lensISSwitch),
    PAIR("ISMode", RSDK_API_IS_MODE_GET, isMode),
    PAIR("NumberFocusPoint", RSDK_API_NUMBER_FOCUS_POINT_GET, numberFocusPoint),
    PAIR("FaceEyeDetectionSetting", RSDK_API_FACE_EYE_DETECTION_SETTING_GET, faceEyeDetectionSetting),
    PAIR("FaceDetectionSetting", RSDK_API_FACE_DETECTION_SETTING_GET, faceDetectionSetting),
    PAIR("DispMMode", RSDK_API_DISP_M_MODE_GET, dispMMode),
    PAIR("FrameGuideMode", RSDK_API_FRAME_GUIDE_MODE_GET, frameGuideMode),
    PAIR("FunctionLock", RSDK_API_FUNCTION_LOCK_GET, functionLock),
    PAIR("InterlockAEAFArea", RSDK_API_INTERLOCK_AE_AF_AREA_GET, interlockAEAFArea),
    PAIR("PreAFMode", RSDK_API_PRE_AF_MODE_GET, preAFMode),
    PAIR("FocusLimiterMode", RSDK_API_FOCUS_LIMITER_MODE_GET, focusLimiterMode),
    PAIR("FocusScaleUnit", RSDK_API_FOCUS_SCALE_UNIT_GET, focusScaleUnit),
    PAIR("ClarityMode", RSDK_API_CLARITY_MODE_GET, clarityMode),
    PAIR("BlueEffect", RSDK_API_BLUE_EFFECT_GET, blueEffect),
    PAIR("RAWCompression", RSDK_API_RAW_COMPRESSION_GET, rawCompression),
    PAIR("PerformanceSettings", RSDK_API_PERFORMANCE_SETTINGS_GET, performanceSettings),
    PAIR("SubjectDetectionSetting", RSDK_API_SUBJECT_DETECTION_SETTING_GET, subjectDetectionSetting),
    PAIR("ImageFormat", RSDK_API_IMAGE_FORMAT_GET, imageFormat),
    PAIR("DigitalTeleconverter", RSDK_API_DIGITAL_TELECONVERTER_GET, digitalTeleconverter),
};
#undef PAIR

// Reads that do not fit the one-code, one-value shape. Several names may share an entry when one
// SDK call delivers them together, as SportsFinderMode and CropMode do through CropPair.
enum class Special {
    None,
    Battery,
    FocusArea,
    DynamicRange,
    AEMode,
    AFMode,
    MeteringMode,
    MediaCapacity,
    MediaStatus,
    MediaRecord,
    WBTune,
    BlackImageTone,
    CropPair,
    DateTimeDispFormat,
    FrameGuideGridInfo,
    FunctionCategoryLock,
    ReleaseStatus,
    FocusPos,
    Copyright,
    UserComment,
    FoldernameSuffix,
    SRGBPrefix,
    AdobeRGBPrefix,
    CropAreaFrameInfo,
    FocusLimiter,
    ColorMonochrome,
    CommandDialStatus,
    DriveMode,
    Mode,
    ThroughImageZoom,
    MFAssistMode,
    LensZoomPosCapability,
    LensZoomPos,
    LensZoomSpeed,
    FocusAreaCustom,
};

// One of the two members is set by the table builder: plain points into kPlainReads, or special
// names a case of the switch. The refresh tests plain first.
struct ReadRule {
    const PlainRead* plain = nullptr;
    Special special = Special::None;
};

// Looks up how a property is read from the hash of its name. The map is built once, on the first
// call, and never changes afterwards, so the returned pointer stays valid. Names without a rule
// give null, for example Battery2, whose value arrives with the Battery read.
const ReadRule* FindReadRule(std::uint64_t hash)
{
    static const std::unordered_map<std::uint64_t, ReadRule> rules = [] {
        std::unordered_map<std::uint64_t, ReadRule> map;
        // The stored address stays good because kPlainReads has static storage; a local table here
        // would leave dangling pointers in the map.
        for (const PlainRead& read : kPlainReads)
            map[HashPropName(read.name)] = ReadRule{&read, Special::None};
        const std::pair<const char*, Special> specials[] = {
            {"Battery", Special::Battery},
            {"FocusArea", Special::FocusArea},
            {"DynamicRange", Special::DynamicRange},
            {"AEMode", Special::AEMode},
            {"AFMode", Special::AFMode},
            {"MeteringMode", Special::MeteringMode},
            {"MediaCapacity", Special::MediaCapacity},
            {"MediaStatus", Special::MediaStatus},
            {"MediaRecord", Special::MediaRecord},
            {"WBTune", Special::WBTune},
            {"BlackImageTone", Special::BlackImageTone},
            {"SportsFinderMode", Special::CropPair},
            {"CropMode", Special::CropPair},
            {"DateTimeDispFormat", Special::DateTimeDispFormat},
            {"FrameGuideGridInfo", Special::FrameGuideGridInfo},
            {"FunctionCategoryLock1", Special::FunctionCategoryLock},
            {"FunctionCategoryLock2", Special::FunctionCategoryLock},
            {"ReleaseStatus", Special::ReleaseStatus},
            {"FocusPos", Special::FocusPos},
            {"Copyright", Special::Copyright},
            {"UserComment", Special::UserComment},
            {"FoldernameSuffix", Special::FoldernameSuffix},
            {"sRGBFilenamePrefix", Special::SRGBPrefix},
            {"AdobeRGBFilenamePrefix", Special::AdobeRGBPrefix},
            {"CropAreaFrameInfo", Special::CropAreaFrameInfo},
            {"FocusLimiter", Special::FocusLimiter},
            {"ColorMonochrome", Special::ColorMonochrome},
            {"CommandDialStatus", Special::CommandDialStatus},
            {"DriveMode", Special::DriveMode},
            {"Mode", Special::Mode},
            {"ThroughImageZoom", Special::ThroughImageZoom},
            {"MFAssistMode", Special::MFAssistMode},
            {"LensZoomPosCapability", Special::LensZoomPosCapability},
            {"LensZoomPos", Special::LensZoomPos},
            {"LensZoomSpeed", Special::LensZoomSpeed},
            {"FocusAreaCustom", Special::FocusAreaCustom},
        };
        // These go in after the plain reads and overwrite on an equal key, so a name listed in
        // both tables would be read by its special rule.
        for (const auto& [name, special] : specials)
            map[HashPropName(name)] = ReadRule{nullptr, special};
        return map;
    }();
    const auto it = rules.find(hash);
    return it == rules.end() ? nullptr : &it->second;
}

// A long read by an SDK call into a pair: the output is preset, so that a failed call leaves a defined -1.
template <typename Call>
void ReadPair(ConditionPair& pair, Call call)
{
    long v = -1;
    pair.result = call(&v);
    pair.value = v;
}

}  // namespace

// Takes the whole snapshot under the lock, so callers can decode it afterwards without holding the
// mutex. The buffer must have room for kCameraConditionBlockSize bytes.
void CKVCamera::CopyConditionBlock(std::uint8_t* out)
{
    std::lock_guard<std::mutex> lock(m_csConditionBlock);
    std::memcpy(out, m_cameraCondition, kCameraConditionBlockSize);
}

// Publishes a finished private copy in one step, so readers never see half of a pass. The zoom
// write count is stored under the same lock as the bytes it describes; GetCachedThroughImageZoom
// compares it with the current count.
void CKVCamera::StoreConditionBlock(const std::uint8_t* in, std::uint64_t zoomWritesAtRead)
{
    std::lock_guard<std::mutex> lock(m_csConditionBlock);
    std::memcpy(m_cameraCondition, in, kCameraConditionBlockSize);
    m_conditionZoomWrites = zoomWritesAtRead;
}

// Overwrites a few bytes of the shared block in place, without a read from the camera. A range
// that does not fit inside the block is dropped silently.
void CKVCamera::PatchConditionBlock(std::size_t offset, const void* data, std::size_t size)
{
    // The offset is tested first so that the subtraction cannot wrap. Testing offset + size
    // instead could overflow and let a huge size through.
    if (offset > kCameraConditionBlockSize || size > kCameraConditionBlockSize - offset)
        return;
    std::lock_guard<std::mutex> lock(m_csConditionBlock);
    std::memcpy(m_cameraCondition + offset, data, size);
}

// Reads one property from the SDK into the caller's private buffer; the shared block is not
// touched until the pass stores it. An unknown name or a missing SDK object leaves the buffer as
// it was, so the earlier value survives.
void CKVCamera::RefreshWatchedRecord(const PropKeyRecord& record, std::uint8_t* out)
{
    const ReadRule* rule = FindReadRule(record.nameHash);
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!rule || !sdk)
        return;
    // The raw bytes are copied into a typed object instead of being cast, which avoids alignment
    // and aliasing trouble. Changes made to b reach the caller only through the copy at the end of
    // the function.
    Block b;
    std::memcpy(&b, out, sizeof b);
    // The second argument of RVL_GetProp is the number of arguments that follow it, here one. It
    // has to match in every call below, because the list is of variable length.
    auto getProp1 = [sdk](long code) { return [sdk, code](long* v) { return sdk->RVL_GetProp(code, 1, PropArg(v)); }; };

    if (rule->plain) {
        ConditionPair pair;
        std::memcpy(&pair, out + rule->plain->pair, sizeof pair);
        ReadPair(pair, getProp1(rule->plain->code));
        // Writes back just this pair and returns, so the plain path skips the copy of the whole
        // block at the end.
        std::memcpy(out + rule->plain->pair, &pair, sizeof pair);
        return;
    }
    switch (rule->special) {
    case Special::None: return;
    case Special::Battery: {
        std::int64_t* v = b.battery;  // Battery, Battery2, BatteryGrip, BatteryGrip2, then the four ratios
        if (IsQM1()) {
            // Only elements 0 and 2 are requested here; the other six keep what the copied block
            // held.
            b.batteryResult = sdk->RVL_GetProp(RSDK_API_BATTERY_GET, 2, PropArg(&v[0]), PropArg(&v[2]));
        } else if (GetBatteryReportType() == 2) {
            // The outputs do not follow the array order: the first six are elements 0, 2, 3, 4, 6
            // and 7 as in the shorter call, and elements 1 and 5, which belong to the second body
            // battery, come last.
            b.batteryResult = sdk->RVL_GetProp(RSDK_API_BATTERY_GET, 8, PropArg(&v[0]), PropArg(&v[2]), PropArg(&v[3]),
                                               PropArg(&v[4]), PropArg(&v[6]), PropArg(&v[7]), PropArg(&v[1]),
                                               PropArg(&v[5]));
        } else {
            // Elements 1 and 5 have no output in this form and keep their earlier contents.
            b.batteryResult = sdk->RVL_GetProp(RSDK_API_BATTERY_GET, 6, PropArg(&v[0]), PropArg(&v[2]), PropArg(&v[3]),
                                               PropArg(&v[4]), PropArg(&v[6]), PropArg(&v[7]));
        }
        break;
    }
    case Special::FocusArea:
        // With per-mode settings each index is read separately and has its own result, so one
        // failing index does not spoil the others. Otherwise only index 1 is read and refreshed.
        if (IsAFSettingsPerFocusMode()) {
            for (long index : kAFSettingIndexes)
                b.focusAreaResult[index] = sdk->RVL_GetProp(RSDK_API_FOCUS_AREA_GET, 2, index,
                                                            PropArg(&b.focusArea[index]));
        } else {
            b.focusAreaResult[1] = sdk->RVL_GetProp(RSDK_API_FOCUS_AREA_GET, 2, 1L, PropArg(&b.focusArea[1]));
        }
        break;
    case Special::DynamicRange: ReadPair(b.dynamicRange, [sdk](long* v) { return sdk->RVL_GetDynamicRange(v); }); break;
    case Special::AEMode: ReadPair(b.aeMode, [sdk](long* v) { return sdk->RVL_GetAEMode(v); }); break;
    case Special::MeteringMode: ReadPair(b.meteringMode, [sdk](long* v) { return sdk->RVL_GetMeteringMode(v); }); break;
    case Special::MediaRecord: ReadPair(b.mediaRecord, [sdk](long* v) { return sdk->RVL_GetMediaRecord(v); }); break;
    case Special::ReleaseStatus:
        ReadPair(b.releaseStatus, [sdk](long* v) { return sdk->RVL_GetReleaseStatus(v); });
        break;
    case Special::DriveMode: ReadPair(b.driveMode, [sdk](long* v) { return sdk->RVL_GetDriveMode(v); }); break;
    case Special::Mode: ReadPair(b.mode, [sdk](long* v) { return sdk->RVL_GetMode(v); }); break;
    case Special::AFMode:
        if (IsAFSettingsPerFocusMode()) {
            for (long index : kAFSettingIndexes)
                b.afModeResult[index] = sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 2, index, PropArg(&b.afMode[index]));
        } else {
            const long index = GetAFModeIndex();
            // The index comes from the camera state and is used as an array subscript, so anything
            // outside 0 to 4 skips the read and leaves the earlier values.
            if (index >= 0 && index <= 4) {
                // The models tested here expect the index as an extra argument. The others take
                // only the output pointer, yet the value is still filed under the current index.
                b.afModeResult[index] = IsQM2() || IsQAr2()
                                            ? sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 2, index,
                                                               PropArg(&b.afMode[index]))
                                            : sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 1, PropArg(&b.afMode[index]));
            }
        }
        break;
    case Special::MediaCapacity: {
        std::int64_t(&slot)[3][4] = b.mediaCapacity.slot;
        // This model takes no slot number and delivers four values, which land in the first row;
        // the remaining rows are not refreshed.
        if (IsQM1()) {
            b.mediaCapacityResult = sdk->RVL_GetProp(RSDK_API_MEDIA_CAPACITY_GET, 4, PropArg(&slot[0][0]),
                                                     PropArg(&slot[0][1]), PropArg(&slot[0][2]), PropArg(&slot[0][3]));
            break;
        }
        const int slots = IsMediaSlot3Support() ? 3 : 2;
        bool any = false;
        for (int s = 0; s < slots; ++s) {
            // The |= does not short-circuit, so each slot is read even after one has succeeded.
            // SDK slot numbers start at 1 while rows start at 0: s = 1 asks for slot 2 and fills
            // slot[1]. If the calls return 0 and -1, any is true and the common result is 0.
            any |= sdk->RVL_GetProp(RSDK_API_MEDIA_CAPACITY_GET, 5, static_cast<long>(s + 1), PropArg(&slot[s][0]),
                                    PropArg(&slot[s][1]), PropArg(&slot[s][2]), PropArg(&slot[s][3])) == 0;
        }
        // The capacities are valid when any slot could be read; none read is a failure, not a row of stale values.
        b.mediaCapacityResult = any ? 0 : -1;
        break;
    }
    case Special::MediaStatus: {
        std::int64_t* slot = b.mediaStatus.slot;
        if (IsQM1()) {
            b.mediaStatusResult = sdk->RVL_GetProp(RSDK_API_MEDIA_STATUS_GET, 1, PropArg(&slot[0]));
            break;
        }
        const int slots = IsMediaSlot3Support() ? 3 : 2;
        for (int s = 0; s < slots; ++s)
            b.mediaStatusResult = sdk->RVL_GetProp(RSDK_API_MEDIA_STATUS_GET, 2, static_cast<long>(s + 1),
                                                   PropArg(&slot[s]));
        break;
    }
    case Special::WBTune:
        // The tune is asked for a given white balance mode, taken from the exposure record. In a
        // refresh pass that record was filled by the export just before, so the exposure part has
        // to be read ahead of the property loop.
        b.wbTuneResult = sdk->RVL_GetProp(RSDK_API_WB_TUNE_GET, 3, static_cast<long>(b.condition.lWBMode),
                                          PropArg(&b.wbTune.value[0]), PropArg(&b.wbTune.value[1]));
        break;
    case Special::BlackImageTone:
        // This test and the one for ColorMonochrome are complementary. On a body where the two
        // exclude each other, the supported one is read and the other is set to -1 without an SDK
        // call; on other bodies both are read.
        if (IsMonochromeToneExclusive() && IsColorMonochromeSupport())
            b.blackImageTone = {-1, -1};
        else
            ReadPair(b.blackImageTone, getProp1(RSDK_API_BLACK_IMAGE_TONE_GET));
        break;
    case Special::ColorMonochrome:
        if (IsMonochromeToneExclusive() && !IsColorMonochromeSupport()) {
            b.colorMonochrome[0] = b.colorMonochrome[1] = b.colorMonochromeResult = -1;
        } else {
            b.colorMonochromeResult = sdk->RVL_GetProp(RSDK_API_COLOR_MONOCHROME_GET, 2, PropArg(&b.colorMonochrome[0]),
                                                       PropArg(&b.colorMonochrome[1]));
        }
        break;
    case Special::CropPair:
        // One call fills both values, so either name refreshes the pair and both share one result.
        // Watching both names makes the call twice in a pass.
        b.sportsFinderModeResult = sdk->RVL_GetProp(RSDK_API_CROP_MODE_GET, 2, PropArg(&b.sportsFinderMode[0]),
                                                    PropArg(&b.sportsFinderMode[1]));
        break;
    case Special::DateTimeDispFormat:
        if (IsQM1())
            ReadPair(b.dateTimeDispFormat, getProp1(RSDK_API_DATE_TIME_DISP_FORMAT_GET));
        else
            b.dateTimeDispFormat = {-1, -1};
        break;
    case Special::FrameGuideGridInfo:
        sdk->RVL_GetProp(RSDK_API_FRAME_GUIDE_GRID_INFO_GET, 2, 1L, PropArg(b.frameGuideGridInfo.half[0]));
        b.frameGuideGridInfoResult = sdk->RVL_GetProp(RSDK_API_FRAME_GUIDE_GRID_INFO_GET, 2, 2L,
                                                      PropArg(b.frameGuideGridInfo.half[1]));
        break;
    case Special::FunctionCategoryLock:
        b.functionCategoryLockResult = sdk->RVL_GetProp(RSDK_API_FUNCTION_CATEGORY_LOCK_GET, 2,
                                                        PropArg(&b.functionCategoryLock[0]),
                                                        PropArg(&b.functionCategoryLock[1]));
        break;
    case Special::FocusPos:
        // On this model the pair is left alone instead of being set to -1, so it keeps what the
        // block already held.
        if (!IsQM1())
            ReadPair(b.focusPos, getProp1(RSDK_API_FOCUS_POS_GET));
        break;
    case Special::Copyright:
        b.copyrightResult = sdk->RVL_GetProp(RSDK_API_COPYRIGHT_GET, 2, PropArg(b.copyright.text[0]),
                                             PropArg(b.copyright.text[1]));
        // Forces an end into both texts, even if the SDK filled the buffers completely, so later
        // string reads stop inside them.
        b.copyright.text[0][255] = b.copyright.text[1][255] = '\0';
        break;
    case Special::UserComment:
        b.userCommentResult = sdk->RVL_GetProp(RSDK_API_USER_COMMENT_GET, 1, PropArg(b.userComment));
        b.userComment[255] = '\0';
        break;
    case Special::FoldernameSuffix:
        // The first output goes to the half starting at element 8 and the second to the half
        // starting at element 0. Swapping the arguments would swap the two texts.
        b.foldernameSuffixResult = sdk->RVL_GetProp(RSDK_API_FOLDERNAME_SUFFIX_GET, 3, 1L,
                                                    PropArg(&b.foldernameSuffix[8]), PropArg(&b.foldernameSuffix[0]));
        break;
    case Special::SRGBPrefix:
        // The same code serves both prefixes; the selector 1 asks for the sRGB one, and the next
        // case passes 2 for Adobe RGB.
        b.sRGBFilenamePrefixResult = sdk->RVL_GetProp(RSDK_API_FILE_NAME_PREFIX_GET, 2, 1L,
                                                      PropArg(b.sRGBFilenamePrefix));
        break;
    case Special::AdobeRGBPrefix:
        b.adobeRGBFilenamePrefixResult = sdk->RVL_GetProp(RSDK_API_FILE_NAME_PREFIX_GET, 2, 2L,
                                                          PropArg(b.adobeRGBFilenamePrefix));
        break;
    case Special::CropAreaFrameInfo:
        if (IsSportsFinderModeSupport()) {
            b.cropAreaFrameInfoResult = sdk->RVL_GetProp(RSDK_API_CROP_AREA_FRAME_INFO_GET, 1,
                                                         PropArg(&b.cropAreaFrameInfo));
        } else {
            // All bits set reads as -1 in any signed integer member, in line with the -1 result
            // and the other unsupported properties.
            std::memset(&b.cropAreaFrameInfo, 0xFF, sizeof b.cropAreaFrameInfo);
            b.cropAreaFrameInfoResult = -1;
        }
        break;
    case Special::FocusLimiter:
        // Two separate calls make up this property, and their results are kept apart so that each
        // half can succeed or fail alone.
        b.focusLimiterResult1 = sdk->RVL_GetProp(RSDK_API_FOCUS_LIMITER_GET, 1, PropArg(b.focusLimiterFirst));
        b.focusLimiterResult2 = sdk->RVL_GetProp(RSDK_API_FOCUS_LIMITER_POSITIONS_GET, 2, PropArg(&b.focusLimiterLower),
                                                 PropArg(b.focusLimiterSecond));
        break;
    case Special::CommandDialStatus:
        b.commandDialStatusResult = sdk->RVL_GetProp(
            RSDK_API_COMMAND_DIAL_STATUS_GET, 4, PropArg(&b.commandDialStatus[0]), PropArg(&b.commandDialStatus[1]),
            PropArg(&b.commandDialStatus[2]), PropArg(&b.commandDialStatus[3]));
        break;
    case Special::ThroughImageZoom:
        if (IsLiveviewSeamlessSupport())
            ReadPair(b.throughImageZoom, getProp1(RSDK_API_THROUGH_IMAGE_ZOOM_GET));
        else
            b.throughImageZoom = {-1, -1};
        break;
    case Special::MFAssistMode:
        // Needs the bridge live view to be running as well as the feature itself; otherwise the
        // pair is replaced by -1, so no value from an earlier live view remains.
        if (IsLiveviewSeamlessSupport() && IsBridgeLiveViewOn())
            ReadPair(b.mfAssistMode, getProp1(RSDK_API_MF_ASSIST_MODE_GET));
        else
            b.mfAssistMode = {-1, -1};
        break;
    case Special::LensZoomPosCapability:
        if (IsLensZoomPosSupport()) {
            RSDK_LensInformation lens;
            std::memset(&lens, 0, sizeof lens);
            b.lensZoomPosCapability.result = sdk->RVL_GetLensInfo(&lens);
            // The structure was zeroed before the call, so a failed read would look like a
            // capability of 0. The result decides, and failure gives -1.
            b.lensZoomPosCapability.value = b.lensZoomPosCapability.result == 0 ? lens.lZoomPosCapability : -1;
        }
        break;
    case Special::LensZoomPos:
        // Without support neither value nor result is changed, unlike the cases above that write
        // -1.
        if (IsLensZoomPosSupport())
            ReadPair(b.lensZoomPos, [sdk](long* v) { return sdk->RVL_GetLensZoomPos(v); });
        break;
    case Special::LensZoomSpeed:
        if (IsLensZoomSpeedSupport())
            ReadPair(b.lensZoomSpeed, getProp1(RSDK_API_LENS_ZOOM_SPEED_GET));
        break;
    case Special::FocusAreaCustom:
        if (IsFocusAreaCustomSupport()) {
            for (int k = 0; k < 3; ++k)
                b.focusAreaCustomResult[k] = sdk->RVL_GetProp(RSDK_API_FOCUS_AREA_CUSTOM_GET, 2,
                                                              PropArg(&b.focusAreaCustom[k][0]),
                                                              PropArg(&b.focusAreaCustom[k][1]));
        }
        break;
    }
    // Returns the changes of the switch to the caller's buffer. A case that returned early would
    // lose what it read.
    std::memcpy(out, &b, sizeof b);
}

// Copies selected values from a freshly refreshed buffer into the session's focus members. Each
// copy needs a zero result, so a failed read keeps the last good value, and a support check must
// pass too.
void CKVCamera::UpdateFocusStateFromCondition(std::uint64_t nameHash, const std::uint8_t* blockBytes)
{
    static const std::uint64_t kAFMode = HashPropName("AFMode"), kFocusArea = HashPropName("FocusArea"),
                               kNumberFocusPoint = HashPropName("NumberFocusPoint"),
                               kTeleconverter = HashPropName("DigitalTeleconverter"),
                               kFocusAreaCustom = HashPropName("FocusAreaCustom");
    Block b;
    std::memcpy(&b, blockBytes, sizeof b);
    if (nameHash == kAFMode) {
        // Only index 0 feeds the member, and that index is read only with per-mode settings, which
        // is why the same condition is repeated here.
        if (IsAFSettingsPerFocusMode() && b.afModeResult[0] == 0 && IsLiveviewSeamlessSupport())
            m_afMode = b.afMode[0];
    } else if (nameHash == kFocusArea) {
        if (IsAFSettingsPerFocusMode() && b.focusAreaResult[0] == 0 && IsLiveviewSeamlessSupport())
            m_afFocusArea = b.focusArea[0];
    } else if (nameHash == kNumberFocusPoint) {
        if (b.numberFocusPoint.result == 0 && IsLiveviewSeamlessSupport())
            m_afNumberFocusPoint = b.numberFocusPoint.value;
    } else if (nameHash == kTeleconverter) {
        if (b.digitalTeleconverter.result == 0 && IsDigitalTeleconverterSupport())
            m_digitalTeleconverter = b.digitalTeleconverter.value;
    } else if (nameHash == kFocusAreaCustom) {
        if (IsFocusAreaCustomSupport()) {
            for (int k = 0; k < 3; ++k) {
                if (b.focusAreaCustomResult[k] == 0)
                    m_focusAreaCustomSize[k] = {b.focusAreaCustom[k][0], b.focusAreaCustom[k][1]};
            }
        }
    }
}

// Runs one refresh pass on the caller's buffer and then publishes it. Returns 0 on success or for
// a cached copy, -1 when the exposure export fails or is absent, and -2 when the pass was aborted.
// The buffer must hold kCameraConditionBlockSize bytes.
int CKVCamera::ReadCameraCondition(std::uint8_t* out, bool useCache, bool periodicPoll)
{
    // Starting from the last stored block matters in a poll: properties skipped below keep their
    // previous values when the buffer is stored again.
    CopyConditionBlock(out);
    if (useCache)
        return 0;
    // Taken before any SDK read. If the zoom is written during the pass and the count moves from 7
    // to 8, the block is stored with 7 and the cached zoom is refused. Loading the count at the
    // end would hide that write.
    const std::uint64_t zoomWrites = m_zoomWrites.load();

    // The exposure part: the export writes a packed record at the start of the block.
    _CAMERA_CONDITION condition;
    std::memcpy(&condition, out, sizeof condition);
    const int exported = m_exports.GetCameraCondition
                             ? m_exports.GetCameraCondition(&m_hRavel, &condition, periodicPoll)
                             : -1;
    std::memcpy(out, &condition, sizeof condition);
    if (exported != 0) {
        // The block is stored even though the export failed; the properties after the exposure
        // record are still those of the earlier block.
        StoreConditionBlock(out, zoomWrites);
        return -1;
    }

    RSDK_DeviceInformation device;
    std::memset(&device, 0, sizeof device);
    // The short budget also applies when the device information cannot be read. Only interface
    // names beginning with IP or ET raise it.
    long budgetMs = kUsbBudgetMs;
    if (GetDeviceInfo(&device) == 0 &&
        (std::strncmp(device.strInterface, "IP", 2) == 0 || std::strncmp(device.strInterface, "ET", 2) == 0))
        budgetMs = kNetworkBudgetMs;

    PropKeyList watched;
    {
        // The list is copied under its lock and the slow SDK reads work on the copy, so other
        // users of the list do not wait for the camera.
        SectionGuard lock(m_csMonitorProps);
        // Counts down the waiting passes before the list is copied. A record at 3 goes to 2 and
        // then 1, is skipped by both polls, and is due at the third when it reaches 0. Passes that
        // are not periodic count down as well.
        for (PropKeyRecord& record : m_monitorProps)
            if (record.activeGroup > 0)
                --record.activeGroup;
        watched = m_monitorProps;
    }
    if (watched.empty()) {
        StoreConditionBlock(out, zoomWrites);
        return 0;
    }

    // Must name the same properties as UpdateFocusStateFromCondition; one handled there but absent
    // here would never be passed on.
    static const std::uint64_t kFocusStateHashes[] = {
        HashPropName("AFMode"), HashPropName("FocusArea"), HashPropName("NumberFocusPoint"),
        HashPropName("DigitalTeleconverter"), HashPropName("FocusAreaCustom")};
    long spentMs = 0;
    for (PropKeyRecord& record : watched) {
        // Tested between properties, so a running SDK call is not interrupted. The shared block
        // stays as it was, but the caller's buffer may already hold some new values.
        if (m_bAbortGetCameraCondition.load())
            return -2;
        const bool always = IsAlwaysRefreshedProperty(record);
        if (periodicPoll) {
            // The countdown comes before the exemption below, so even an always-refreshed property
            // waits while its count is above zero.
            if (record.activeGroup > 0)
                continue;
            // Group 0 and always-refreshed records neither use up the budget nor are stopped by
            // it. With 100 ms, a grouped read that brings the total from 60 to 130 still
            // completes; later grouped records are skipped, while group 0 is still read.
            if (record.group != 0 && spentMs >= budgetMs && !always)
                continue;
        }
        // The steady clock is not affected by changes of the system time, which could otherwise
        // give negative or huge durations.
        const auto start = std::chrono::steady_clock::now();
        RefreshWatchedRecord(record, out);
        const long elapsed = ElapsedMs(start);
        if (record.group != 0 && !always)
            spentMs += elapsed;
        // Reached only for records handled in this pass. One skipped over the budget is not marked
        // and stays at count 0, so it is due again at the next poll.
        MarkMonitorPropertyRefreshed(record);
        if (std::find(std::begin(kFocusStateHashes), std::end(kFocusStateHashes), record.nameHash) !=
            std::end(kFocusStateHashes))
            UpdateFocusStateFromCondition(record.nameHash, out);
    }
    StoreConditionBlock(out, zoomWrites);
    return 0;
}

// Typed form of the read for callers that want fields instead of bytes. The output is filled
// whatever the return code, so the code must be checked before the fields are used.
int CKVCamera::ReadCameraCondition(CameraConditionBlock& out, bool useCache, bool periodicPoll)
{
    std::uint8_t bytes[kCameraConditionBlockSize];
    const int read = ReadCameraCondition(bytes, useCache, periodicPoll);
    std::memcpy(&out, bytes, sizeof out);
    return read;
}

// Fills the caller's map from one private snapshot, so all values come from the same state of the
// block. With a filled map only its own keys are answered. When the read fails or is aborted, the
// map is left as it came.
void CKVCamera::GetDeviceProps(DevicePropValueMap& props, bool useCache)
{
    std::uint8_t local[kCameraConditionBlockSize];
    const int read = ReadCameraCondition(local, useCache, false);
    // An abort says nothing about the cached data, so the caches are kept; any other failure below
    // clears them.
    if (read == -2)
        return;
    if (read != 0) {
        ClearCameraConditionCache();
        return;
    }
    Block b;
    std::memcpy(&b, local, sizeof b);
    // An empty aperture name is taken as a sign that the block holds no usable exposure record.
    // Zeroing the shared copy makes later cached reads stop at this same test.
    if (b.condition.ptchApertureName[0] == '\0') {
        std::lock_guard<std::mutex> lock(m_csConditionBlock);
        std::memset(m_cameraCondition, 0, kCameraConditionBlockSize);
        return;
    }
    if (props.empty()) {
        for (const char* name : kDefaultReadNames)
            props[name].SetEmptyAlloc();
    }
    for (auto& [key, value] : props)
        GetDevicePropValue(value, key.c_str(), local);
}

// Gives the zoom from the cache without asking the camera. It returns false, with *zoom unchanged,
// if the zoom was written since the block was read, the block is empty, or the value failed or is
// not a long.
bool CKVCamera::GetCachedThroughImageZoom(long* zoom)
{
    std::uint8_t local[kCameraConditionBlockSize];
    {
        std::lock_guard<std::mutex> lock(m_csConditionBlock);
        // Compared under the lock, so the count is certain to belong to the bytes copied next.
        if (m_conditionZoomWrites != m_zoomWrites.load())
            return false;
        std::memcpy(local, m_cameraCondition, kCameraConditionBlockSize);
    }
    Block b;
    std::memcpy(&b, local, sizeof b);
    if (b.condition.ptchApertureName[0] == '\0')
        return false;
    DevicePropValue value;
    value.SetEmptyAlloc();
    GetDevicePropValue(value, "ThroughImageZoom", local);
    if (value.m_lResult != 0 || value.Kind() != kPropKindLong)
        return false;
    *zoom = value.GetLong();
    return true;
}

// Zeroes the block, which leaves an empty aperture name and so marks it as holding nothing. The
// block lock is released before the description lock is taken; the two are not nested, so no lock
// order arises here.
void CKVCamera::ClearCameraConditionCache()
{
    {
        std::lock_guard<std::mutex> lock(m_csConditionBlock);
        std::memset(m_cameraCondition, 0, kCameraConditionBlockSize);
    }
    SectionGuard lock(m_csDescCache);
    ClearDevicePropDescMap(m_descCache);
}

// Fills with 0xFF instead of zero: signed members, results included, read as -1, and the aperture
// name does not count as empty, so the block passes that test while its results report failure.
void CKVCamera::InvalidateConditionCache()
{
    {
        std::lock_guard<std::mutex> lock(m_csConditionBlock);
        std::memset(m_cameraCondition, 0xFF, kCameraConditionBlockSize);
    }
    SectionGuard lock(m_csDescCache);
    ClearDevicePropDescMap(m_descCache);
}

// Changes the value only; the result stored beside it stays that of the last read.
void CKVCamera::SetCachedLiveViewImageSize(std::int64_t size)
{
    PatchConditionBlock(offsetof(Block, liveViewImageSize.value), &size, sizeof size);
}

// Refreshes one entry the map already has, from the cached block alone. A name that is not in the
// map is not added.
void CKVCamera::GetCachedDeviceProp(DevicePropValueMap& props, const char* name)
{
    const auto it = FindDevicePropValue(props, name);
    if (it == props.end())
        return;
    std::uint8_t local[kCameraConditionBlockSize];
    CopyConditionBlock(local);
    GetDevicePropValue(it->second, name, local);
}

// Carries a value the caller already has into the cached block, so cached reads show it before the
// next refresh. Only LensZoomPos and FocusLimiter are taken; other names are ignored.
void CKVCamera::UpdatePropCache(const char* name, DevicePropValue* value)
{
    if (!name || !value)
        return;
    static const std::uint64_t kLensZoomPos = HashPropName("LensZoomPos"), kFocusLimiter = HashPropName("FocusLimiter");
    const std::uint64_t hash = HashPropName(name);
    if (hash != kLensZoomPos && hash != kFocusLimiter)
        return;
    try {
        ControlCriticalSectionForBackup(0, 0);
        // The destructor makes the closing call on each way out, including when a conversion below
        // throws.
        struct Leave {
            CKVCamera* camera;
            ~Leave() { camera->ControlCriticalSectionForBackup(1, 0); }
        } leave{this};
        if (hash == kLensZoomPos) {
            // Value and result go in as one patch, so a reader cannot see the new position with
            // the old result. The conversion runs first and may throw before anything is written.
            const ConditionPair pair{value->ToLong(), value->m_lResult};
            PatchConditionBlock(offsetof(Block, lensZoomPos), &pair, sizeof pair);
        } else {
            const FocusLimiterRecord* record = value->ToFocusLimiter();
            PatchConditionBlock(offsetof(Block, focusLimiterFirst), record->first, sizeof record->first);
            PatchConditionBlock(offsetof(Block, focusLimiterLower), &record->lowerPosition, sizeof(std::int64_t));
            PatchConditionBlock(offsetof(Block, focusLimiterSecond), record->second, sizeof record->second);
            // A refresh gets two results from two calls; here the single result of the value
            // stands for both halves.
            PatchConditionBlock(offsetof(Block, focusLimiterResult1), &value->m_lResult, sizeof(std::int64_t));
            PatchConditionBlock(offsetof(Block, focusLimiterResult2), &value->m_lResult, sizeof(std::int64_t));
        }
    } catch (const char*) {
        // A value of another kind than the property's patches nothing.
    }
}
