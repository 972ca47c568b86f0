#pragma once
// The SDK's API-code-to-property table, as the module uses it to reach a setting's PTP property.
#include <cstdint>
#include <optional>

namespace ombrix::module {

constexpr std::uint16_t kNoProperty = 0xFFFF;

// The PTP property behind an API code; nullopt when the table does not list the code or the code needs no
// property.
std::optional<std::uint16_t> propertyOfApiCode(long apiCode);

}  // namespace ombrix::module
