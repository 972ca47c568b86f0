// Writing camera properties: one SDK call per entry in key order, busy retries up to the caller's time-out, the
// live-view pause and zoom reset where the model needs them, and after each successful write the condition
// block patched and the property with its dependents moved to the front of the watched list.
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "PropCallArgs.h"
#include "PropRowIndex.h"
#include "SectionGuard.h"
#include "models/CKVCameraDependent.h"
#include "platform/DebugLog.h"
#include "platform/Threads.h"
#include "props/PropValueCodes.h"
#include "props/PropValueKeyLookups.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

using Block = CameraConditionBlock;

constexpr long kSkipped = LONG_MIN;  // the entry has no write: its result stays as it is
constexpr long kBusyPauseMs = 10;    // between busy attempts, so that a busy camera is not flooded

// Picks the branch of WriteOneProp that makes the SDK call. Code is the shared case for a property
// that takes one long through RVL_SetProp; the other values stand for calls with their own SDK
// function, argument list or block layout.
enum class Write {
    AEMode,
    Mode,
    Aperture,
    ShutterSpeed,
    Sensitivity,
    ExposureBias,
    WBMode,
    WBColorTemp,
    MeteringMode,
    DynamicRange,
    DriveMode,
    MediaRecord,
    ForceMode,
    LensZoomPos,
    FocusPos,
    Code,
    ColorMonochrome,
    WBTune,
    FocusLimiterPos,
    CustomWBMode,
    Copyright,
    UserComment,
    SRGBPrefix,
    AdobeRGBPrefix,
    FoldernameSuffix,
    FrameGuideGridInfo,
    FormatMemoryCard,
    AFMode,
    FocusArea,
};

// One writable property. The defaults let a row stop early: a row without a field is either
// patched inside its own branch, where the stored size differs from a single long, or not mirrored
// in the block.
struct WriteRow {
    const char* name;
    Write write;
    long code = 0;                 // RVL_SetProp (code, 1, v) for Write::Code; the mode for CustomWBMode
    std::size_t field = SIZE_MAX;  // block field that takes the written long; SIZE_MAX none
    bool generalOnly = false;      // written by SetDeviceProp only
    int slot = 0;                  // CustomWBMode record
};

