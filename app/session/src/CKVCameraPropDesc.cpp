// Property descriptions: which values a property can take now, each with its value key, from the SDK's own
// capability calls, the generic capability call on models that list their capabilities, or the model
// profile's capability table on the others.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "PropCallArgs.h"
#include "PropRowIndex.h"
#include "SectionGuard.h"
#include "models/CKVCameraDependent.h"
#include "platform/Threads.h"
#include "props/PropValueKeyLookups.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CKVCamera.h"

namespace {

// Builds descriptions of the values a property accepts now and hands them out in maps that own
// them. A name is hashed to find its row in kDescRows, and the row's source picks the branch of
// BuildPropDesc that gathers the values and attaches their keys. GetDevicePropDesc wraps this in
// the retry rules, and the map functions store its result after deleting what the entry held. The
// group functions at the end fill a map for one set of properties: extended models mostly get null
// entries to be fetched later, the others finished descriptions.
constexpr long kDescRetryPauseMs = 10;
constexpr long kErrorRefused = 0x1016;
// The live-view stop, start and zoom steps around a single description.
constexpr long kLiveViewStopBudgetMs = 10000;
// The zoom steps around a refresh of several descriptions.
constexpr long kRefreshZoomBudgetMs = 5000;

// The key builders write the tables' text column; descriptions are built on several threads.
std::mutex g_keyTableLock;

void NameFromTable(PropValueKey* table, DevicePropDesc& desc)
{
    // Asked before the lock: the question takes the session's locks, and a main thread waiting for one of them runs
    // queued panel work that builds descriptions as well, which would find this lock held by its own thread.
    const bool extended = IsExtendedPropertyModelOrder();
    std::lock_guard<std::mutex> lock(g_keyTableLock);
    SetDescNamesFromKeyTable(table, desc, false, extended);
}

void NameFromTableKeepOrder(PropValueKey* table, DevicePropDesc& desc)
{
    // No model question is asked on this path, so the lock can be taken at once. Callers use it
    // when the order of the values is already final.
    std::lock_guard<std::mutex> lock(g_keyTableLock);
    SetDescNamesFromKeyTable(table, desc, true);
}

// The shutter-speed table of extended models: the standard table without "KVCamera_ShutterSpeed_1P6".
PropValueKey* ExtendedShutterSpeedTable()
{
    // Built once, on first use, and not resized afterwards, so the pointer handed out stays valid.
    // The rows are copies that can be written to, as naming writes into the table it is given.
    static std::vector<PropValueKey> table = [] {
        std::vector<PropValueKey> rows;
        for (const PropValueKey* row = ShutterSpeedKeyTable; row->key; ++row)
            if (std::strcmp(row->key, "KVCamera_ShutterSpeed_1P6") != 0)
                rows.emplace_back(row->key, row->code);
        // The closing row has no key, which is what ends every walk over a key table.
        rows.emplace_back();
        return rows;
    }();
    return table.data();
}

// A new list description of count values, or null for a count below 1.
std::unique_ptr<DevicePropDesc> ListDesc(long count)
{
    // Callers rely on null for an empty capability: a count of 0 looks the same as a failed call
    // from here on.
    if (count < 1)
        return nullptr;
    auto desc = std::make_unique<DevicePropDesc>();
    desc->m_nForm = kPropDescFormList;
    desc->m_vecValues.assign(static_cast<std::size_t>(count), 0);
    return desc;
}

// A two-call capability list: first the count, then the values into a list of that capacity (the camera
// writes no more than the capacity and reports how many it wrote).
template <typename Call>
std::unique_ptr<DevicePropDesc> TwoCall(Call call)
{
    // Both calls must succeed. With a count of 8 and a second answer of 5, the list is cut to 5 so
    // that no zero filler is offered as a value.
    long count = 0;
    if (call(&count, nullptr) != 0)
        return nullptr;
    auto desc = ListDesc(count);
    if (!desc)
        return nullptr;
    long capacity = count;
    if (call(&capacity, desc->m_vecValues.data()) != 0)
        return nullptr;
    // A report above the capacity is ignored and the list keeps its count; only a shorter one
    // trims it.
    if (capacity >= 0 && capacity < count)
        desc->m_vecValues.resize(static_cast<std::size_t>(capacity));
    return desc;
}

template <typename Less>
void SortValues(DevicePropDesc& desc)
{
    // Works on the codes alone and must run before the naming, since keys attached earlier would
    // not move with their codes.
    std::sort(desc.m_vecValues.begin(), desc.m_vecValues.end(), Less());
}

// Every row of a table, sorted into the comparator's order, with the keys that go with the sorted codes.
template <typename Less>
std::unique_ptr<DevicePropDesc> SortedDescOfTable(PropValueKey* table)
{
    // Asks no camera: the result offers every row of the table, whatever the connected model
    // accepts at the moment. Naming keeps the order, or the sort just made could be lost.
    auto desc = std::make_unique<DevicePropDesc>();
    desc->m_nForm = kPropDescFormList;
    for (const PropValueKey* row = table; row->key; ++row)
        desc->m_vecValues.push_back(static_cast<long>(row->code));
    SortValues<Less>(*desc);
    NameFromTableKeepOrder(table, *desc);
    return desc;
}

// Each value stands for one branch in BuildPropDesc. Some serve a single property, while
// CapPropOnly, CapPropOrProfile, ProfileOnly and ProfileHundredths are shared by several rows that
// differ in code, table or name.
enum class Source {
    AEMode,
    ShutterSpeed,
    Sensitivity,
    WBMode,
    WBColorTemp,
    ExposureBias,
    MeteringMode,
    DynamicRange,
    DriveMode,
    Mode,
    Aperture,
    CapRelease,
    LensZoomPos,
    FocusPos,
    FocusMode,
    AFMode,
    WBTune,
    CapLensZoomOperation,
    ColorMonochrome,
    CapPropOnly,
    CapPropOrProfile,
    Performance,
    ImageSize,
    ProfileOnly,
    ProfileHundredths,
    Zoom,
};

// One property and how to describe it. The table is null where the branch chooses its own table or
// formats the numbers, so a row moved to another source may need one. Many branches do not read
// the code.
struct DescRow {
    const char* name;
    Source source;
    long code = 0;
    PropValueKey* table = nullptr;
    // Read by the CapPropOnly branch alone; setting it on a row with another source has no effect.
    bool keepOrder = false;
};

// The names are lookup keys and must match the callers' spelling exactly, as in "NoiseReducation".
// A property without a row here gets no description from BuildPropDesc.
const DescRow kDescRows[] = {
    {"AEMode", Source::AEMode, 0, AEModeKeyTable},
    {"ShutterSpeed", Source::ShutterSpeed},
    {"Sensitivity", Source::Sensitivity, 0, SensitivityKeyTable},
    {"WBMode", Source::WBMode, 0, WBModeKeyTable},
    {"WBColorTemp", Source::WBColorTemp, 0, WBColorTempKeyTable},
    {"ExposureBias", Source::ExposureBias, 0, ExposureBiasKeyTable},
    {"MeteringMode", Source::MeteringMode},
    {"DynamicRange", Source::DynamicRange, 0, DynamicRangeKeyTable},
    {"DriveMode", Source::DriveMode, 0, DriveModeKeyTable},
    {"Mode", Source::Mode, 0, ModeKeyTable},
    {"Aperture", Source::Aperture},
    {"CapRelease", Source::CapRelease},
    {"LensZoomPos", Source::LensZoomPos},
    {"FocusPos", Source::FocusPos},
    {"FocusMode", Source::FocusMode},
    {"AFMode", Source::AFMode, RSDK_API_AF_MODE_CAP, AFModeKeyTable3},
    {"WBTune", Source::WBTune},
    {"CapLensZoomOperation", Source::CapLensZoomOperation},
    {"ColorMonochrome", Source::ColorMonochrome},
    {"SubjectDetectionSetting", Source::CapPropOnly, RSDK_API_SUBJECT_DETECTION_SETTING_CAP, SubjectDetectionKeyTable},
    {"FaceEyeDetectionSetting", Source::CapPropOnly, RSDK_API_FACE_EYE_DETECTION_SETTING_CAP, FaceEyeDetectionKeyTable,
     true},
    {"FaceDetectionSetting", Source::CapPropOnly, RSDK_API_FACE_DETECTION_SETTING_CAP, FaceDetectionKeyTable, true},
    {"NumberFocusPoint", Source::CapPropOnly, RSDK_API_NUMBER_FOCUS_POINT_CAP, FocusPointKeyTable},
    {"DigitalTeleconverter", Source::CapPropOnly, RSDK_API_DIGITAL_TELECONVERTER_CAP, DigitalTeleconverterKeyTable},
    {"ImageFormat", Source::CapPropOnly, RSDK_API_IMAGE_FORMAT_CAP, ImageFormatKeyTable},
    {"DispMMode", Source::CapPropOnly, RSDK_API_DISP_M_MODE_CAP, DispMModeKeyTable},
    {"LensZoomSpeed", Source::CapPropOnly, RSDK_API_LENS_ZOOM_SPEED_CAP, LensZoomSpeedKeyTable},
    {"PerformanceSettings", Source::Performance, RSDK_API_PERFORMANCE_SETTINGS_CAP},
    {"ImageSize", Source::ImageSize, RSDK_API_IMAGE_SIZE_CAP, ImageSizeKeyTable},
    {"Sharpness", Source::CapPropOrProfile, RSDK_API_SHARPNESS_CAP, SharpnessKeyTable},
    {"Color", Source::CapPropOrProfile, RSDK_API_COLOR_CAP, ColorKeyTable},
    {"LookMode", Source::CapPropOrProfile, RSDK_API_LOOK_MODE_CAP, LookModeKeyTable},
    {"ColorSpace", Source::CapPropOrProfile, RSDK_API_COLOR_SPACE_CAP, ColorSpaceKeyTable},
    {"ImageQuality", Source::CapPropOrProfile, RSDK_API_IMAGE_QUALITY_CAP, ImageQualityKeyTable},
    {"NoiseReducation", Source::CapPropOrProfile, RSDK_API_NOISE_REDUCATION_CAP, NoiseReductionKeyTable},
    {"LongExposureNR", Source::CapPropOrProfile, RSDK_API_LONG_EXPOSURE_NR_CAP, LongExposureNRKeyTable},
    {"HighLightTone", Source::CapPropOrProfile, RSDK_API_HIGH_LIGHT_TONE_CAP, HighLightToneKeyTable},
    {"ShadowTone", Source::CapPropOrProfile, RSDK_API_SHADOW_TONE_CAP, ShadowToneKeyTable},
    {"RAWCompression", Source::CapPropOrProfile, RSDK_API_RAW_COMPRESSION_CAP, RAWCompressionKeyTable},
    {"GrainEffect", Source::CapPropOrProfile, RSDK_API_GRAIN_EFFECT_CAP, GrainEffectKeyTable},
    {"Shadowing", Source::CapPropOrProfile, RSDK_API_SHADOWING_CAP, ShadowingKeyTable},
    {"WideDynamicRange", Source::CapPropOrProfile, RSDK_API_WIDE_DYNAMIC_RANGE_CAP, WideDynamicRangeKeyTable},
    {"SmoothSkinEffect", Source::CapPropOrProfile, RSDK_API_SMOOTH_SKIN_EFFECT_CAP, SmoothSkinEffectKeyTable},
    {"BlueEffect", Source::CapPropOrProfile, RSDK_API_BLUE_EFFECT_CAP, BlueEffectKeyTable},
    {"ClarityMode", Source::CapPropOrProfile, RSDK_API_CLARITY_MODE_CAP, ClarityKeyTable},
    {"ISMode", Source::CapPropOrProfile, RSDK_API_IS_MODE_CAP, ISModeKeyTable},
    {"SportsFinderMode", Source::CapPropOrProfile, RSDK_API_CROP_MODE_CAP, SportsFinderModeKeyTable},
    {"CropMode", Source::CapPropOrProfile, RSDK_API_CROP_MODE_CAP, CropModeKeyTable},
    {"FocusLimiterMode", Source::CapPropOrProfile, RSDK_API_FOCUS_LIMITER_MODE_CAP, FocusLimiterModeKeyTable},
    {"BlackImageTone", Source::ProfileOnly, 0, BlackImageToneKeyTable},
    {"FocusSizeSingle", Source::ProfileHundredths},
    {"FocusSizeZone", Source::ProfileHundredths},
    {"CustomWBSize", Source::ProfileHundredths},
    {"ViveAngleRatio", Source::ProfileHundredths},
    {"BatteryDisplayType", Source::ProfileHundredths},
    {"Zoom", Source::Zoom},
};

}  // namespace

