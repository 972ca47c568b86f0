#include "models/CKVCameraDependent.h"

#include <algorithm>

#include "ProfileStep.h"

namespace {

// The API codes a camera may list and the capability bit each stands for.
struct APICodeBit {
    long apiCode;
    int bit;
};

constexpr APICodeBit kAPICodeBits[] = {
    {0x1375, 1},  {0x4074, 3},  {0x2156, 4},  {0x2154, 5},  {0x2158, 6},  {0x2162, 13}, {0x2353, 14}, {0x226A, 15},
    {0x2168, 16}, {0x216A, 17}, {0x216C, 19}, {0x2150, 22}, {0x4262, 23}, {0x137A, 29}, {0x1377, 30}, {0x1116, 31},
    {0x332D, 64}, {0x2246, 65}, {0x227A, 67}, {0x219E, 69}, {0x2270, 70}, {0x3334, 71}, {0x3335, 73}, {0x2289, 74},
};

}  // namespace

CKVCameraDependent::CKVCameraDependent() { InitializeCriticalSection(&m_csTable); }

CKVCameraDependent::~CKVCameraDependent() { DeleteCriticalSection(&m_csTable); }

long CKVCameraDependent::GetDefaultAFModeIndex() const { return 1; }

bool CKVCameraDependent::HasCapability(int bit) const
{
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
    for (const APICodeBit& entry : kAPICodeBits) {
        if (std::find(apiCodes.begin(), apiCodes.end(), entry.apiCode) != apiCodes.end())
            m_capabilityMask[entry.bit / 64] |= std::uint64_t{1} << (entry.bit % 64);
    }
}

void CKVCameraDependent::ApplyProfileStep(const ProfileStep& step)
{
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
        for (std::size_t at = 0; width && at + width <= write.cells.size(); at += width) {
            CapabilityRow row;
            for (std::size_t column = 0; column < width; ++column)
                row.emplace(write.columns[column], write.cells[at + column]);
            rows.push_back(std::move(row));
        }
        m_capabilityTable[write.property] = std::move(rows);
    }
}