#define AT(f) offsetof(Block, f)
// WriteOneProp finds a row by the hash of its name, so the order of rows carries no meaning, and a
// property missing here is skipped rather than failed. CropMode and SportsFinderMode share one
// code and one block field, so a write under either name updates the same value.
const WriteRow kWriteRows[] = {
    {"AEMode", Write::AEMode, 0, AT(aeMode.value)},
    {"Mode", Write::Mode, 0, AT(mode.value)},
    {"Aperture", Write::Aperture, 0, AT(condition.lAperture)},
    {"ShutterSpeed", Write::ShutterSpeed, 0, AT(condition.lShutterSpeed)},
    {"Sensitivity", Write::Sensitivity, 0, AT(condition.lSensitivity)},
    {"ExposureBias", Write::ExposureBias, 0, AT(condition.lExposureBias)},
    {"WBMode", Write::WBMode, 0, AT(condition.lWBMode)},
    {"WBColorTemp", Write::WBColorTemp, 0, AT(condition.lWBColorTemp)},
    {"MeteringMode", Write::MeteringMode, 0, AT(meteringMode.value)},
    {"DynamicRange", Write::DynamicRange, 0, AT(dynamicRange.value)},
    {"DriveMode", Write::DriveMode, 0, AT(driveMode.value)},
    {"MediaRecord", Write::MediaRecord, 0, AT(mediaRecord.value)},
    {"ForceMode", Write::ForceMode},
    {"LensZoomPos", Write::LensZoomPos, 0, AT(lensZoomPos.value)},
    {"FocusPos", Write::FocusPos, 0, AT(focusPos.value)},
    {"ImageSize", Write::Code, RSDK_API_IMAGE_SIZE_SET, AT(imageSize.value)},
    {"Sharpness", Write::Code, RSDK_API_SHARPNESS_SET, AT(sharpness.value)},
    {"Color", Write::Code, RSDK_API_COLOR_SET, AT(color.value)},
    {"LookMode", Write::Code, RSDK_API_LOOK_MODE_SET, AT(lookMode.value)},
    {"ColorSpace", Write::Code, RSDK_API_COLOR_SPACE_SET, AT(colorSpace.value)},
    {"ImageQuality", Write::Code, RSDK_API_IMAGE_QUALITY_SET, AT(imageQuality.value)},
    {"NoiseReducation", Write::Code, RSDK_API_NOISE_REDUCATION_SET, AT(noiseReducation.value)},
    {"FaceDetectionSetting", Write::Code, RSDK_API_FACE_DETECTION_SETTING_SET, AT(faceDetectionSetting.value)},
    {"HighLightTone", Write::Code, RSDK_API_HIGH_LIGHT_TONE_SET, AT(highLightTone.value)},
    {"ShadowTone", Write::Code, RSDK_API_SHADOW_TONE_SET, AT(shadowTone.value)},
    {"LongExposureNR", Write::Code, RSDK_API_LONG_EXPOSURE_NR_SET, AT(longExposureNR.value)},
    {"RAWCompression", Write::Code, RSDK_API_RAW_COMPRESSION_SET, AT(rawCompression.value)},
    {"GrainEffect", Write::Code, RSDK_API_GRAIN_EFFECT_SET, AT(grainEffect.value)},
    {"Shadowing", Write::Code, RSDK_API_SHADOWING_SET, AT(shadowing.value)},
    {"WideDynamicRange", Write::Code, RSDK_API_WIDE_DYNAMIC_RANGE_SET, AT(wideDynamicRange.value)},
    {"BlackImageTone", Write::Code, RSDK_API_BLACK_IMAGE_TONE_SET, AT(blackImageTone.value)},
    {"SmoothSkinEffect", Write::Code, RSDK_API_SMOOTH_SKIN_EFFECT_SET, AT(smoothSkinEffect.value)},
    {"BlueEffect", Write::Code, RSDK_API_BLUE_EFFECT_SET, AT(blueEffect.value)},
    {"ClarityMode", Write::Code, RSDK_API_CLARITY_MODE_SET, AT(clarityMode.value)},
    {"ImageFormat", Write::Code, RSDK_API_IMAGE_FORMAT_SET, AT(imageFormat.value), true},
    {"FocusMode", Write::Code, RSDK_API_FOCUS_MODE_SET, AT(focusMode.value)},
    {"PreAFMode", Write::Code, RSDK_API_PRE_AF_MODE_SET, AT(preAFMode.value)},
    {"ISMode", Write::Code, RSDK_API_IS_MODE_SET, AT(isMode.value)},
    {"SubjectDetectionSetting", Write::Code, RSDK_API_SUBJECT_DETECTION_SETTING_SET, AT(subjectDetectionSetting.value)},
    {"FaceEyeDetectionSetting", Write::Code, RSDK_API_FACE_EYE_DETECTION_SETTING_SET,
     AT(faceEyeDetectionSetting.value)},
    {"NumberFocusPoint", Write::Code, RSDK_API_NUMBER_FOCUS_POINT_SET, AT(numberFocusPoint.value)},
    {"InterlockAEAFArea", Write::Code, RSDK_API_INTERLOCK_AE_AF_AREA_SET, AT(interlockAEAFArea.value)},
    {"CropMode", Write::Code, RSDK_API_CROP_MODE_SET, AT(sportsFinderMode[0])},
    {"SportsFinderMode", Write::Code, RSDK_API_CROP_MODE_SET, AT(sportsFinderMode[0])},
    {"FocusLimiterMode", Write::Code, RSDK_API_FOCUS_LIMITER_MODE_SET, AT(focusLimiterMode.value)},
    {"DigitalTeleconverter", Write::Code, RSDK_API_DIGITAL_TELECONVERTER_SET, AT(digitalTeleconverter.value), true},
    {"LensZoomSpeed", Write::Code, RSDK_API_LENS_ZOOM_SPEED_SET, AT(lensZoomSpeed.value)},
    {"DispMMode", Write::Code, RSDK_API_DISP_M_MODE_SET, AT(dispMMode.value)},
    {"FrameGuideMode", Write::Code, RSDK_API_FRAME_GUIDE_MODE_SET, AT(frameGuideMode.value)},
    {"PerformanceSettings", Write::Code, RSDK_API_PERFORMANCE_SETTINGS_SET, AT(performanceSettings.value)},
    {"DateTimeDispFormat", Write::Code, RSDK_API_DATE_TIME_DISP_FORMAT_SET, AT(dateTimeDispFormat.value)},
    {"ResetSetting", Write::Code, RSDK_API_RESET_SETTING_SET},
    {"LiveViewMode", Write::Code, RSDK_API_LIVEVIEW_MODE_SET, SIZE_MAX, true},
    {"LiveViewImageRatio", Write::Code, RSDK_API_LIVEVIEW_IMAGE_RATIO_SET, SIZE_MAX, true},
    {"ColorMonochrome", Write::ColorMonochrome},
    {"WBTune", Write::WBTune},
    {"FocusLimiterPos", Write::FocusLimiterPos},
    {"CustomWBMode1", Write::CustomWBMode, 0x8008, SIZE_MAX, false, 0},
    {"CustomWBMode2", Write::CustomWBMode, 0x8009, SIZE_MAX, false, 1},
    {"CustomWBMode3", Write::CustomWBMode, 0x800A, SIZE_MAX, false, 2},
    {"CustomWBMode4", Write::CustomWBMode, 0x800B, SIZE_MAX, false, 3},
    {"CustomWBMode5", Write::CustomWBMode, 0x800C, SIZE_MAX, false, 4},
    {"Copyright", Write::Copyright},
    {"UserComment", Write::UserComment},
    {"sRGBFilenamePrefix", Write::SRGBPrefix},
    {"AdobeRGBFilenamePrefix", Write::AdobeRGBPrefix},
    {"FoldernameSuffix", Write::FoldernameSuffix},
    {"FrameGuideGridInfo", Write::FrameGuideGridInfo},
    {"FormatMemoryCard", Write::FormatMemoryCard},
    {"AFMode", Write::AFMode},
    {"FocusArea", Write::FocusArea},
};
#undef AT

}  // namespace

