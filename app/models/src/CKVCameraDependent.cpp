/*
 * Holds the state of a camera model profile and the ways it changes: two capability words, a few
 * numeric fields and the capability table. Constructors of derived profiles hand their ProfileStep
 * to ApplyProfileStep, base class first, so a later step works on what the earlier ones left.
 * SetCapabilityFromAPICodes can add bits afterwards, and HasCapability and GetCapabilityWord read
 * the result.
 */
#include "models/CKVCameraDependent.h"

#include <algorithm>

#include "ProfileStep.h"
#include "sdk/RSDKApiCodes.h"

namespace {

// The API codes a camera may list and the capability bit each stands for.
struct APICodeBit {
    long apiCode;
    int bit;
};

// Bits without an entry, such as 0 and 27, cannot come from a camera's list; a profile step has to
// set them.
constexpr APICodeBit kAPICodeBits[] = {
    {RSDK_API_BACKUP_SETTINGS_SET, 1},
    {RSDK_API_FOLDERNAME_SUFFIX_SET, 3},
    {RSDK_API_WIDE_DYNAMIC_RANGE_SET, 4},
    {RSDK_API_SHADOWING_SET, 5},
    {RSDK_API_BLACK_IMAGE_TONE_SET, 6},
    {RSDK_API_SMOOTH_SKIN_EFFECT_SET, 13},
    {RSDK_API_CUSTOM_WB_MODE_SET, 14},
    {RSDK_API_FOCUS_LIMITER_POS_SET, 15},
    {RSDK_API_BLUE_EFFECT_SET, 16},
    {RSDK_API_COLOR_MONOCHROME_SET, 17},
    {RSDK_API_CLARITY_MODE_SET, 19},
    {RSDK_API_RAW_COMPRESSION_SET, 22},
    {RSDK_API_PERFORMANCE_SETTINGS_SET, 23},
    {RSDK_API_MODE_CAP, 29},
    {RSDK_API_DRIVE_MODE_SET, 30},
    {RSDK_API_RELEASE_EX, 31},
    {RSDK_API_LIVEVIEW_SEAMLESS, 64},
    {RSDK_API_SUBJECT_DETECTION_SETTING_SET, 65},
    {RSDK_API_LENS_ZOOM_SPEED_SET, 67},
    {RSDK_API_IMAGE_FORMAT_SET, 69},
    {RSDK_API_DIGITAL_TELECONVERTER_SET, 70},
    {RSDK_API_LIVEVIEW_START_LOCAL, 71},
    {RSDK_API_LIVEVIEW_FRAME_GET, 73},
    {RSDK_API_FOCUS_AREA_CUSTOM_GET, 74},
};

}  // namespace

CKVCameraDependent::CKVCameraDependent() { InitializeCriticalSection(&m_csTable); }

// The lookups enter this section, so none may still be running when the profile is deleted.
CKVCameraDependent::~CKVCameraDependent() { DeleteCriticalSection(&m_csTable); }

long CKVCameraDependent::GetDefaultAFModeIndex() const { return 1; }

bool CKVCameraDependent::HasCapability(int bit) const
{
    // Checked before the arithmetic, because bit -1 would give a negative shift and bit 128 would
    // index a third word. Bit 70 reads word 1 shifted right by 6.
    if (bit < 0 || bit >= 128)
        return false;
    return (m_capabilityMask[bit / 64] >> (bit % 64)) & 1;
}

std::uint64_t CKVCameraDependent::GetCapabilityWord(int index) const
{
    return index == 0 || index == 1 ? m_capabilityMask[index] : 0;
}

void CKVCameraDependent::SetCapabilityFromAPICodes(std::vector<long> apiCodes)
{
    // Walks the table, not the camera's list, so repeated codes and codes without an entry have no
    // effect.
    for (const APICodeBit& entry : kAPICodeBits) {
        // The one must be 64 bits wide: for bit 31 a plain int would sign-extend into bits 32-63
        // of the word.
        if (std::find(apiCodes.begin(), apiCodes.end(), entry.apiCode) != apiCodes.end())
            m_capabilityMask[entry.bit / 64] |= std::uint64_t{1} << (entry.bit % 64);
    }
}

void CKVCameraDependent::ApplyProfileStep(const ProfileStep& step)
{
    // A bit that keep clears and set names ends up set. For example 0xA with keep ~0x8 and set
    // 0x10 gives 0x12.
    for (int word = 0; word < 2; ++word)
        m_capabilityMask[word] = (m_capabilityMask[word] & step.keep[word]) | step.set[word];

    for (const ProfileFieldValue& field : step.fields) {
        switch (field.field) {
        case ProfileField::kAutoWBType: m_autoWBType = field.value; break;
        case ProfileField::kAspectParam: m_aspectParam = field.value; break;
        case ProfileField::kPerformanceSettingsType: m_performanceSettingsType = field.value; break;
        case ProfileField::kBatteryReportType: m_batteryReportType = field.value; break;
        case ProfileField::kCommonModel: m_bCommonModel = static_cast<std::uint8_t>(field.value); break;
        case ProfileField::kMonochromeToneExclusive:
            m_bMonochromeToneExclusive = static_cast<std::uint8_t>(field.value);
            break;
        }
    }

    for (const TableWrite& write : step.writes) {
        if (write.kind == TableWrite::kErase) {
            m_capabilityTable.erase(write.property);
            continue;
        }
        const std::size_t width = write.columns.size();
        std::vector<CapabilityRow> rows;
        rows.reserve(width ? write.cells.size() / width : 0);
        // The width test stops a list without columns from looping forever; it is stored with no
        // rows. Cells that do not fill a whole row are dropped: 7 cells under 3 columns give 2
        // rows.
        for (std::size_t at = 0; width && at + width <= write.cells.size(); at += width) {
            CapabilityRow row;
            for (std::size_t column = 0; column < width; ++column)
                row.emplace(write.columns[column], write.cells[at + column]);
            rows.push_back(std::move(row));
        }
        m_capabilityTable[write.property] = std::move(rows);
    }
}
