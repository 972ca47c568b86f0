// The camera's properties for capability calls.
//
// The lens zoom operations (0xD1B8) are a read-only UINT16 array holding two lists, each as its count followed
// by its values: the operations the lens takes (1 drive, 2 stop) and the directions a drive takes (0 to the wide
// end, 1 to the tele end).
//
// The AF mode (0x501C, a UINT16 per AF-setting slot) and the focus area (0xD347, an INT16 array {x, y, size} per
// slot, x and y counted in focus points from the centre of a 25 x 17 grid) belong to the AF-setting slots. The
// capabilities read their descriptions: the AF modes offered, and the focus area's range, whose minimum and
// maximum give the smallest and the largest focus size. Where the slots' group does not describe them, they are
// described here.
#include <algorithm>

#include "PropertyGroups.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {

namespace {

namespace dt = ptp::dt;
using ptp::DevicePropDesc;

constexpr std::uint16_t kAfMode = 0x501C;
constexpr std::uint16_t kFocusArea = 0xD347;
constexpr std::uint32_t kAfSettingSlots = 4;

DevicePropDesc afModes() {
    DevicePropDesc d;
    d.propertyCode = kAfMode;
    d.dataType = dt::UInt16;
    d.getSet = 1;
    d.factoryDefault = d.current = std::uint64_t{0x8001};  // single point
    d.form = DevicePropDesc::Enumeration;
    for (std::uint64_t mode : {0x8001, 0x8002, 0x8003}) d.enumeration.emplace_back(mode);  // single, zone, tracking
    return d;
}

const std::vector<std::int64_t> kFocusAreaLeast = {-12, -8, 1}, kFocusAreaMost = {12, 8, 6};

DevicePropDesc focusAreas() {
    DevicePropDesc d;
    d.propertyCode = kFocusArea;
    d.dataType = dt::Array | dt::Int16;
    d.getSet = 1;
    d.factoryDefault = d.current = std::vector<std::int64_t>{0, 0, 3};
    d.form = DevicePropDesc::Range;
    d.minimum = kFocusAreaLeast;
    d.maximum = kFocusAreaMost;
    d.step = std::vector<std::int64_t>{1, 1, 1};
    return d;
}

// A focus area within the range, element by element (a range of arrays is not compared as a whole).
bool isFocusArea(const ptp::PropValue& value) {
    const auto* area = std::get_if<std::vector<std::int64_t>>(&value);
    if (!area || area->size() != kFocusAreaLeast.size()) return false;
    for (std::size_t i = 0; i < area->size(); ++i)
        if ((*area)[i] < kFocusAreaLeast[i] || (*area)[i] > kFocusAreaMost[i]) return false;
    return true;
}

} // namespace

PropertyGroup capabilityProperties() {
    PropertyGroup group;
    DevicePropDesc operations;
    operations.propertyCode = prop::LensZoomOperations;
    operations.dataType = dt::Array | dt::UInt16;
    operations.factoryDefault = operations.current = std::vector<std::int64_t>{2, 1, 2, 2, 0, 1};
    group.properties.push_back(std::move(operations));

    const PropertyGroup slots = focusSlotProperties();
    auto described = [&](std::uint16_t code) {
        return std::any_of(slots.properties.begin(), slots.properties.end(),
                           [code](const DevicePropDesc& d) { return d.propertyCode == code; });
    };
    if (!described(kAfMode)) {
        group.properties.push_back(afModes());
        group.indexed.emplace_back(kAfMode, kAfSettingSlots);
    }
    if (!described(kFocusArea)) {
        group.properties.push_back(focusAreas());
        group.indexed.emplace_back(kFocusArea, kAfSettingSlots);
        group.checks.emplace_back(kFocusArea, isFocusArea);
    }
    return group;
}

} // namespace camsim