// A single entry other than FocusArea is enough to ask for the pause. A map holding just FocusArea
// asks for it on the models tested below, and an empty map gives false.
bool CKVCamera::NeedsLiveViewPause(const DevicePropValueMap& props)
{
    for (const auto& [key, value] : props) {
        if (StripOrderedPropKey(key) != "FocusArea")
            return true;
        if (IsFocusAreaNeedStopLiveView() || IsQM1())
            return true;
    }
    return false;
}

// Without seamless live view the answer is true whatever the map holds, even when it is empty.
// With it, a map made up of just the five names below leaves the zoom alone, while Aperture
// together with ImageSize resets it.
bool CKVCamera::NeedsZoomReset(const DevicePropValueMap& props)
{
    if (!IsLiveviewSeamlessSupport())
        return true;
    for (const auto& [key, value] : props) {
        const std::string name = StripOrderedPropKey(key);
        if (name != "Aperture" && name != "ShutterSpeed" && name != "Sensitivity" && name != "ExposureBias" &&
            name != "FocusArea")
            return true;
    }
    return false;
}

// Asked separately from NeedsZoomReset because the two differ on seamless models: an ImageSize
// write there resets the zoom and leaves it at 1, while a WBTune write resets it and puts the old
// zoom back afterwards.
bool CKVCamera::NeedsZoomRestore(const DevicePropValueMap& props)
{
    if (!IsLiveviewSeamlessSupport())
        return true;
    for (const auto& [key, value] : props) {
        const std::string name = StripOrderedPropKey(key);
        if (name == "WBTune" || name == "ColorMonochrome")
            return true;
    }
    return false;
}

// Switches force mode on once for the whole pass when the camera has priority. True means that the
// switch was made and succeeded; WriteOneProp then skips a ForceMode entry of the same map, so
// that the entry cannot undo it midway.
bool CKVCamera::ForceModeForWrite(const DevicePropValueMap& props)
{
    if (!m_pRavel || !m_pRavelRSDKAPI || m_pRavel->GetAppCameraPriorityMode(false, true) != kPriorityCamera)
        return false;
    // A map that turns force mode on itself needs no extra switch. The kind is tested before
    // GetLong because this runs outside the try block of WriteProps, where a value of the wrong
    // kind would not be caught.
    for (const auto& [key, value] : props) {
        if (StripOrderedPropKey(key) == "ForceMode" && value.Kind() == kPropKindLong && value.GetLong() == kForceModeOn)
            return false;
    }
    if (IsLiveviewSeamlessSupport())
        return false;
    return m_pRavelRSDKAPI->RVL_SetForceMode(1) == 0;
}