// Both calls of the pair run under one hold of the profile lock, so the profile cannot be replaced
// between the count and the values. The connection is asked before the lock is taken.
std::unique_ptr<DevicePropDesc> CKVCamera::ProfileDesc(const char* profileName)
{
    if (!IsCameraConnect())
        return nullptr;
    SectionGuard lock(m_csCameraDependent);
    if (!m_pCameraDependent)
        return nullptr;
    return TwoCall(
        [&](long* count, long* list) { return m_pCameraDependent->GetCapValues(profileName, "_VAL", count, list); });
}

// Null covers an unknown name, a missing SDK interface, a property this model does not offer and a
// failed call alike. GetDevicePropDesc then asks the SDK for the error number to tell whether
// another try makes sense.
std::unique_ptr<DevicePropDesc> CKVCamera::BuildPropDesc(const char* name, std::uint64_t hash)
{
    const DescRow* row = FindRowByHash<kDescRows>(hash);
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!row || !sdk)
        return nullptr;
    // Asked once, so that the branches below see one answer for the whole build.
    const bool extended = IsExtendedPropertyModel();
    auto capProp = [sdk](long code) {
        // The number after the code counts the arguments that follow it, here 2. It has to change
        // together with them, as the calls below with 3, 4 and 5 show.
        return TwoCall(
            [sdk, code](long* count, long* list) { return sdk->RVL_CapProp(code, 2, PropArg(count), PropArg(list)); });
    };
    std::unique_ptr<DevicePropDesc> desc;
    switch (row->source) {
    case Source::AEMode:
        if ((desc = TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapAEMode(n, l); }))) {
            SortValues<AEModeOrderLess>(*desc);
            NameFromTable(row->table, *desc);
        }
        break;
    case Source::ShutterSpeed: {
        // The call demands a place for this value; the description does not use it.
        long bulb = 0;
        if ((desc = TwoCall([sdk, &bulb](long* n, long* l) { return sdk->RVL_CapShutterSpeed(n, l, &bulb); })))
            NameFromTable(extended ? ExtendedShutterSpeedTable() : ShutterSpeedKeyTable, *desc);
        break;
    }
    case Source::Sensitivity:
        if ((desc = TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapSensitivity(n, l); }))) {
            // Extended models keep the order in which the camera lists the values; the others are
            // sorted by the table's comparator.
            if (!extended)
                SortValues<SensitivityOrderLess>(*desc);
            NameFromTable(row->table, *desc);
        }
        break;
    case Source::WBMode:
        if ((desc = TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapWBMode(n, l); }))) {
            if (!extended)
                SortValues<WBModeOrderLess>(*desc);
            NameFromTable(row->table, *desc);
        }
        break;
    case Source::WBColorTemp:
        if ((desc = TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapWBColorTemp(n, l); }))) {
            // Sorted by number, so the lowest temperature comes first. With Kelvin keys a value of
            // 5000 is named "5000K" by the format and needs no table row.
            std::sort(desc->m_vecValues.begin(), desc->m_vecValues.end());
            if (IsWBColorTempKelvinKeys())
                SetDescNamesByFormat("%dK", *desc);
            else
                NameFromTable(row->table, *desc);
        }
        break;
    case Source::ExposureBias:
        if ((desc = TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapExposureBias(n, l); })))
            NameFromTable(row->table, *desc);
        break;
    case Source::MeteringMode:
        if ((desc = TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapMeteringMode(n, l); }))) {
            // The comparator and the table go together: three-mode order with table 3, four-mode
            // order with table 4. An extended model takes table 4 even if it is the Q-M1.
            if (!extended && IsQM1()) {
                SortValues<MeteringMode3OrderLess>(*desc);
                NameFromTable(MeteringModeKeyTable3, *desc);
            } else {
                if (!extended)
                    SortValues<MeteringMode4OrderLess>(*desc);
                NameFromTable(MeteringModeKeyTable4, *desc);
            }
        }
        break;
    case Source::DynamicRange:
        if ((desc = TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapDynamicRange(n, l); })))
            NameFromTable(row->table, *desc);
        break;
    case Source::DriveMode:
        if ((desc = TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapDriveMode(n, l); })))
            NameFromTable(row->table, *desc);
        break;
    case Source::Mode:
        // Extended models ask the camera; the others have no such call here and take the list from
        // the profile under the property's own name.
        desc = extended ? TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapMode(n, l); }) : ProfileDesc(name);
        if (desc)
            NameFromTable(row->table, *desc);
        break;
    case Source::Aperture: {
        // The apertures depend on where the zoom stands, so its position is read first. If that
        // read fails there is no description, and the caller's retry rules apply.
        long zoomPos = 0;
        if (sdk->RVL_GetLensZoomPos(&zoomPos) != 0)
            break;
        desc = TwoCall([sdk, zoomPos](long* n, long* l) { return sdk->RVL_CapAperture(zoomPos, n, l); });
        if (desc)
            SetDescNamesAsHundredths(*desc);
        break;
    }
    case Source::CapRelease:
        // These values get no keys. IsShootCancelSupport searches the cached copy of this list for
        // mode 15.
        desc = IsReleaseExSupport() ? TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapReleaseEx(n, l); })
                                    : TwoCall([sdk](long* n, long* l) { return sdk->RVL_CapRelease(n, l); });
        break;
    case Source::LensZoomPos: {
        long count = 0;
        if (sdk->RVL_CapLensZoomPos(&count, nullptr, nullptr, nullptr) != 0 || count < 1)
            break;
        desc = ListDesc(count);
        // The three lists run in parallel, one entry per zoom position. m_vecValues stays filled
        // with zeros and tells no more than the count.
        desc->m_pLists3 = std::make_unique<DevicePropDescLists3>();
        desc->m_pLists3->list1.assign(static_cast<std::size_t>(count), 0);
        desc->m_pLists3->list2.assign(static_cast<std::size_t>(count), 0);
        desc->m_pLists3->list3.assign(static_cast<std::size_t>(count), 0);
        long capacity = count;
        if (sdk->RVL_CapLensZoomPos(&capacity, desc->m_pLists3->list1.data(), desc->m_pLists3->list2.data(),
                                    desc->m_pLists3->list3.data()) != 0)
            desc.reset();
        break;
    }
    case Source::FocusPos: {
        if (IsQM1())
            break;
        // The range is asked for with focus mode 1, so another mode is switched to 1 first. If the
        // mode cannot be read, nothing is switched and nothing is put back.
        long focusMode = -1;
        const bool readMode = sdk->RVL_GetProp(RSDK_API_FOCUS_MODE_GET, 1, PropArg(&focusMode)) == 0;
        if (readMode && focusMode != 1)
            sdk->RVL_SetProp(RSDK_API_FOCUS_MODE_SET, 1, 1L);
        auto range = std::make_unique<DevicePropDesc>();
        range->m_nForm = kPropDescFormRange;
        // These two entries are filled before the call, so the test for an empty answer starts
        // behind them: entries 2 to 6 all zero count as no range, even when the call succeeded.
        range->m_range[0] = 64;
        range->m_range[1] = 65536;
        long size = 64;
        if (sdk->RVL_CapProp(RSDK_API_FOCUS_POS_CAP, 2, PropArg(&size), PropArg(range->m_range)) == 0 &&
            std::any_of(range->m_range + 2, range->m_range + 7, [](std::int64_t v) { return v != 0; }))
            desc = std::move(range);
        // Runs whether or not the range was obtained, so a failed capability call does not leave
        // the camera in another focus mode.
        if (readMode && focusMode != 1)
            sdk->RVL_SetProp(RSDK_API_FOCUS_MODE_SET, 1, focusMode);
        break;
    }
    case Source::FocusMode:
        // Only extended models with this support are asked for their list. The others get every
        // row of table 3 or, without the support, of table 2.
        if (IsTempPCPriorityModeSupport()) {
            if (extended) {
                long count = 0;
                if (sdk->RVL_CapProp(RSDK_API_FOCUS_MODE_CAP, 2, PropArg(&count), 0L) != 0)
                    break;
                // A count of 0 gives an empty description here, unlike TwoCall, which returns
                // null. An empty list is thus a valid answer and does not start the retries.
                desc = std::make_unique<DevicePropDesc>();
                desc->m_nForm = kPropDescFormList;
                if (count > 0) {
                    desc->m_vecValues.assign(static_cast<std::size_t>(count), 0);
                    long capacity = count;
                    if (sdk->RVL_CapProp(RSDK_API_FOCUS_MODE_CAP, 2, PropArg(&capacity),
                                         PropArg(desc->m_vecValues.data())) != 0) {
                        desc.reset();
                        break;
                    }
                    if (capacity >= 0 && capacity < count)
                        desc->m_vecValues.resize(static_cast<std::size_t>(capacity));
                }
                NameFromTable(FocusModeKeyTable3, *desc);
            } else {
                desc = SortedDescOfTable<FocusMode3OrderLess>(FocusModeKeyTable3);
            }
        } else {
            desc = SortedDescOfTable<FocusMode2OrderLess>(FocusModeKeyTable2);
        }
        break;
    case Source::AFMode: {
        if (!extended)
            break;
        // The list depends on this index, which goes ahead of the count and the buffer and makes
        // the argument count 3.
        const long index = GetAFModeIndex();
        desc = TwoCall([sdk, index](long* n, long* l) {
            return sdk->RVL_CapProp(RSDK_API_AF_MODE_CAP, 3, index, PropArg(n), PropArg(l));
        });
        if (desc)
            NameFromTable(row->table, *desc);
        break;
    }
    case Source::WBTune: {
        if (!extended)
            break;
        std::uint8_t block[kCameraConditionBlockSize];
        CopyConditionBlock(block);
        // Copied bytewise into a struct of its own, because the block is a plain byte array
        // without the alignment a struct may need.
        _CAMERA_CONDITION condition;
        std::memcpy(&condition, block, sizeof condition);
        // The tuning range is asked for a white balance mode, so without a valid mode in the last
        // condition there is nothing to ask.
        if (condition.lWBModeResult != 0)
            break;
        auto range = std::make_unique<DevicePropDesc>();
        range->m_nForm = kPropDescFormRange;
        // The current mode goes in and four range values come out, hence 5 arguments.
        if (sdk->RVL_CapProp(RSDK_API_WB_TUNE_CAP, 5, static_cast<long>(condition.lWBMode), PropArg(&range->m_range[0]),
                             PropArg(&range->m_range[1]), PropArg(&range->m_range[2]),
                             PropArg(&range->m_range[3])) == 0)
            desc = std::move(range);
        break;
    }
    case Source::CapLensZoomOperation:
        if (extended) {
            desc = TwoCall([sdk](long* n, long* l) {
                // The call takes two pairs of count and list. The second pair is not wanted: its
                // count lands here and its list is passed as 0.
                long unused = 0;
                return sdk->RVL_CapProp(RSDK_API_LENS_ZOOM_OPERATION_CAP, 4, PropArg(n), PropArg(l), PropArg(&unused),
                                        0L);
            });
        }
        break;
    case Source::ColorMonochrome: {
        if (!extended)
            break;
        // Two independent lists, so their counts may differ. Both must have at least one value,
        // otherwise there is no description.
        long count1 = 0, count2 = 0;
        if (sdk->RVL_CapProp(RSDK_API_COLOR_MONOCHROME_CAP, 4, PropArg(&count1), 0L, PropArg(&count2), 0L) != 0 ||
            count1 < 1 || count2 < 1)
            break;
        desc = std::make_unique<DevicePropDesc>();
        desc->m_nForm = kPropDescFormList;
        desc->m_pLists2 = std::make_unique<DevicePropDescLists2>();
        desc->m_pLists2->list1.assign(static_cast<std::size_t>(count1), 0);
        desc->m_pLists2->list2.assign(static_cast<std::size_t>(count2), 0);
        if (sdk->RVL_CapProp(RSDK_API_COLOR_MONOCHROME_CAP, 4, PropArg(&count1), PropArg(desc->m_pLists2->list1.data()),
                             PropArg(&count2), PropArg(desc->m_pLists2->list2.data())) != 0)
            desc.reset();
        break;
    }
    case Source::CapPropOnly:
        // Models that are not extended get null here without any call to the camera.
        if (extended && (desc = capProp(row->code))) {
            if (row->keepOrder)
                NameFromTableKeepOrder(row->table, *desc);
            else
                NameFromTable(row->table, *desc);
        }
        break;
    case Source::CapPropOrProfile:
        if ((desc = extended ? capProp(row->code) : ProfileDesc(name)))
            NameFromTable(row->table, *desc);
        break;
    case Source::Performance:
        // The same values carry different keys depending on the performance settings type; type 2
        // has a table of its own.
        if ((desc = extended ? capProp(row->code) : ProfileDesc(name)))
            NameFromTable(GetPerformanceSettingsType() == 2 ? PerformanceKeyTable2 : PerformanceKeyTable, *desc);
        break;
    case Source::ImageSize:
        // On models that are not extended the sizes depend on the crop mode, so the crop state is
        // read first. Extended models skip that read.
        desc = extended ? capProp(row->code) : ProfileDesc(IsCropModeOn() ? "ImageSizeCropOn" : "ImageSize");
        if (desc)
            NameFromTable(row->table, *desc);
        break;
    case Source::ProfileOnly:
        if ((desc = ProfileDesc(name)))
            NameFromTable(row->table, *desc);
        break;
    case Source::ProfileHundredths:
        if ((desc = ProfileDesc(name)))
            SetDescNamesAsHundredths(*desc);
        break;
    case Source::Zoom:
        // As with the image sizes, the profile keeps one list for crop on and one for crop off.
        if ((desc = ProfileDesc(IsCropModeOn() ? "ZoomCropOn" : "Zoom")))
            SetDescNamesAsHundredths(*desc);
        break;
    }
    return desc;
}

