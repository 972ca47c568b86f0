#pragma once
// The value-key tables: for each property with known codes, the value key ("KVCamera_AEMode_P") by which the
// application names each code the camera reports, plus the polling groups of watched properties, the
// properties to re-read after a write and the AF modes with a custom focus-area size.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One table row. A table is an array of rows ended by a row whose key is null; the first row with a code wins
// where two rows share it, and the row order is the order in which the application lists the values.
struct PropValueKey {
    PropValueKey() = default;  // an end row
    PropValueKey(const char* key_, std::int64_t code_) : key(key_), code(code_) {}

    const char* key = nullptr;
    std::int64_t code = 0;
    std::string text;  // a copy of key for readers that need an owned string; empty until a reader fills it
};

// The sizes count the end rows: `rows + 1`, and for DateTimeDispFormatKeyTable one spare row for "Set
// CurrentDate" (the session's index search keeps that row in a table of its own and never writes this one).
extern PropValueKey AEModeKeyTable[4 + 1];
extern PropValueKey ShutterSpeedKeyTable[1573 + 1];  // standard, fine, extended and fine extended keys
extern PropValueKey BulbShootKeyTable[0 + 1];        // no rows: every lookup gives ""
extern PropValueKey SensitivityKeyTable[45 + 1];
extern PropValueKey WBModeKeyTable[16 + 1];
extern PropValueKey WBColorTempKeyTable[31 + 1];
extern PropValueKey ExposureBiasKeyTable[33 + 1];  // in thirtieths of a stop
extern PropValueKey BatteryKeyTable[14 + 1];       // "Battery", "Battery2", "BatteryGrip", "BatteryGrip2"
extern PropValueKey MeteringModeKeyTable3[3 + 1];  // the model "Q-M1"
extern PropValueKey MeteringModeKeyTable4[4 + 1];  // every other model
extern PropValueKey FocusModeKeyTable3[3 + 1];
extern PropValueKey FocusModeKeyTable2[2 + 1];  // without AF-C
extern PropValueKey ImageSizeKeyTable[21 + 1];
extern PropValueKey DynamicRangeKeyTable[5 + 1];
extern PropValueKey RAWCompressionKeyTable[3 + 1];
extern PropValueKey AFModeKeyTable4[4 + 1];
extern PropValueKey AFModeKeyTable2[2 + 1];
extern PropValueKey AFModeKeyTable3[3 + 1];
extern PropValueKey ImageQualityKeyTable[7 + 1];
extern PropValueKey ImageFormatKeyTable[2 + 1];
extern PropValueKey LookModeKeyTable[20 + 1];
extern PropValueKey ClarityKeyTable[11 + 1];  // "ClarityMode"
extern PropValueKey BlueEffectKeyTable[3 + 1];
extern PropValueKey BlackImageToneKeyTable[19 + 1];
extern PropValueKey WideDynamicRangeKeyTable[4 + 1];
extern PropValueKey GrainEffectKeyTable[3 + 1];
extern PropValueKey ShadowingKeyTable[3 + 1];
extern PropValueKey SmoothSkinEffectKeyTable[3 + 1];
extern PropValueKey HighLightToneKeyTable[13 + 1];
extern PropValueKey ShadowToneKeyTable[13 + 1];
extern PropValueKey ColorKeyTable[9 + 1];
extern PropValueKey SharpnessKeyTable[9 + 1];
extern PropValueKey NoiseReductionKeyTable[9 + 1];  // "NoiseReducation"
extern PropValueKey LongExposureNRKeyTable[2 + 1];
extern PropValueKey ColorSpaceKeyTable[2 + 1];
extern PropValueKey SportsFinderModeKeyTable[2 + 1];  // shares its key prefix with CropModeKeyTable
extern PropValueKey LensISSwitchKeyTable[2 + 1];
extern PropValueKey ISModeKeyTable[5 + 1];
extern PropValueKey CropModeKeyTable[3 + 1];
extern PropValueKey DigitalTeleconverterKeyTable[3 + 1];
extern PropValueKey FocusPointKeyTable[4 + 1];        // "NumberFocusPoint"
extern PropValueKey FaceEyeDetectionKeyTable[5 + 1];  // OFF and OFFOFF share code 1
extern PropValueKey FaceEyeDetectionComboKeyTable[5 + 1];
extern PropValueKey FaceDetectionKeyTable[2 + 1];
extern PropValueKey SubjectDetectionKeyTable[7 + 1];
extern PropValueKey FocusLimiterModeKeyTable[4 + 1];
extern PropValueKey DateTimeDispFormatKeyTable[3 + 2];
extern PropValueKey DispMModeKeyTable[3 + 1];
extern PropValueKey FrameGuideModeKeyTable[3 + 1];
extern PropValueKey PerformanceKeyTable[6 + 1];  // "PerformanceSettings"
extern PropValueKey PerformanceKeyTable2[5 + 1];
extern PropValueKey PreAFModeKeyTable[2 + 1];
extern PropValueKey DriveModeKeyTable[16 + 1];
extern PropValueKey ModeKeyTable[10 + 1];
extern PropValueKey LensZoomSpeedKeyTable[8 + 1];

// HashPropName of a watched property to its polling group. A name that is not here has group 5.
extern const std::map<std::uint64_t, std::uint32_t> PropertyGroupMap;
constexpr std::uint32_t kDefaultPropertyGroup = 5;

// HashPropName of a property P to the HashPropName of each property whose value can change when P is
// written, in the order in which they are re-read.
extern const std::multimap<std::uint64_t, std::uint64_t> DependentPropertyMap;

// The AF-mode codes with a custom focus-area size; a code's position is the slot of its size pair.
extern const std::vector<std::int64_t> FocusAreaCustomModes;
