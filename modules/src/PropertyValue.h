#pragma once
// One camera property value read or written as PTP carries it (GetDevicePropValue and SetDevicePropValue on the
// camera's session), for the values the SDK's generic calls cannot carry: arrays, and the values of an indexed
// property, which the camera names by a second parameter (index 0 is the property's own value). The module
// knows each such property's data type; a value of another type or with bytes left over is refused.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ptp/Datasets.h"
#include "sdk/RSDKTypes.h"

namespace ombrix::module {

// The camera's own description of a property, for the forms the SDK's generic calls do not carry (arrays).
std::optional<ptp::DevicePropDesc> readDescription(RSDK_HANDLE camera, std::uint16_t code);
// An integer value of either signedness; nullopt for a text or an array.
std::optional<std::int64_t> integerOf(const ptp::PropValue& value);

std::optional<ptp::PropValue> readProperty(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType,
                                           std::uint32_t index = 0);
bool writeProperty(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType, const ptp::PropValue& value,
                   std::uint32_t index = 0);

// The typed forms of the above: an integer of any integer type, an integer array, a text.
std::optional<std::int64_t> readInteger(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType,
                                        std::uint32_t index = 0);
bool writeInteger(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType, std::int64_t value,
                  std::uint32_t index = 0);
std::optional<std::vector<std::int64_t>> readArray(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType,
                                                   std::uint32_t index = 0);
bool writeArray(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType, const std::vector<std::int64_t>& values,
                std::uint32_t index = 0);
// Whether a PTP text carries the text whole (at most 254 UTF-16 units besides its terminator): a text it cannot
// carry is refused by writeText, so that no cut text is ever stored as the whole one.
bool carriedWhole(const std::string& text);
std::optional<std::string> readText(RSDK_HANDLE camera, std::uint16_t code, std::uint32_t index = 0);
bool writeText(RSDK_HANDLE camera, std::uint16_t code, const std::string& text, std::uint32_t index = 0);

}  // namespace ombrix::module