// One entry's write: the SDK call's result (the block patched on success), or kSkipped when the entry has no
// write here.
long CKVCamera::WriteOneProp(const std::string& name, DevicePropValue& value, bool forceModeSwitched,
                             bool updateModeCache, WriteVariant variant)
{
    const WriteRow* row = FindRowByHash<kWriteRows>(HashPropName(name.c_str()));
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    // Tested before the SDK pointer, so an entry without a write keeps its old result even when
    // there is no SDK, while a known property then gets -1.
    if (!row || (row->generalOnly && variant == WriteVariant::Wait))
        return kSkipped;
    if (!sdk)
        return -1;
    // Feeds a notification code straight into the class's own callback, with the camera handle and
    // this object as context, so that a lens movement is announced around the blocking call.
    // Without m_pRavel there is no handle and nothing is raised.
    auto notifyRaised = [this](long code) {
        if (m_pRavel)
            NotificationCallback(m_pRavel->GetCameraHandle(), code, this);
    };

    long result = -1;
    // The plain cases assign v inside the call's argument, so the patch after the switch stores
    // exactly the number that was sent.
    long v = 0;
    switch (row->write) {
    case Write::AEMode: result = sdk->RVL_SetAEMode(v = value.GetLong()); break;
    case Write::Mode: result = sdk->RVL_SetMode(v = value.GetLong()); break;
    case Write::Aperture: result = sdk->RVL_SetAperture(v = value.GetLong()); break;
    case Write::ShutterSpeed: result = sdk->RVL_SetShutterSpeed(v = value.GetLong(), 0); break;
    case Write::Sensitivity: result = sdk->RVL_SetSensitivity(v = value.GetLong()); break;
    case Write::ExposureBias: result = sdk->RVL_SetExposureBias(v = value.GetLong()); break;
    case Write::WBMode: result = sdk->RVL_SetWBMode(v = value.GetLong()); break;
    case Write::WBColorTemp: result = sdk->RVL_SetWBColorTemp(v = value.GetLong()); break;
    case Write::MeteringMode: result = sdk->RVL_SetMeteringMode(v = value.GetLong()); break;
    case Write::DynamicRange: result = sdk->RVL_SetDynamicRange(v = value.GetLong()); break;
    case Write::DriveMode: result = sdk->RVL_SetDriveMode(v = value.GetLong()); break;
    case Write::MediaRecord: result = sdk->RVL_SetMediaRecord(v = value.GetLong()); break;
    // The value is not copied to v and the row has no field, so a successful switch leaves the
    // condition block untouched.
    case Write::ForceMode:
        if (forceModeSwitched)
            return kSkipped;
        result = sdk->RVL_SetForceMode(value.GetLong());
        break;
    case Write::LensZoomPos:
        // Read before the begin notification: a value of the wrong kind throws here, and no begin
        // is left without its end. The end is raised whether or not the SDK call succeeds.
        v = value.GetLong();
        notifyRaised(NOTIFY_LENS_ZOOM_BEGIN);
        result = sdk->RVL_SetLensZoomPos(v);
        notifyRaised(NOTIFY_LENS_ZOOM_END);
        break;
    case Write::FocusPos: {
        v = value.GetLong();
        // Asked once and kept, so that the begin and end notifications are raised as a pair or not
        // at all.
        const bool drive = IsFocusLimiterPosSupport();
        if (drive)
            notifyRaised(NOTIFY_FOCUS_DRIVE_BEGIN);
        result = sdk->RVL_SetProp(RSDK_API_FOCUS_POS_SET, 1, v);
        if (drive)
            notifyRaised(NOTIFY_FOCUS_DRIVE_END);
        break;
    }
    // The second argument of RVL_SetProp counts the arguments that follow it: 1 here, 0 to 3 in
    // the other branches. The count and the list must be changed together.
    case Write::Code: result = sdk->RVL_SetProp(row->code, 1, v = value.GetLong()); break;
    case Write::ColorMonochrome: {
        const ColorMonochromeRecord record = *value.GetColorMonochrome();
        result = sdk->RVL_SetProp(RSDK_API_COLOR_MONOCHROME_SET, 2, static_cast<long>(record.value[0]),
                                  static_cast<long>(record.value[1]));
        if (result == 0)
            PatchConditionBlock(offsetof(Block, colorMonochrome), record.value, sizeof record.value);
        return result;
    }
    // The tune is sent along with the white balance mode it belongs to, and that mode comes from
    // the condition block, not from the map. When a WBMode entry comes earlier in key order and
    // succeeds, its patch is already in the block and the tune goes to the new mode.
    case Write::WBTune: {
        const WhiteBalanceTuneRecord tune = *value.GetWhiteBalanceTune();
        std::int64_t wbMode = -1;
        {
            // Works on a local copy of the whole block, taken through CopyConditionBlock, and
            // reads the 64-bit field with memcpy because a byte array gives no promise of
            // alignment.
            std::uint8_t block[kCameraConditionBlockSize];
            CopyConditionBlock(block);
            std::memcpy(&wbMode, block + offsetof(Block, condition.lWBMode), sizeof wbMode);
        }
        result = sdk->RVL_SetProp(RSDK_API_WB_TUNE_SET, 3, static_cast<long>(wbMode), static_cast<long>(tune.value[0]),
                                  static_cast<long>(tune.value[1]));
        if (result == 0)
            PatchConditionBlock(offsetof(Block, wbTune), &tune, sizeof tune);
        return result;
    }
    // Sent as two longs with no patch, so the condition block does not reflect this write.
    case Write::FocusLimiterPos: {
        const FocusLimiterPosRecord record = *value.GetFocusLimiterPos();
        return sdk->RVL_SetProp(RSDK_API_FOCUS_LIMITER_POS_SET, 2, static_cast<long>(record.value[0]),
                                static_cast<long>(record.value[1]));
    }
    // The five properties share this branch: the row's code tells the camera which mode to set and
    // the slot tells where the record is kept. CustomWBMode3 sends 0x800A and is stored two
    // records past the start of customWBMode.
    case Write::CustomWBMode: {
        CustomWBModeRecord record = *value.GetCustomWBMode();
        result = sdk->RVL_SetProp(RSDK_API_CUSTOM_WB_MODE_SET, 2, row->code, PropArg(&record));
        if (result == 0)
            PatchConditionBlock(offsetof(Block, customWBMode) + sizeof(CustomWBModeRecord) * row->slot, &record,
                                sizeof record);
        return result;
    }
    case Write::Copyright: {
        // The camera gets pointers to the two texts inside this local copy, so the copy has to
        // outlive the call; the block then takes the record as a whole.
        CopyrightRecord record = *value.GetCopyright();
        result = sdk->RVL_SetProp(RSDK_API_COPYRIGHT_SET, 2, PropArg(record.text[0]), PropArg(record.text[1]));
        if (result == 0)
            PatchConditionBlock(offsetof(Block, copyright), &record, sizeof record);
        return result;
    }
    case Write::UserComment: {
        const char* text = value.GetString();
        result = sdk->RVL_SetProp(RSDK_API_USER_COMMENT_SET, 1, PropArg(text));
        if (result == 0) {
            // Zero-filled and filled to at most 255 bytes, so the stored comment ends in a
            // terminator and no remains of a longer earlier comment survive. A text of 300 bytes
            // is stored as its first 255.
            char field[256] = {};
            std::memcpy(field, text, strnlen(text, sizeof field - 1));
            PatchConditionBlock(offsetof(Block, userComment), field, sizeof field);
        }
        return result;
    }
    case Write::SRGBPrefix:
    case Write::AdobeRGBPrefix: {
        // Both prefixes use one SDK code; the first argument, 1 for sRGB and 2 for Adobe RGB, and
        // the block field tell them apart.
        const bool srgb = row->write == Write::SRGBPrefix;
        const char* text = value.GetString();
        result = sdk->RVL_SetProp(RSDK_API_FILE_NAME_PREFIX_SET, 2, srgb ? 1L : 2L, PropArg(text));
        if (result == 0) {
            char field[8] = {};
            // At most four characters reach the eight-byte field and the rest stays zero:
            // \"ABCDE\" is stored as \"ABCD\".
            std::memcpy(field, text, strnlen(text, 4));
            PatchConditionBlock(srgb ? offsetof(Block, sRGBFilenamePrefix) : offsetof(Block, adobeRGBFilenamePrefix),
                                field, sizeof field);
        }
        return result;
    }
    case Write::FoldernameSuffix: {
        FolderNameRecord record;
        std::memcpy(&record, value.GetFolderName(), sizeof record);
        // The record's six text bytes need not end in a terminator; the camera gets them as a text.
        char text[sizeof record.text + 1] = {};
        std::memcpy(text, record.text, sizeof record.text);
        // The camera gets the terminated copy, but the block is patched with the record itself, in
        // the layout that GetFolderName returns.
        result = sdk->RVL_SetProp(RSDK_API_FOLDERNAME_SUFFIX_SET, 3, 1L, PropArg(text),
                                  static_cast<long>(record.number));
        if (result == 0)
            PatchConditionBlock(offsetof(Block, foldernameSuffix), &record, sizeof record);
        return result;
    }
    // The grid goes out as two numbered halves with a pause between them. When WriteProps retries
    // this entry, the branch runs from the top and sends both halves again.
    case Write::FrameGuideGridInfo: {
        FrameGuideGridInfoRecord record = *value.GetFrameGuideGridInfo();
        sdk->RVL_SetProp(RSDK_API_FRAME_GUIDE_GRID_INFO_SET, 2, 1L, PropArg(record.half[0]));
        Sleep(100);
        result = sdk->RVL_SetProp(RSDK_API_FRAME_GUIDE_GRID_INFO_SET, 2, 2L, PropArg(record.half[1]));
        if (result == 0)
            PatchConditionBlock(offsetof(Block, frameGuideGridInfo), &record, sizeof record);
        return result;
    }
    // On the model tested here the call takes no argument and the value is never read, so its kind
    // does not matter. Elsewhere the value is passed on as a long.
    case Write::FormatMemoryCard:
        return IsQM1() ? sdk->RVL_SetProp(RSDK_API_FORMAT_MEMORY_CARD_SET, 0)
                       : sdk->RVL_SetProp(RSDK_API_FORMAT_MEMORY_CARD_SET, 1, value.GetLong());
    // The condition block keeps an array of AF modes, so an index is needed both for the call and
    // for the patch. Where settings are kept per focus mode, the index is the current one unless
    // the entry carries its own in m_vecParams. Otherwise it is the model's default, and
    // m_vecParams is not looked at.
    case Write::AFMode: {
        v = value.GetLong();
        long index = -1;
        if (IsAFSettingsPerFocusMode()) {
            index = GetAFModeIndex();
            if (!value.m_vecParams.empty())
                index = value.m_vecParams.front();
            if (index < 0 || index > 4)
                return kSkipped;
            result = sdk->RVL_SetProp(RSDK_API_AF_MODE_SET, 2, index, v);
        } else {
            // Stays -1 when the camera is not connected or has no dependent object, and the entry
            // is then skipped. IsCameraConnect is called before the lock, so that its work is not
            // done while m_csCameraDependent is held; the pointer is tested and used under the
            // lock.
            long defaultIndex = -1;
            {
                const bool connected = IsCameraConnect();
                SectionGuard lock(m_csCameraDependent);
                if (m_pCameraDependent && connected)
                    defaultIndex = m_pCameraDependent->GetDefaultAFModeIndex();
            }
            if (defaultIndex < 0 || defaultIndex > 4)
                return kSkipped;
            index = defaultIndex;
            // A default index of 0 is sent explicitly as a first argument, while other defaults
            // are left out of the call and matter just for the patch below.
            result = defaultIndex == 0 ? sdk->RVL_SetProp(RSDK_API_AF_MODE_SET, 2, 0L, v)
                                       : sdk->RVL_SetProp(RSDK_API_AF_MODE_SET, 1, v);
        }
        if (result == 0) {
            const std::int64_t stored = v;
            // The index was checked to be 0 to 4 on both paths, which keeps the offset inside the
            // five entries. Index 3 lands 24 bytes past the start of afMode.
            PatchConditionBlock(offsetof(Block, afMode) + sizeof(std::int64_t) * index, &stored, sizeof stored);
        }
        return result;
    }
    case Write::FocusArea: {
        FocusAreaRecord record = *value.GetFocusArea();
        // Three sources in rising priority: the current AF mode index, then a fixed 1 on the two
        // models named below when they lack per-focus-mode settings, then the first of the entry's
        // own parameters. An entry with parameter 2 therefore writes area 2 on any model.
        long index = GetAFModeIndex();
        if ((IsQM2() || IsQAr2()) && !IsAFSettingsPerFocusMode())
            index = 1;
        if (!value.m_vecParams.empty())
            index = value.m_vecParams.front();
        // The same index multiplies the record size in the patch, so a value outside 0 to 4 has to
        // be turned away before the call.
        if (index < 0 || index > 4)
            return kSkipped;
        result = sdk->RVL_SetProp(RSDK_API_FOCUS_AREA_SET, 2, index, PropArg(&record));
        if (result == 0)
            PatchConditionBlock(offsetof(Block, focusArea) + sizeof(FocusAreaRecord) * index, &record, sizeof record);
        return result;
    }
    }
    // Reached by the cases that break out of the switch; those with a record or an index have
    // already patched and returned.
    if (result == 0 && row->field != SIZE_MAX) {
        // In the general write the caller can keep AEMode and Mode out of the block by passing
        // updateModeCache as false: the camera is still changed, but the cached mode stays. Other
        // fields are patched regardless.
        const bool modeField = row->write == Write::AEMode || row->write == Write::Mode;
        if (!modeField || updateModeCache || variant == WriteVariant::Wait) {
            // Block fields are 64 bits wide while a long may be 32, so the value is widened first;
            // copying eight bytes from v itself could read past it.
            const std::int64_t stored = v;
            PatchConditionBlock(row->field, &stored, sizeof stored);
        }
    }
    return result;
}

