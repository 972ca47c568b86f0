// The camera's properties for AF mode and focus area per AF-setting slot. Index 0, the property's own value, is
// the setting in use; indexes 1 to 4 are the slots a body that keeps AF settings per focus mode holds.
// - 0x501C AF mode: a UINT16 per index: 2 multi, 0x8001 single point, 0x8002 zone, 0x8003 wide/tracking.
// - 0xD347 focus area: an AINT32 of three per index: x and y from the picture centre in focus-area units, and the
//   focus-size code. Its range, which the focus-size capability reads, runs from the smallest to the largest
//   area (x and y counted in focus points from the centre of a 25 x 17 grid, the focus size from 1 to 6); a host's
//   write is held to three values only, as which focus sizes are valid depends on the AF mode.
#include "PropertyGroups.h"

#include "PropertyDescriptions.h"
#include "PropertyTable.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {

namespace {

constexpr std::uint32_t kHighestSlot = 4;

ptp::DevicePropDesc afMode() { return list(prop::AFMode, ptp::dt::UInt16, 0x8001, {2, 0x8001, 0x8002, 0x8003}); }

ptp::DevicePropDesc focusArea()
{
    ptp::DevicePropDesc d = array(prop::FocusArea, ptp::dt::Int32, true, {0, 0, 3});
    d.form = ptp::DevicePropDesc::Range;
    d.minimum = std::vector<std::int64_t>{-12, -8, 1};
    d.maximum = std::vector<std::int64_t>{12, 8, 6};
    d.step = std::vector<std::int64_t>{1, 1, 1};
    return d;
}

bool isFocusArea(const ptp::PropValue& value)
{
    const auto* area = std::get_if<std::vector<std::int64_t>>(&value);
    return area && area->size() == 3;
}

}  // namespace

PropertyGroup focusSlotProperties()
{
    return {{afMode(), focusArea()},
            {{prop::AFMode, kHighestSlot}, {prop::FocusArea, kHighestSlot}},
            {{prop::FocusArea, isFocusArea}}};
}

}  // namespace camsim