// The caller owns the returned description. *error is written only after a failed build whose
// error number could be read, so callers set it to 0 beforehand. A null result with an error of 0
// is possible, for instance for a name that is not monitored.
DevicePropDesc* CKVCamera::GetDevicePropDesc(const char* name, long* error, long timeoutMs, bool noRetry)
{
    if (!name)
        return nullptr;
    const std::uint64_t hash = HashPropName(name);
    {
        // Only the membership test runs under the list lock: the builds call the bridge, which no leaf lock
        // is held across.
        SectionGuard lock(m_csMonitorProps);
        // A name outside the monitored properties ends here, before any call to the camera.
        if (std::none_of(m_monitorProps.begin(), m_monitorProps.end(),
                         [hash](const PropKeyRecord& r) { return r.nameHash == hash; }))
            return nullptr;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool extended = IsExtendedPropertyModel();
    bool retried = false;
    bool extendedRetryDone = false;
    for (;;) {
        if (std::unique_ptr<DevicePropDesc> desc = BuildPropDesc(name, hash))
            return desc.release();
        long apiCode = 0, errorNumber = 0;
        if (!m_pRavelRSDKAPI || m_pRavelRSDKAPI->RVL_GetErrorNumber(&apiCode, &errorNumber) != 0)
            return nullptr;
        if (error)
            *error = errorNumber;
        // The bridge decides from the error number, and from whether a retry was made already, if
        // the failure can pass. Other failures return at once.
        if (!m_pRavel || !m_pRavel->IsRetryWithErrorCode(errorNumber, retried))
            return nullptr;
        // On models with this error analysis, a refusal is final for callers that asked for no
        // retry; without noRetry it follows the rules below.
        if (IsErrorAnalyseAddictionSupport() && errorNumber == kErrorRefused && noRetry)
            return nullptr;
        if (m_pRavel->IsRetryBySetForceModeShoot(errorNumber)) {
            // This path skips the limits below. From the second round on the bridge's question
            // above sees retried set, and its answer decides when this path ends.
            retried = true;
            Sleep(kDescRetryPauseMs);
            continue;
        }
        // Extended models get one further try and ignore timeoutMs. The others try until the time
        // is up: 0 means a single build, while 25 with failures that return at once means builds
        // at about 0, 10, 20 and 30 ms.
        if (extended) {
            if (extendedRetryDone)
                return nullptr;
            extendedRetryDone = true;
        } else if (ElapsedMs(start) >= timeoutMs) {
            return nullptr;
        }
        Sleep(kDescRetryPauseMs);
    }
}

void CKVCamera::GetDevicePropDescToMap(const char* name, DevicePropDescMap& descs, long* error, long timeoutMs,
                                       bool noRetry)
{
    // Fetched before the entry is touched. A failed fetch still replaces the old description, so
    // the map then holds null rather than outdated values.
    DevicePropDesc* desc = GetDevicePropDesc(name, error, timeoutMs, noRetry);
    DevicePropDesc*& entry = descs[name];
    delete entry;
    entry = desc;
}

// Built before the cache lock is taken: the connection handler takes that lock on the bridge's thread, which
// holds the bridge's own locks while it raises the event.
void CKVCamera::UpdateExposureBiasDesc()
{
    long error = 0;
    // Held by a unique_ptr until the entry takes it over under the lock. A failed fetch leaves a
    // null entry in the cache, which the cache readers treat as absent.
    std::unique_ptr<DevicePropDesc> desc(GetDevicePropDesc("ExposureBias", &error, 0, true));
    SectionGuard lock(m_csDescCache);
    DevicePropDesc*& entry = m_descCache["ExposureBias"];
    delete entry;
    entry = desc.release();
}

// One description with live view stopped and the through-image zoom at 1 on models whose live view cannot
// stay on while the camera answers, both put back afterwards. No session lock is held here: every step calls
// the bridge.
long CKVCamera::GetDevicePropDescWithLiveViewStop(const char* name, DevicePropDescMap& descs)
{
    const bool seamless = IsLiveviewSeamlessSupport();
    const bool running = m_pRavel && m_pRavel->IsAppStartLiveView();
    if (running && !seamless)
        StopLiveView(kLiveViewStopBudgetMs, 0);
    const long zoom = static_cast<long>(m_throughImageZoom);
    // True only if the zoom was really set to 1, so a failed change is not followed by a restore.
    const bool zoomChanged = zoom != 1 && !seamless && SetThroughImageZoom(1, kLiveViewStopBudgetMs, 0, false) == 0;
    long error = 0;
    GetDevicePropDescToMap(name, descs, &error, 0, false);
    // Put back in reverse order: the zoom while live view is still stopped, then live view. If the
    // start fails, a stop follows so that no half-started live view is left.
    if (zoomChanged)
        SetThroughImageZoom(zoom, kLiveViewStopBudgetMs, 0, false);
    if (running && !seamless && StartLiveView(kLiveViewStopBudgetMs, false, 0) != 0)
        StopLiveView(0, 0);
    return error;
}

// The camera fills two groups of four values of the record's range block.
bool CKVCamera::GetFocusSizeCapability(DevicePropDesc* record)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    // The record belongs to the caller and is filled in place; only entries 0 to 7 of its range
    // are handed to the call.
    if (!record || !sdk)
        return false;
    return sdk->RVL_CapProp(RSDK_API_FOCUS_SIZE_CAP, 3, 0L, PropArg(&record->m_range[0]),
                            PropArg(&record->m_range[4])) == 0;
}

