// One property's value out of a copy of the condition block: the value in its kind, its value key from the
// property's key table and the result the block holds for it. Nothing here asks the camera, apart from the
// device record and the profile for the few keys that differ by model.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "PropRowIndex.h"
#include "SectionGuard.h"
#include "models/CKVCameraDependent.h"
#include "platform/TextFields.h"
#include "props/PropValueKeyLookups.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

// The rows below address the block by offsetof, and GetDevicePropValue copies
// sizeof(CameraConditionBlock) bytes from a pointer that carries no length. A buffer sized by the
// constant is long enough only while the two sizes agree, so a change to the struct has to change
// the constant too.
static_assert(kCameraConditionBlockSize == sizeof(CameraConditionBlock));

// Walks the map instead of calling find(), because a stored key may carry an ordering part that
// only StripOrderedPropKey removes. The name is compared as given, so it has to be the bare one.
// If two stored keys strip to the same name, the first in iteration order wins; no match gives
// end().
DevicePropValueMap::iterator FindDevicePropValue(DevicePropValueMap& props, const char* name)
{
    for (auto it = props.begin(); it != props.end(); ++it)
        if (StripOrderedPropKey(it->first) == name)
            return it;
    return props.end();
}

namespace {

using Block = CameraConditionBlock;

// Selects the case in GetDevicePropValue. Cases that end in break get the row's result at the foot
// of the function; AFMode, FocusArea, CropPair, FocusLimiter and FocusAreaCustom set the result
// themselves and return.
enum class Rule {
    Long,     // a long with its result, keyed by the table when there is one
    Record,   // a record kind copied from the block
    Text,     // a text of at most the field's size
    Battery,  // a ratio: its own value, the key of the level it describes
    Aperture,
    BulbShoot,
    WBColorTemp,
    MeteringMode,
    AFMode,
    FocusArea,
    CropPair,  // "SportsFinderMode" and "CropMode"
    NumberFocusPoint,
    Performance,
    FocusLimiter,
    FocusAreaCustom,
};

// One property name and where its data lies. Offsets are in bytes from the start of the block, so
// a row fits any copy of it. The members with defaults matter only to some rules, which lets the
// other rows leave them out.
struct Row {
    const char* name;
    Rule rule;
    std::size_t value;   // offset of the value (or record, text) in the block
    std::size_t result;  // offset of its result
    // Null for a Long row means that no key is looked up. MeteringMode, NumberFocusPoint and
    // PerformanceSettings also have null here, because their table depends on the camera and is
    // chosen in their case.
    PropValueKey* table = nullptr;
    std::uint32_t kind = 0;    // record kind
    std::size_t size = 0;      // record or text size
    // The default 0 is itself a valid offset, the start of the block, so a Battery row that left
    // this out would take its key from the wrong field without any error.
    std::size_t keyValue = 0;  // battery ratios: offset of the level whose key they carry
};

#define AT(field) offsetof(Block, field)
// For fields that hold their number and its result side by side as .value and .result.
#define LONG(name, field, table)                                                                                       \
    Row { name, Rule::Long, AT(field.value), AT(field.result), table }
// For numbers whose result is a separate field. Several rows may name the same result, as the
// battery rows do with batteryResult.
#define LONG_AT(name, value, result, table)                                                                            \
    Row { name, Rule::Long, AT(value), AT(result), table }
#define RECORD(name, kind, field, result)                                                                              \
    Row { name, Rule::Record, AT(field), AT(result), nullptr, kind, sizeof(Block::field) }
// Takes two indexes into the battery array: the ratio and the level that names it.
// BodyBatteryRatio is (4, 0), so its number comes from battery[4] and its key from battery[0].
#define RATIO(name, value, level)                                                                                      \
    Row { name, Rule::Battery, AT(battery[value]), AT(batteryResult), BatteryKeyTable, 0, 0, AT(battery[level]) }

// Rows are found by the hash of their name, so the spelling here is exactly what a caller must ask
// for. A new row needs a rule that matches the type of its field, since offsets carry no type.
const Row kRows[] = {
    LONG("AEMode", aeMode, AEModeKeyTable),
    LONG_AT("ShutterSpeed", condition.lShutterSpeed, condition.lShutterSpeedResult, ShutterSpeedKeyTable),
    LONG_AT("Sensitivity", condition.lSensitivity, condition.lSensitivityResult, SensitivityKeyTable),
    LONG_AT("ExposureBias", condition.lExposureBias, condition.lExposureBiasResult, ExposureBiasKeyTable),
    LONG_AT("WBMode", condition.lWBMode, condition.lWBModeResult, WBModeKeyTable),
    LONG("DynamicRange", dynamicRange, DynamicRangeKeyTable),
    LONG("FocusMode", focusMode, FocusModeKeyTable3),
    LONG("ImageQuality", imageQuality, ImageQualityKeyTable),
    LONG("ImageSize", imageSize, ImageSizeKeyTable),
    LONG("LookMode", lookMode, LookModeKeyTable),
    LONG("BlackImageTone", blackImageTone, BlackImageToneKeyTable),
    LONG("WideDynamicRange", wideDynamicRange, WideDynamicRangeKeyTable),
    LONG("GrainEffect", grainEffect, GrainEffectKeyTable),
    LONG("Shadowing", shadowing, ShadowingKeyTable),
    LONG("SmoothSkinEffect", smoothSkinEffect, SmoothSkinEffectKeyTable),
    LONG("HighLightTone", highLightTone, HighLightToneKeyTable),
    LONG("ShadowTone", shadowTone, ShadowToneKeyTable),
    LONG("Color", color, ColorKeyTable),
    LONG("Sharpness", sharpness, SharpnessKeyTable),
    LONG("NoiseReducation", noiseReducation, NoiseReductionKeyTable),
    LONG("LongExposureNR", longExposureNR, LongExposureNRKeyTable),
    LONG("ColorSpace", colorSpace, ColorSpaceKeyTable),
    LONG("LensISSwitch", lensISSwitch, LensISSwitchKeyTable),
    LONG("ISMode", isMode, ISModeKeyTable),
    LONG("FaceEyeDetectionSetting", faceEyeDetectionSetting, FaceEyeDetectionKeyTable),
    LONG("FaceDetectionSetting", faceDetectionSetting, FaceDetectionKeyTable),
    LONG("DateTimeDispFormat", dateTimeDispFormat, DateTimeDispFormatKeyTable),
    LONG("DispMMode", dispMMode, DispMModeKeyTable),
    LONG("FrameGuideMode", frameGuideMode, FrameGuideModeKeyTable),
    LONG("FocusLimiterMode", focusLimiterMode, FocusLimiterModeKeyTable),
    LONG("ClarityMode", clarityMode, ClarityKeyTable),
    LONG("BlueEffect", blueEffect, BlueEffectKeyTable),
    LONG("RAWCompression", rawCompression, RAWCompressionKeyTable),
    LONG("DriveMode", driveMode, DriveModeKeyTable),
    LONG("Mode", mode, ModeKeyTable),
    LONG("SubjectDetectionSetting", subjectDetectionSetting, SubjectDetectionKeyTable),
    LONG("LensZoomSpeed", lensZoomSpeed, LensZoomSpeedKeyTable),
    LONG("ImageFormat", imageFormat, ImageFormatKeyTable),
    LONG("DigitalTeleconverter", digitalTeleconverter, DigitalTeleconverterKeyTable),
    LONG_AT("Battery", battery[0], batteryResult, BatteryKeyTable),
    LONG_AT("Battery2", battery[1], batteryResult, BatteryKeyTable),
    LONG_AT("BatteryGrip", battery[2], batteryResult, BatteryKeyTable),
    LONG_AT("BatteryGrip2", battery[3], batteryResult, BatteryKeyTable),
    RATIO("BodyBatteryRatio", 4, 0),
    RATIO("BodyBattery2Ratio", 5, 1),
    RATIO("GripBatteryRatio", 6, 2),
    RATIO("GripBattery2Ratio", 7, 3),
    LONG("LiveViewImageSize", liveViewImageSize, nullptr),
    LONG("MediaRecord", mediaRecord, nullptr),
    LONG("FunctionLock", functionLock, nullptr),
    LONG("ReleaseStatus", releaseStatus, nullptr),
    LONG("FocusPos", focusPos, nullptr),
    LONG("InterlockAEAFArea", interlockAEAFArea, nullptr),
    LONG("PreAFMode", preAFMode, nullptr),
    LONG("FocusScaleUnit", focusScaleUnit, nullptr),
    LONG("ThroughImageZoom", throughImageZoom, nullptr),
    LONG("LensZoomPosCapability", lensZoomPosCapability, nullptr),
    LONG("LensZoomPos", lensZoomPos, nullptr),
    LONG_AT("FunctionCategoryLock1", functionCategoryLock[0], functionCategoryLockResult, nullptr),
    LONG_AT("FunctionCategoryLock2", functionCategoryLock[1], functionCategoryLockResult, nullptr),
    RECORD("MediaCapacity", kPropKindMediaCapacity, mediaCapacity, mediaCapacityResult),
    RECORD("MediaStatus", kPropKindMediaStatus, mediaStatus, mediaStatusResult),
    RECORD("WBTune", kPropKindWhiteBalanceTune, wbTune, wbTuneResult),
    RECORD("FrameGuideGridInfo", kPropKindFrameGuideGridInfo, frameGuideGridInfo, frameGuideGridInfoResult),
    RECORD("Copyright", kPropKindCopyright, copyright, copyrightResult),
    RECORD("FoldernameSuffix", kPropKindFolderName, foldernameSuffix, foldernameSuffixResult),
    RECORD("CropAreaFrameInfo", kPropKindCropAreaFrameInfo, cropAreaFrameInfo, cropAreaFrameInfoResult),
    RECORD("CustomWBMode1", kPropKindCustomWBMode, customWBMode[0], customWBModeResult[0]),
    RECORD("CustomWBMode2", kPropKindCustomWBMode, customWBMode[1], customWBModeResult[1]),
    RECORD("CustomWBMode3", kPropKindCustomWBMode, customWBMode[2], customWBModeResult[2]),
    RECORD("CustomWBMode4", kPropKindCustomWBMode, customWBMode[3], customWBModeResult[3]),
    RECORD("CustomWBMode5", kPropKindCustomWBMode, customWBMode[4], customWBModeResult[4]),
    RECORD("ColorMonochrome", kPropKindColorMonochrome, colorMonochrome, colorMonochromeResult),
    RECORD("CommandDialStatus", kPropKindCommandDialStatus, commandDialStatus, commandDialStatusResult),
    Row{"UserComment", Rule::Text, AT(userComment), AT(userCommentResult), nullptr, 0, sizeof(Block::userComment)},
    Row{"sRGBFilenamePrefix", Rule::Text, AT(sRGBFilenamePrefix), AT(sRGBFilenamePrefixResult), nullptr, 0,
        sizeof(Block::sRGBFilenamePrefix)},
    Row{"AdobeRGBFilenamePrefix", Rule::Text, AT(adobeRGBFilenamePrefix), AT(adobeRGBFilenamePrefixResult), nullptr, 0,
        sizeof(Block::adobeRGBFilenamePrefix)},
    Row{"Aperture", Rule::Aperture, AT(condition.lAperture), AT(condition.lApertureResult)},
    Row{"BulbShoot", Rule::BulbShoot, AT(condition.lShutterSpeedExtensionBit), AT(condition.lShutterSpeedResult),
        BulbShootKeyTable},
    Row{"WBColorTemp", Rule::WBColorTemp, AT(condition.lWBColorTemp), AT(condition.lWBColorTempResult),
        WBColorTempKeyTable},
    Row{"MeteringMode", Rule::MeteringMode, AT(meteringMode.value), AT(meteringMode.result)},
    Row{"AFMode", Rule::AFMode, AT(afMode), AT(afModeResult), AFModeKeyTable4},
    Row{"FocusArea", Rule::FocusArea, AT(focusArea), AT(focusAreaResult)},
    Row{"SportsFinderMode", Rule::CropPair, AT(sportsFinderMode), AT(sportsFinderModeResult), SportsFinderModeKeyTable},
    Row{"CropMode", Rule::CropPair, AT(sportsFinderMode), AT(sportsFinderModeResult), CropModeKeyTable},
    Row{"NumberFocusPoint", Rule::NumberFocusPoint, AT(numberFocusPoint.value), AT(numberFocusPoint.result)},
    Row{"PerformanceSettings", Rule::Performance, AT(performanceSettings.value), AT(performanceSettings.result)},
    Row{"FocusLimiter", Rule::FocusLimiter, AT(focusLimiterFirst), AT(focusLimiterResult1)},
    Row{"FocusAreaCustom", Rule::FocusAreaCustom, AT(focusAreaCustom), AT(focusAreaCustomResult)},
};

#undef AT
#undef LONG
#undef LONG_AT
#undef RECORD
#undef RATIO

// The field at a byte offset of a copy of the block.
std::int64_t I64At(const std::uint8_t* block, std::size_t offset)
{
    // Copied with memcpy because the block arrives as plain bytes, with no promise of alignment
    // for a 64-bit read. Eight bytes are always taken, so the offset must be that of a 64-bit
    // field.
    std::int64_t v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

// The pointer leads into the caller's buffer and is not a copy, so it is good only as long as that
// buffer is.
const void* BytesAt(const std::uint8_t* block, std::size_t offset) { return block + offset; }

// The key is replaced on every call, so the name of an earlier code does not linger. The code
// stays 64 bits wide for the lookup, even where long is narrower.
void SetKey(DevicePropValue& value, const PropValueKey* table, std::int64_t code)
{
    value.m_strKey = FindKeyByCode(table, code);
}

// The kind alone decides which type the bytes are read as, and the casts check nothing, so a row's
// kind and field must belong together. An unknown kind assigns nothing, though the caller still
// stores the row's result.
void AssignRecord(DevicePropValue& value, std::uint32_t kind, const void* p)
{
    switch (kind) {
    case kPropKindMediaCapacity: value.SetMediaCapacity(static_cast<const MediaCapacityRecord*>(p)); break;
    case kPropKindMediaStatus: value.SetMediaStatus(static_cast<const MediaStatusRecord*>(p)); break;
    case kPropKindWhiteBalanceTune: value.SetWhiteBalanceTune(static_cast<const WhiteBalanceTuneRecord*>(p)); break;
    case kPropKindFrameGuideGridInfo:
        value.SetFrameGuideGridInfo(static_cast<const FrameGuideGridInfoRecord*>(p));
        break;
    case kPropKindCopyright: value.SetCopyright(static_cast<const CopyrightRecord*>(p)); break;
    case kPropKindFolderName: {
        // The bytes go into a real FolderNameRecord first, so the setter reads an object of its
        // own type and alignment. The record's size sets the length of the copy, so the block's
        // field must be at least that long.
        FolderNameRecord record;
        std::memcpy(&record, p, sizeof record);
        value.SetFolderName(&record);
        break;
    }
    case kPropKindCropAreaFrameInfo: value.SetCropAreaFrameInfo(static_cast<const CropAreaFrameInfoRecord*>(p)); break;
    case kPropKindCustomWBMode: value.SetCustomWBMode(static_cast<const CustomWBModeRecord*>(p)); break;
    case kPropKindColorMonochrome: value.SetColorMonochrome(static_cast<const ColorMonochromeRecord*>(p)); break;
    case kPropKindCommandDialStatus: value.SetCommandDialStatus(static_cast<const CommandDialStatusRecord*>(p)); break;
    default: break;
    }
}

}  // namespace

// The value is both input and output: for AFMode and FocusArea its m_vecParams may already name
// the slot wanted. blockBytes must point to at least a whole CameraConditionBlock. The name is
// tried as a geometry request first, then as a row of the table, whose rule fills in value, key
// and result.
void CKVCamera::GetDevicePropValue(DevicePropValue& value, const char* name, const std::uint8_t* blockBytes)
{
    // Nothing is written here, not even m_lResult, so the caller sees whatever result the value
    // held before.
    if (!name || !blockBytes)
        return;
    // Stripping lets a key taken straight from a property map, ordering part included, find the
    // same row as the bare name.
    const std::string bareName = StripOrderedPropKey(name);
    if (GetGeometryValue(value, bareName))
        return;  // a geometry request, answered from the model profile
    // Only the hash goes into the lookup and the name is not compared afterwards here, so names in
    // the table need hashes that differ.
    const Row* row = FindRowByHash<kRows>(HashPropName(bareName.c_str()));
    if (!row)
        return;  // neither a property of the block nor a request answered from it: the value stays as it is
    // The same bytes are used in two ways: through this typed copy where a case names a field, and
    // through blockBytes where the row gives an offset.
    Block block;
    std::memcpy(&block, blockBytes, sizeof block);
    // For AFMode and FocusArea this is the result of slot 0 only; their case reads the one for the
    // chosen slot.
    const std::int64_t result = I64At(blockBytes, row->result);

    switch (row->rule) {
    case Rule::Long: {
        // Kept in 64 bits for the key lookup. On platforms where long has 32 bits, only the number
        // stored in the value is narrowed.
        const std::int64_t v = I64At(blockBytes, row->value);
        value.AssignLong(static_cast<long>(v));
        if (row->table)
            SetKey(value, row->table, v);
        break;
    }
    case Rule::Battery:
        // The number and the key come from different fields. If battery[4] held 80 and battery[0]
        // held 3, BodyBatteryRatio would be 80 with the key that BatteryKeyTable gives for 3.
        value.AssignLong(static_cast<long>(I64At(blockBytes, row->value)));
        SetKey(value, row->table, I64At(blockBytes, row->keyValue));
        break;
    case Rule::Record: AssignRecord(value, row->kind, BytesAt(blockBytes, row->value)); break;
    case Rule::Text: {
        // A text that fills its field has no terminator in the block: it ends with the field.
        const char* text = static_cast<const char*>(BytesAt(blockBytes, row->value));
        // The field's size bounds the read. The temporary string lives until the end of this
        // statement, so its c_str() is valid during the assignment.
        value.AssignString(platform::fieldText(text, row->size).c_str());
        break;
    }
    case Rule::Aperture: {
        const std::int64_t v = I64At(blockBytes, row->value);
        value.AssignLong(static_cast<long>(v));
        // The key is text made from the number itself, so this rule needs no table.
        FormatHundredthsText(v, value.m_strKey);
        break;
    }
    // The number is the extension field beside the shutter speed and the result is the shutter
    // speed's own. The key is emptied after the assignment, so no text from an earlier use
    // remains.
    case Rule::BulbShoot:
        value.AssignLong(static_cast<long>(I64At(blockBytes, row->value)));
        value.m_strKey.clear();
        break;
    case Rule::WBColorTemp: {
        const std::int64_t v = I64At(blockBytes, row->value);
        value.AssignLong(static_cast<long>(v));
        // Some cameras name a colour temperature by its number: 5600 becomes "5600K". The others
        // look the code up in the row's table.
        if (IsWBColorTempKelvinKeys()) {
            // An int prints as at most 11 characters, so with the K and the terminator 32 is
            // ample.
            char text[32];
            std::snprintf(text, sizeof text, "%dK", static_cast<int>(v));
            value.m_strKey = text;
        } else {
            SetKey(value, row->table, v);
        }
        break;
    }
    case Rule::MeteringMode: {
        const std::int64_t v = I64At(blockBytes, row->value);
        value.AssignLong(static_cast<long>(v));
        SetKey(value, IsQM1() ? MeteringModeKeyTable3 : MeteringModeKeyTable4, v);
        break;
    }
    case Rule::AFMode:
    case Rule::FocusArea: {
        // Both properties are arrays with one slot per AF mode index. The camera's current index
        // is the default, and the first entry of m_vecParams, if there is one, replaces it.
        long index = GetAFModeIndex();
        if (!value.m_vecParams.empty())
            index = value.m_vecParams.front();
        // On these models, unless AF settings are kept per focus mode, the focus area is read from
        // slot 1 whatever the caller asked for: a parameter of 3 still ends as 1. AFMode keeps the
        // requested slot.
        if (row->rule == Rule::FocusArea && (IsQM2() || IsQAr2()) && !IsAFSettingsPerFocusMode())
            index = 1;
        // The index may come from the caller and is used as an offset and an array subscript
        // below, so it must be checked first. Outside 0 to 4 only the result is set; the number
        // and key stay as they were.
        if (index < 0 || index > 4) {
            value.m_lResult = -1;
            return;
        }
        // Results lie in slot order, eight bytes apart: index 2 reads 16 bytes past the row's
        // offset.
        const std::int64_t slotResult = I64At(blockBytes, row->result + sizeof(std::int64_t) * index);
        if (row->rule == Rule::AFMode) {
            const std::int64_t v = I64At(blockBytes, row->value + sizeof(std::int64_t) * index);
            value.AssignLong(static_cast<long>(v));
            SetKey(value, row->table, v);
        } else {
            value.AssignFocusArea(block.focusArea[index]);
        }
        // Returning here matters: a break would replace this with the result of slot 0.
        value.m_lResult = slotResult;
        return;
    }
    // SportsFinderMode and CropMode read the same pair and differ only in the key table. The first
    // number is the value; the second is appended to m_vecParams, behind any entries already
    // there.
    case Rule::CropPair:
        value.AssignLong(static_cast<long>(block.sportsFinderMode[0]));
        SetKey(value, row->table, block.sportsFinderMode[0]);
        value.m_lResult = result;
        value.m_vecParams.push_back(static_cast<long>(block.sportsFinderMode[1]));
        return;
    case Rule::NumberFocusPoint: {
        const std::int64_t v = I64At(blockBytes, row->value);
        value.AssignLong(static_cast<long>(v));
        // Only the grids the connected model offers have a key.
        const std::unique_ptr<PropValueKey[]> points(BuildNumberFocusPointKeyTable());
        // The table is built for this call and freed at the end of the case. The key remains valid
        // because m_strKey holds its own text.
        SetKey(value, points.get(), v);
        break;
    }
    case Rule::Performance: {
        const std::int64_t v = I64At(blockBytes, row->value);
        value.AssignLong(static_cast<long>(v));
        // Type 2 has its own table; any other type uses the general one.
        SetKey(value, GetPerformanceSettingsType() == 2 ? PerformanceKeyTable2 : PerformanceKeyTable, v);
        break;
    }
    case Rule::FocusLimiter: {
        // The record is put together from three separate fields of the block. The copy lengths are
        // those of the record's arrays, so the block's arrays must not be shorter.
        FocusLimiterRecord record;
        std::memcpy(record.first, block.focusLimiterFirst, sizeof record.first);
        record.lowerPosition = block.focusLimiterLower;
        std::memcpy(record.second, block.focusLimiterSecond, sizeof record.second);
        value.SetFocusLimiter(&record);
        // Two results become one: 0 only if both are 0, otherwise -1. With 0 and 5 the caller gets
        // -1, and the 5 is not passed on.
        value.m_lResult = block.focusLimiterResult1 == 0 && block.focusLimiterResult2 == 0 ? 0 : -1;
        return;
    }
    case Rule::FocusAreaCustom: {
        FocusAreaCustomRecord record;
        std::memcpy(record.size, block.focusAreaCustom, sizeof record.size);
        value.SetFocusAreaCustom(&record);
        // The sizes count as read only if all three results are 0; a single failure makes the
        // whole property -1, although the record has already been assigned.
        const bool all = block.focusAreaCustomResult[0] == 0 && block.focusAreaCustomResult[1] == 0 &&
                         block.focusAreaCustomResult[2] == 0;
        value.m_lResult = all ? 0 : -1;
        return;
    }
    }
    // Reached by the rules that break. The value is filled in even when this result reports a
    // failure, so callers must check m_lResult before using it.
    value.m_lResult = result;
}
