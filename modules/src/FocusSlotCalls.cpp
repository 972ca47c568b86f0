/*
 * Moves the three focus-area values of one slot between the caller's 64-bit record and the
 * camera's INT32 array, with the slot number passed on as the property's index. A null record, an
 * unresolved property or a bad index ends either call before the array is read or written.
 */
#include "FocusSlotCalls.h"

#include <cstdint>
#include <vector>

#include "PropertyCalls.h"
#include "PropertyValue.h"
#include "ptp/Codes.h"

namespace ombrix::module {

namespace {

struct FocusArea {
    std::int64_t value[3];
};
static_assert(sizeof(FocusArea) == 24);

constexpr std::uint16_t kAreaType = ptp::dt::Array | ptp::dt::Int32;

}  // namespace

long getFocusArea(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    auto* out = args.pointer<FocusArea>(1);
    const auto property = propertyOfCall(apiCode, camera);
    if (out == nullptr || !property || !args.isIndex(0))
        return -1;
    const auto values = readArray(camera, *property, kAreaType, static_cast<std::uint32_t>(args.value(0)));
    // An array of any other length is refused before the record is touched, so a failed read
    // leaves the caller's values as they were.
    if (!values || values->size() != 3)
        return -1;
    for (std::size_t i = 0; i < 3; ++i)
        out->value[i] = (*values)[i];
    return 0;
}

long setFocusArea(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto* in = args.pointer<const FocusArea>(1);
    const auto property = propertyOfCall(apiCode, camera);
    if (in == nullptr || !property || !args.isIndex(0))
        return -1;
    // For slot 2 and a record of {100, 200, 3}, these three values go out in that order at index
    // 2.
    const std::vector<std::int64_t> values(in->value, in->value + 3);
    return writeArray(camera, *property, kAreaType, values, static_cast<std::uint32_t>(args.value(0))) ? 0 : -1;
}

}  // namespace ombrix::module