void CKVCamera::GetDevicePropDescsFromCache(DevicePropDescMap& descs)
{
    SectionGuard lock(m_csDescCache);
    for (auto& [name, entry] : descs) {
        const auto cached = m_descCache.find(name);
        // A name the cache does not hold keeps whatever description the caller's map had.
        if (cached == m_descCache.end() || !cached->second)
            continue;
        // The caller's map gets its own copy, because a cache entry can be deleted and replaced at
        // any time once the lock is free.
        auto copy = std::make_unique<DevicePropDesc>();
        copy->CopyFrom(cached->second);
        delete entry;
        entry = copy.release();
    }
}

// Not the table that BuildPropDesc takes its keys from for this property.
const PropValueKey* CKVCamera::GetFaceEyeDetectionKeyTable() { return FaceEyeDetectionComboKeyTable; }
const PropValueKey* CKVCamera::GetFaceDetectionKeyTable() { return FaceDetectionKeyTable; }

void CKVCamera::GetFixedAEModeList(std::vector<long>& codes, std::vector<std::string>& keys)
{
    // A fixed order, not sorted and not asked of the camera. Both lists are replaced, and the key
    // at an index belongs to the code at the same index.
    codes = {6, 4, 3, 1};
    keys.clear();
    for (long code : codes)
        keys.emplace_back(FindKeyByCode(AEModeKeyTable, code));
}

