// The camera's properties for capability calls.
//
// The lens zoom operations (0xD1B8) are a read-only UINT16 array holding two lists, each as its count followed
// by its values: the operations the lens takes (1 drive, 2 stop) and the directions a drive takes (0 to the wide
// end, 1 to the tele end).
//
// The AF mode (0x501C) and the focus area (0xD347, an integer array {x, y, focus-size code}) are the AF-setting
// slots' properties; the capability calls read their descriptions: the AF modes the enumeration offers, and the
// focus area's range, whose minimum and maximum are the smallest and the largest area (x and y counted in focus
// points from the centre of a 25 x 17 grid, the focus size from 1 to 6). This group gives the focus area as the
// slots' group describes it, with that range; where the slots' group describes neither, both are given here as
// that group would. A host's write of a focus area is held to three values: which focus-size codes are valid
// depends on the AF mode, which the range cannot say.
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
constexpr std::uint32_t kHighestSlot = 4;

DevicePropDesc lensZoomOperations() {
    DevicePropDesc d;
    d.propertyCode = prop::LensZoomOperations;
    d.dataType = dt::Array | dt::UInt16;
    d.factoryDefault = d.current = std::vector<std::int64_t>{2, 1, 2, 2, 0, 1};
    return d;
}

DevicePropDesc afModes() {
    DevicePropDesc d;
    d.propertyCode = kAfMode;
    d.dataType = dt::UInt16;
    d.getSet = 1;
    d.factoryDefault = d.current = std::uint64_t{0x8001};
    d.minimum = d.maximum = d.step = std::uint64_t{0};
    d.form = DevicePropDesc::Enumeration;
    // Multi-point, single point, zone, wide/tracking.
    for (std::uint64_t mode : {2, 0x8001, 0x8002, 0x8003}) d.enumeration.emplace_back(mode);
    return d;
}

DevicePropDesc focusAreas() {
    DevicePropDesc d;
    d.propertyCode = kFocusArea;
    d.dataType = dt::Array | dt::Int32;
    d.getSet = 1;
    d.factoryDefault = d.current = std::vector<std::int64_t>{0, 0, 3};
    return d;
}

DevicePropDesc withRange(DevicePropDesc area) {
    area.form = DevicePropDesc::Range;
    area.minimum = std::vector<std::int64_t>{-12, -8, 1};
    area.maximum = std::vector<std::int64_t>{12, 8, 6};
    area.step = std::vector<std::int64_t>{1, 1, 1};
    return area;
}

bool isFocusArea(const ptp::PropValue& value) {
    const auto* area = std::get_if<std::vector<std::int64_t>>(&value);
    return area && area->size() == 3;
}

} // namespace

PropertyGroup capabilityProperties() {
    PropertyGroup group;
    group.properties.push_back(lensZoomOperations());

    const PropertyGroup slots = focusSlotProperties();
    auto fromSlots = [&](std::uint16_t code) {
        return std::find_if(slots.properties.begin(), slots.properties.end(),
                            [code](const DevicePropDesc& d) { return d.propertyCode == code; });
    };
    const auto area = fromSlots(kFocusArea);
    if (area != slots.properties.end()) {
        group.properties.push_back(withRange(*area));
    } else {
        group.properties.push_back(withRange(focusAreas()));
        group.indexed.emplace_back(kFocusArea, kHighestSlot);
    }
    if (fromSlots(kAfMode) == slots.properties.end()) {
        group.properties.push_back(afModes());
        group.indexed.emplace_back(kAfMode, kHighestSlot);
    }
    group.accepts.emplace_back(kFocusArea, isFocusArea);
    return group;
}

} // namespace camsim
