#include "CapabilityCalls.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "PropertyCalls.h"
#include "PropertyValue.h"
#include "ptp/Codes.h"
#include "ptp/Datasets.h"

namespace ombrix::module {

namespace {

// The focus area's values: x, y and the focus size.
constexpr std::size_t kFocusAreaValues = 3;
constexpr long kFocusRangeBytes = 64;

// Whether the camera has the index of the property: 0, its own value, always; another when the camera gives the
// value there (it refuses an index it does not have).
bool cameraHasIndex(RSDK_HANDLE camera, std::uint16_t property, std::uint16_t dataType, CallArgs args, long i)
{
    if (!args.isIndex(i))
        return false;
    const auto index = static_cast<std::uint32_t>(args.value(i));
    return index == 0 || readProperty(camera, property, dataType, index).has_value();
}

bool soundListArguments(const long* count, const long* list)
{
    return count != nullptr && (list == nullptr || *count >= 0);
}

// Two lists carried in one array, each as its count followed by its values, with nothing after the second.
std::optional<std::array<std::vector<std::int64_t>, 2>> twoLists(const std::vector<std::int64_t>& runs)
{
    std::array<std::vector<std::int64_t>, 2> lists;
    std::size_t at = 0;
    for (auto& list : lists) {
        if (at >= runs.size() || runs[at] < 0 || static_cast<std::size_t>(runs[at]) > runs.size() - at - 1)
            return std::nullopt;
        const auto first = runs.begin() + static_cast<std::ptrdiff_t>(at + 1);
        list.assign(first, first + static_cast<std::ptrdiff_t>(runs[at]));
        at += 1 + list.size();
    }
    if (at != runs.size())
        return std::nullopt;
    return lists;
}

}  // namespace

// The AF mode of every slot offers the values of the AF mode's description; the slot is checked on the camera.
long capAFModesOfSlot(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (args.pointer<long>(1) == nullptr || !property)
        return -1;
    const auto type = describedIntegerType(camera, *property);
    if (!type || !cameraHasIndex(camera, *property, static_cast<std::uint16_t>(*type), args, 0))
        return -1;
    return capValues(apiCode, camera, args.value(1), args.value(2));
}

// The focus area is an integer array {x, y, size} described as a range: its minimum is the least area, its
// maximum the largest.
long capFocusAreaRange(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    long* least = args.pointer<long>(1);
    long* most = args.pointer<long>(2);
    const auto property = propertyOfCall(apiCode, camera);
    if (least == nullptr || most == nullptr || !property)
        return -1;
    const auto description = readDescription(camera, *property);
    if (!description || description->form != ptp::DevicePropDesc::Range)
        return -1;
    const auto* minimum = std::get_if<std::vector<std::int64_t>>(&description->minimum);
    const auto* maximum = std::get_if<std::vector<std::int64_t>>(&description->maximum);
    if (minimum == nullptr || maximum == nullptr || minimum->size() != kFocusAreaValues ||
        maximum->size() != kFocusAreaValues || !cameraHasIndex(camera, *property, description->dataType, args, 0))
        return -1;
    std::copy(minimum->begin(), minimum->end(), least);
    std::copy(maximum->begin(), maximum->end(), most);
    return 0;
}

// The block from the focus position's range description: after the caller's two values, the near and the far
// end, the margins beyond each (the description has none: 0), the step, and the fine step (none: 0).
long capFocusPosRange(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    long* size = args.pointer<long>(0);
    auto* block = args.pointer<std::int64_t>(1);
    const auto property = propertyOfCall(apiCode, camera);
    if (size == nullptr || block == nullptr || *size < kFocusRangeBytes || !property)
        return -1;
    const auto description = readDescription(camera, *property);
    if (!description || description->form != ptp::DevicePropDesc::Range)
        return -1;
    const auto nearEnd = integerOf(description->minimum);
    const auto farEnd = integerOf(description->maximum);
    const auto step = integerOf(description->step);
    if (!nearEnd || !farEnd || !step)
        return -1;
    const std::int64_t range[] = {*nearEnd, *farEnd, 0, 0, *step, 0};
    std::copy(std::begin(range), std::end(range), block + 2);
    *size = kFocusRangeBytes;
    return 0;
}

// The camera gives both lists in one integer array; nothing is written unless both answers can be given.
long capLensZoomOperations(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    long* count1 = args.pointer<long>(0);
    long* list1 = args.pointer<long>(1);
    long* count2 = args.pointer<long>(2);
    long* list2 = args.pointer<long>(3);
    const auto property = propertyOfCall(apiCode, camera);
    if (!soundListArguments(count1, list1) || !soundListArguments(count2, list2) || !property)
        return -1;
    const auto runs = readArray(camera, *property, static_cast<std::uint16_t>(ptp::dt::Array | ptp::dt::UInt16));
    const auto lists = runs ? twoLists(*runs) : std::nullopt;
    if (!lists)
        return -1;
    giveList(count1, list1, (*lists)[0]);
    giveList(count2, list2, (*lists)[1]);
    return 0;
}

}  // namespace ombrix::module