bool CKVCamera::IsCropModeOn()
{
    if (!IsCropModeSupport())
        return false;
    DevicePropValueMap props;
    // The entry has to exist before the call, as the map names the properties to be read.
    props["CropMode"].SetEmptyAlloc();
    GetDeviceProps(props, true);
    const DevicePropValue& crop = props["CropMode"];
    // Only the lowest bit tells whether cropping is on: 1 and 3 mean on, 0 and 2 off. A failed or
    // empty read counts as off.
    return crop.m_lResult == 0 && !crop.m_vecParams.empty() && (crop.m_vecParams.front() & 1) != 0;
}

namespace {

// Used when a caller passes an empty map. A map that already has names is served for those names
// alone.
const char* const kGeneralDescNames[] = {
    "AEMode",
    "Aperture",
    "ShutterSpeed",
    "Sensitivity",
    "WBMode",
    "WBColorTemp",
    "ExposureBias",
    "MeteringMode",
    "DynamicRange",
    "LensZoomPos",
    "CapRelease",
    "FocusMode",
    "LensZoomSpeed",
    "CapLensZoomOperation",
    "ImageFormat",
    "DigitalTeleconverter",
    "ImageSize",
    "ImageQuality",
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
    "FocusLimiterMode",
    "SportsFinderMode",
    "ISMode",
    "CropMode",
    "ColorMonochrome",
    "WBTune",
};
// Stops the build when the list grows or shrinks unnoticed; adjust the number together with the
// list.
static_assert(std::size(kGeneralDescNames) == 37);

}  // namespace

