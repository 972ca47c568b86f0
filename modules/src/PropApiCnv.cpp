/*
 * Finds the PTP property of an API code by scanning a constant table in row order; the first
 * matching row decides.
 */
#include "PropApiCnv.h"

namespace ombrix::module {

namespace {

struct Row {
    std::uint16_t api;
    std::uint16_t prop;
};

constexpr Row t_propApiCnv[] = {
#include "sdk/PropApiCnvRows.inc"
};

}  // namespace

std::optional<std::uint16_t> propertyOfApiCode(long apiCode)
{
    for (const auto& row : t_propApiCnv) {
        // Compared as a long, so 0x13301 matches no row instead of being cut to 0x3301.
        if (row.api == apiCode)
            return row.prop == kNoProperty ? std::nullopt : std::optional<std::uint16_t>(row.prop);
    }
    return std::nullopt;
}

}  // namespace ombrix::module
