#pragma once
// Groups of the camera's properties beside the main table: each its descriptions and its indexed properties.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ptp/Datasets.h"

namespace camsim {

struct PropertyGroup {
    std::vector<ptp::DevicePropDesc> properties;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> indexed;  // code and highest index
    // The values a host may write where a description's form cannot say which (a record's length, a text's
    // characters): each in place of the form's check for its property, at every index.
    std::vector<std::pair<std::uint16_t, std::function<bool(const ptp::PropValue&)>>> accepts = {};
};

PropertyGroup copyrightProperties();   // the copyright texts
PropertyGroup statusProperties();      // battery and media cards
PropertyGroup focusSlotProperties();   // AF mode and focus area per AF-setting slot
PropertyGroup valuePairProperties();   // settings read and written as several values
PropertyGroup recordProperties();      // settings carried as records and texts
PropertyGroup capabilityProperties();  // capability calls
PropertyGroup clockProperties();       // the camera clock and the lens zoom operation

// The card slots the body has (2, or 3 on a body with a third slot); the groups describe three, and a camera of
// another body drops the indexes it lacks.
std::uint32_t cardSlots(const std::string& model);
// The properties indexed by card slot.
const std::vector<std::uint16_t>& cardSlotProperties();

// Every group, in the order above.
std::vector<PropertyGroup> propertyGroups();

}  // namespace camsim