// The core shared by both public setters. Entries are independent: a failed, skipped or wrongly
// typed one does not stop those after it, and the caller reads each outcome from m_lResult.
void CKVCamera::WriteProps(DevicePropValueMap& props, long timeoutMs, bool updateModeCache, WriteVariant variant)
{
    const bool forceModeSwitched = ForceModeForWrite(props);
    {
        // Held just for this call and again for each promotion, never across an SDK write or a
        // sleep, so other users of the watched list are not blocked while the camera is busy.
        SectionGuard lock(m_csMonitorProps);
        DelayMonitorProperties(m_monitorProps);
    }
    for (auto& [key, value] : props) {
        const std::string name = StripOrderedPropKey(key);
        // The clock starts anew for each entry, so three busy entries with a time-out of 1000 ms
        // can take about three seconds together.
        const auto start = std::chrono::steady_clock::now();
        // Becomes true after a retry of the force-mode kind and is passed to IsRetryWithErrorCode,
        // which can thus tell a first failure from a later one.
        bool retried = false;
        for (;;) {
            long result;
            try {
                result = WriteOneProp(name, value, forceModeSwitched, updateModeCache, variant);
            } catch (const char* notKind) {
                // A value of another kind than the property takes: this entry fails, the pass goes on.
                debugmsg("CKVCamera::SetDeviceProp() %s: %s", name.c_str(), notKind);
                value.m_lResult = -1;
                break;
            }
            if (result == kSkipped)
                break;
            // Stored on every attempt, so after a give-up the entry holds the result of the last
            // one.
            value.m_lResult = result;
            if (result == 0) {
                const std::uint64_t hash = HashPropName(name.c_str());
                // One lock covers the property and its dependents, so the list is not seen with
                // half of the group moved. A hash without dependents gives an empty range, and the
                // property alone is promoted.
                SectionGuard lock(m_csMonitorProps);
                PromoteMonitorProperty(m_monitorProps, hash, 0);
                const auto [first, last] = DependentPropertyMap.equal_range(hash);
                for (auto it = first; it != last; ++it)
                    PromoteMonitorProperty(m_monitorProps, it->second, 0);
                break;
            }
            long apiCode = 0, error = 0;
            // Gives up when the error cannot be read or is not one to retry. The pointer tests
            // come first in each pair because the calls after them rely on short-circuiting.
            if (!m_pRavelRSDKAPI || m_pRavelRSDKAPI->RVL_GetErrorNumber(&apiCode, &error) != 0 || !m_pRavel ||
                !m_pRavel->IsRetryWithErrorCode(error, retried))
                break;
            // This kind of retry goes round at once, without the pause and without looking at the
            // time-out.
            if (m_pRavel->IsRetryBySetForceModeShoot(error)) {
                retried = true;
                Sleep(0);
                continue;
            }
            // Tested after an attempt, so each entry is tried at least once even with a time-out
            // of 0. With 25 ms and calls that take no time, attempts fall at about 0, 10, 20 and
            // 30 ms, and the last one ends the loop.
            if (ElapsedMs(start) >= timeoutMs)
                break;
            Sleep(kBusyPauseMs);
        }
    }
}