// Fresh descriptions for every entry, with live view paused and the zoom at 1 where the model needs it.
void CKVCamera::FetchDevicePropDescs(DevicePropDescMap& descs, bool force, bool noRetry)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    const bool seamless = IsLiveviewSeamlessSupport();
    const bool running = m_pRavel && m_pRavel->IsAppStartLiveView();
    // With force, live view is paused on seamless models too. The start at the end repeats this
    // condition, and the two must stay alike or live view would stay off.
    if (running && (!seamless || force) && sdk)
        sdk->RVL_SetProp(RSDK_API_LIVEVIEW_STOP, 0);
    long zoom = 1;
    // The Q-M1 is left out of the zoom steps even when force is set.
    const bool zoomNeeded = !IsQM1() && (!seamless || force);
    if (zoomNeeded && sdk) {
        long read = 1;
        if (sdk->RVL_GetProp(RSDK_API_THROUGH_IMAGE_ZOOM_GET, 1, PropArg(&read)) == 0 && read != 1) {
            // Stays at 1 when the zoom could not be read or was 1 already, and the restore below
            // is then skipped.
            zoom = read;
            SetThroughImageZoom(1, kRefreshZoomBudgetMs, 0, noRetry);
        }
    }
    // The entries are independent: one that fails becomes null, its error number is dropped and
    // the loop goes on.
    for (auto& [name, entry] : descs) {
        long result = 0;
        DevicePropDesc* desc = GetDevicePropDesc(name.c_str(), &result, 0, noRetry);
        delete entry;
        entry = desc;
    }
    // The zoom is put back before live view starts again, the reverse of the order at the top.
    if (zoom != 1)
        SetThroughImageZoom(zoom, kRefreshZoomBudgetMs, 0, noRetry);
    if (running && sdk && (!seamless || force))
        sdk->RVL_SetProp(RSDK_API_LIVEVIEW_START, 0);
}

