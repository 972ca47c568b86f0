#pragma once
// Groups of the camera's properties beside the main table: each its descriptions and its indexed properties.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ptp/Datasets.h"

namespace camsim {

// Whether a value the host writes is one the camera takes, for a property whose description's form cannot say it.
using ValueCheck = std::function<bool(const ptp::PropValue&)>;

struct PropertyGroup {
    std::vector<ptp::DevicePropDesc> properties;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> indexed;  // code and highest index
    std::vector<std::pair<std::uint16_t, ValueCheck>> checks;       // decide instead of the form
};

PropertyGroup copyrightProperties();  // the copyright texts
PropertyGroup statusProperties();  // battery and media cards
PropertyGroup focusSlotProperties();  // AF mode and focus area per AF-setting slot
PropertyGroup valuePairProperties();  // settings read and written as several values
PropertyGroup recordProperties();  // settings carried as records and texts
PropertyGroup capabilityProperties();  // capability calls
PropertyGroup clockProperties();  // the camera clock and the lens zoom operation

// Every group, in the order above.
std::vector<PropertyGroup> propertyGroups();

} // namespace camsim