// Wraps WriteProps in set-up steps that are undone in reverse order: controls off, section
// entered, live view paused, zoom reset, then the writes, zoom back, live view on, section left,
// controls on. A new step should keep this nesting.
void CKVCamera::SetDeviceProp(DevicePropValueMap& props, bool notify, long timeoutMs, bool updateModeCache)
{
    if (notify)
        SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    ControlCriticalSectionForBackup(0, 0);
    // Left on every way out, so that no failure keeps the camera-event thread off the camera.
    struct Leave {
        // Null once the section has been left by hand, which keeps the destructor from leaving it
        // a second time.
        CKVCamera* camera;
        ~Leave()
        {
            if (camera)
                camera->ControlCriticalSectionForBackup(1, 0);
        }
    } leave{this};

    // The model and map questions are settled before anything on the camera changes, so the undo
    // steps below act on the same answers as the set-up.
    const bool pause = !props.empty() && NeedsLiveViewPause(props);
    const bool zoomReset = NeedsZoomReset(props);
    const bool zoomRestore = NeedsZoomRestore(props);
    const bool seamless = IsLiveviewSeamlessSupport();
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;

    bool paused = false;
    signed char restart = 0;
    // Nothing is paused when the application has not started live view, and paused then stays
    // false, so the end of the call does not start a live view that was off.
    if (m_pRavel && m_pRavel->IsAppStartLiveView() && pause) {
        paused = true;
        // Saved before the next call passes false for it, and handed back when live view is
        // resumed.
        restart = m_pRavel->IsAppReStartLiveView();
        m_pRavel->SetAppLiveViewMode(false, false);
        // Seamless models change just the application-side mode and the camera's stream keeps
        // running. A failed stop is logged and the writes still go ahead.
        if (!seamless && sdk && sdk->RVL_SetProp(RSDK_API_LIVEVIEW_STOP, 0) != 0)
            debugmsg("SetDeviceProp - StopLiveView Failed.");
    }

    // 1 doubles as the mark for nothing to restore. A zoom read as 4 is kept here and the camera
    // set to 1; after the writes it goes back to 4 if zoomRestore allows. A failed read leaves 1,
    // so the zoom is not touched.
    long zoom = 1;
    const bool qm1 = IsQM1();
    if (!qm1 && zoomReset && sdk) {
        long read = 1;
        if (sdk->RVL_GetProp(RSDK_API_THROUGH_IMAGE_ZOOM_GET, 1, PropArg(&read)) == 0 && read != 1) {
            zoom = read;
            SetThroughImageZoom(1, timeoutMs, 0, false);
        }
    }

    WriteProps(props, timeoutMs, updateModeCache, WriteVariant::General);

    // Done before live view resumes, so the first images already have the caller's zoom.
    if (!qm1 && zoom != 1 && zoomRestore)
        SetThroughImageZoom(zoom, timeoutMs, 0, false);
    if (paused) {
        m_pRavel->SetAppLiveViewMode(true, restart);
        if (!seamless && sdk)
            sdk->RVL_SetProp(RSDK_API_LIVEVIEW_START, 0);
    }
    // Left here rather than by the destructor, so that the section is free before the message that
    // enables the controls is sent.
    leave.camera->ControlCriticalSectionForBackup(1, 0);
    leave.camera = nullptr;
    if (notify)
        SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// The lighter path: it does not enter the section, pause live view or touch the zoom. The Wait
// variant skips rows marked generalOnly, such as ImageFormat, leaving their results unchanged, and
// it patches AEMode and Mode into the block after a successful write.
void CKVCamera::SetDevicePropsWait(DevicePropValueMap& props, bool notify, long timeoutMs)
{
    if (notify)
        SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    WriteProps(props, timeoutMs, true, WriteVariant::Wait);
    if (notify)
        SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}