void CKVCamera::GetDevicePropDescs(DevicePropDescMap& descs, bool fromCache, bool force, bool noRetry)
{
    if (descs.empty()) {
        for (const char* name : kGeneralDescNames)
            descs.emplace(name, nullptr);
    }
    // From the cache no camera is called, so force and noRetry have no effect on that path.
    if (fromCache)
        GetDevicePropDescsFromCache(descs);
    else
        FetchDevicePropDescs(descs, force, noRetry);
}

namespace {

void EnterNullEntries(DevicePropDescMap& descs, std::initializer_list<const char*> names)
{
    // A map that already has entries is left as it is, so a caller can ask for a selection of its
    // own.
    if (!descs.empty())
        return;
    for (const char* name : names)
        descs.emplace(name, nullptr);
}

void Store(DevicePropDescMap& descs, const char* name, std::unique_ptr<DevicePropDesc> desc)
{
    DevicePropDesc*& entry = descs[name];
    // Takes over the new description, which may be null, and frees the old one.
    delete entry;
    entry = desc.release();
}

}  // namespace

// Extended models describe the property when it is fetched; the others build it now from the profile.
long CKVCamera::AddPropDescToMap(DevicePropDescMap& descs, const char* name)
{
    if (IsExtendedPropertyModel()) {
        // emplace leaves an existing entry alone, description included. The 0 returned means
        // entered, not described.
        descs.emplace(name, nullptr);
        return 0;
    }
    long error = 0;
    GetDevicePropDescToMap(name, descs, &error, 0, true);
    // A description counts as success even if an earlier try failed. Without one, the last error
    // number is returned, which may be 0 if none could be read.
    return descs[name] ? 0 : error;
}

void CKVCamera::GetImageQualityPropDescs(DevicePropDescMap& descs)
{
    EnterNullEntries(descs, {"ImageSize",      "ImageQuality",     "ImageFormat", "ClarityMode",  "LookMode",
                             "BlackImageTone", "WideDynamicRange", "GrainEffect", "Shadowing",    "SmoothSkinEffect",
                             "HighLightTone",  "ShadowTone",       "Color",       "Sharpness",    "NoiseReducation",
                             "LongExposureNR", "ColorSpace",       "BlueEffect",  "DynamicRange", "RAWCompression",
                             "ColorMonochrome"});
    // Asked once, ahead of the loop. Without the support "ImageFormat" is passed over, and the
    // null entry made for an empty map remains.
    const bool imageFormat = IsImageFormatSupport();
    for (const char* name : {"ImageSize",      "ImageQuality",     "ImageFormat", "ClarityMode",  "LookMode",
                             "BlackImageTone", "WideDynamicRange", "GrainEffect", "Shadowing",    "SmoothSkinEffect",
                             "HighLightTone",  "ShadowTone",       "Color",       "Sharpness",    "NoiseReducation",
                             "LongExposureNR", "ColorSpace",       "BlueEffect",  "DynamicRange", "RAWCompression",
                             "ColorMonochrome"}) {
        if (std::strcmp(name, "ImageFormat") == 0 && !imageFormat)
            continue;
        AddPropDescToMap(descs, name);
    }
}

