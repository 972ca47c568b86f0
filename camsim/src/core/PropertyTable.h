#pragma once
// The camera's typed properties with their factory values and forms, and the custom-slot layout.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "ptp/Datasets.h"

namespace camsim {

bool isSignedType(std::uint16_t type);
bool isIntegerType(std::uint16_t type);
// A value of the variant kind the codecs use for the type.
ptp::PropValue typedNumber(std::uint16_t type, std::int64_t v);

// Every typed property the camera describes (the raw ones, 0xD185, 0xD212 and 0xD235, have no description).
std::vector<ptp::DevicePropDesc> cameraProperties();

// The properties that hold a value per index besides their own (AF-setting slots, media cards, white-balance
// modes, the halves of a record): each code with its highest index. Every index has the property's type and form.
const std::vector<std::pair<std::uint16_t, std::uint32_t>>& indexedProperties();

// The 23 settings of a custom slot in block order: {slot property, current-setting property}. A slot property
// has the type and form of its current-setting property.
const std::array<std::pair<std::uint16_t, std::uint16_t>, 23>& slotSettings();

}  // namespace camsim
