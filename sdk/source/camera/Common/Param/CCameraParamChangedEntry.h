#pragma once
// The changed-property converters' shared step: the last entry of a property in the change list, taken out.
#include <optional>
#include <vector>

#include "sdk/RSDKTypes.h"

inline std::optional<std::int32_t> TakeLastChange(std::vector<PropData>& list, std::uint16_t code)
{
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].wPropCode == code) {
            const std::int32_t value = list[i].lValue;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return value;
        }
    }
    return std::nullopt;
}