void CKVCamera::GetShootingPropDescs(DevicePropDescMap& descs)
{
    EnterNullEntries(descs,
                     {"DriveMode", "SportsFinderMode", "MeteringMode", "ISMode", "CropMode", "DigitalTeleconverter"});
    // Without the support the drive mode is not described here; an empty map still has its null
    // entry.
    if (IsSetDriveModeSupport())
        AddPropDescToMap(descs, "DriveMode");
    AddPropDescToMap(descs, "SportsFinderMode");
    // Models that are not extended get all rows of the metering table without a camera call, with
    // the same choice between table 3 and table 4 as in BuildPropDesc.
    if (IsExtendedPropertyModel())
        AddPropDescToMap(descs, "MeteringMode");
    else if (IsQM1())
        Store(descs, "MeteringMode", SortedDescOfTable<MeteringMode3OrderLess>(MeteringModeKeyTable3));
    else
        Store(descs, "MeteringMode", SortedDescOfTable<MeteringMode4OrderLess>(MeteringModeKeyTable4));
    AddPropDescToMap(descs, "ISMode");
    AddPropDescToMap(descs, "CropMode");
    if (IsDigitalTeleconverterSupport())
        AddPropDescToMap(descs, "DigitalTeleconverter");
}

namespace {

std::unique_ptr<DevicePropDesc> EveryRowOf(PropValueKey* table)
{
    // Keeps the order of the table, unlike SortedDescOfTable. The lock is needed since the tables
    // are shared with naming on other threads.
    auto desc = std::make_unique<DevicePropDesc>();
    desc->m_nForm = kPropDescFormList;
    std::lock_guard<std::mutex> lock(g_keyTableLock);
    AppendKeyTableToDesc(table, *desc);
    return desc;
}

}  // namespace

void CKVCamera::GetSetUpPropDescs(DevicePropDescMap& descs)
{
    EnterNullEntries(descs,
                     {"DispMMode", "DateTimeDispFormat", "FrameGuideMode", "PerformanceSettings", "LensZoomSpeed"});
    const bool extended = IsExtendedPropertyModel();
    if (extended)
        AddPropDescToMap(descs, "DispMMode");
    else
        Store(descs, "DispMMode", EveryRowOf(DispMModeKeyTable));
    // Neither this property nor the frame guide mode has a row in kDescRows, so fetching them
    // would give null; they are built from their tables on every model.
    Store(descs, "DateTimeDispFormat", EveryRowOf(DateTimeDispFormatKeyTable));
    Store(descs, "FrameGuideMode", EveryRowOf(FrameGuideModeKeyTable));
    AddPropDescToMap(descs, "PerformanceSettings");
    // Comes out as null on models that are not extended, as its row asks extended models only.
    AddPropDescToMap(descs, "LensZoomSpeed");
}

void CKVCamera::GetFocusPropDescs(DevicePropDescMap& descs)
{
    EnterNullEntries(descs,
                     {"FocusMode", "AFMode", "NumberFocusPoint", "FaceEyeDetectionSetting", "FaceDetectionSetting",
                      "SubjectDetectionSetting", "FocusSizeSingle", "FocusSizeZone", "FocusLimiterMode"});
    const bool extended = IsExtendedPropertyModel();
    // A firmware number of 0, which is also the answer to a failed query, falls on the early side
    // of the comparison below.
    const bool qm1 = IsQM1();
    // Extended models with temporary computer priority list their focus modes when the entry is fetched.
    if (!IsTempPCPriorityModeSupport())
        Store(descs, "FocusMode", SortedDescOfTable<FocusMode2OrderLess>(FocusModeKeyTable2));
    else if (!extended)
        Store(descs, "FocusMode", SortedDescOfTable<FocusMode3OrderLess>(FocusModeKeyTable3));
    // The first model's early firmware knows only single-point and multi AF.
    if (qm1 && GetFirmwareVersionNumber() <= 3.11)
        Store(descs, "AFMode", SortedDescOfTable<AFMode2OrderLess>(AFModeKeyTable2));
    else if (!extended)
        Store(descs, "AFMode", SortedDescOfTable<AFMode3OrderLess>(AFModeKeyTable3));
    if (qm1) {
        // The Q-M1 gets face detection alone; its entries for focus point number and eye detection
        // are not filled here.
        Store(descs, "FaceDetectionSetting", EveryRowOf(FaceDetectionKeyTable));
    } else if (extended) {
        AddPropDescToMap(descs, "NumberFocusPoint");
        // Storing null drops an older description, so the entry is sure to be empty until it is
        // fetched. An emplace would have kept the old one.
        Store(descs, "FaceEyeDetectionSetting", nullptr);
        Store(descs, "FaceDetectionSetting", nullptr);
    } else {
        // The table is made for this call and freed at the end of the branch, after the
        // description has been built from it.
        const std::unique_ptr<PropValueKey[]> points(BuildNumberFocusPointKeyTable());
        Store(descs, "NumberFocusPoint", EveryRowOf(points.get()));
        Store(descs, "FaceEyeDetectionSetting", EveryRowOf(FaceEyeDetectionKeyTable));
        Store(descs, "FaceDetectionSetting", EveryRowOf(FaceDetectionKeyTable));
    }
    AddPropDescToMap(descs, "SubjectDetectionSetting");
    long error = 0;
    // The two sizes come from the model profile on extended models too, so they are built at once
    // instead of being left for a later fetch. Their error number is not passed on.
    GetDevicePropDescToMap("FocusSizeSingle", descs, &error, 0, true);
    GetDevicePropDescToMap("FocusSizeZone", descs, &error, 0, true);
    AddPropDescToMap(descs, "FocusLimiterMode");
}

void CKVCamera::GetBatteryPropDescs(DevicePropDescMap& descs)
{
    // The list comes from the profile. A failure shows as a null entry only, since the error
    // number is dropped.
    long error = 0;
    GetDevicePropDescToMap("BatteryDisplayType", descs, &error, 0, true);
}
