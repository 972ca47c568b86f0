/*
 * Turns module calls into the SDK's generic property calls: targetOf admits the camera and finds
 * the property and the SDK functions, then the data type is settled, then the value passes
 * through. Integer types are kept in CameraRegistry per camera and property, so the first call
 * that learns one spares later calls a description request. offeredValues reads the description
 * afresh each time and stores the type as well. Text calls need no lookup and use kTextDataType.
 * The described-integer functions take their type from here but move the value through
 * PropertyValue.
 */
#include "PropertyCalls.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "CameraRegistry.h"
#include "PropApiCnv.h"
#include "PropertyValue.h"
#include "SdkPropertyExports.h"

namespace ombrix::module {

namespace {

template <typename T>
T* pointerArgument(long word)
{
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(word));
}

// The property and the SDK functions for a call on a camera this module was given; nullopt refuses the call.
struct Target {
    std::uint16_t property;
    // Not null in any Target built here: both places that make one check it first, and
    // integerDataType calls through it unchecked.
    const SdkPropertyFunctions* sdk;
};

std::optional<Target> targetOf(long apiCode, RSDK_HANDLE camera)
{
    if (camera == nullptr || !CameraRegistry::instance().contains(camera))
        return std::nullopt;
    const auto property = propertyOfApiCode(apiCode);
    if (!property)
        return std::nullopt;
    const SdkPropertyFunctions* sdk = SdkPropertyExports::instance().functions();
    if (sdk == nullptr)
        return std::nullopt;
    return Target{*property, sdk};
}

// Answers from the registry when it can. A failed request or a text type is not stored, so the
// next call asks the camera's description again.
std::optional<long> integerDataType(const Target& target, RSDK_HANDLE camera)
{
    auto& registry = CameraRegistry::instance();
    if (auto known = registry.dataType(camera, target.property))
        return known;
    long type = 0, form = 0, count = 0;
    if (target.sdk->getPropertyCaps(camera, target.property, &type, &form, &count, nullptr) != 0 ||
        type == kTextDataType)
        return std::nullopt;
    registry.setDataType(camera, target.property, type);
    return type;
}

}  // namespace

std::optional<std::uint16_t> propertyOfCall(long apiCode, RSDK_HANDLE camera)
{
    const auto target = targetOf(apiCode, camera);
    return target ? std::optional<std::uint16_t>(target->property) : std::nullopt;
}

// For callers that hold a property and not an API code; they have not passed targetOf, so its
// camera and SDK checks are made here.
std::optional<long> describedIntegerType(RSDK_HANDLE camera, std::uint16_t property)
{
    const SdkPropertyFunctions* sdk = SdkPropertyExports::instance().functions();
    if (camera == nullptr || sdk == nullptr || !CameraRegistry::instance().contains(camera))
        return std::nullopt;
    return integerDataType(Target{property, sdk}, camera);
}

std::optional<long> readDescribedInteger(RSDK_HANDLE camera, std::uint16_t property, std::uint32_t index)
{
    const auto type = describedIntegerType(camera, property);
    if (!type)
        return std::nullopt;
    const auto value = readInteger(camera, property, static_cast<std::uint16_t>(*type), index);
    return value ? std::optional<long>(static_cast<long>(*value)) : std::nullopt;
}

bool writeDescribedInteger(RSDK_HANDLE camera, std::uint16_t property, long value, std::uint32_t index)
{
    const auto type = describedIntegerType(camera, property);
    return type && writeInteger(camera, property, static_cast<std::uint16_t>(*type), value, index);
}

bool OfferedValues::allows(long v) const
{
    if (form == 2)
        return std::find(values.begin(), values.end(), v) != values.end();
    // Steps count from the minimum, not from zero: with -25 to 25 by 10, 15 passes (40 % 10 is 0)
    // and 20 does not (45 % 10 is 5). Without a positive step, anything between the ends passes.
    if (form == 1)
        return v >= minimum && v <= maximum && (step <= 0 || (v - minimum) % step == 0);
    return true;
}

std::optional<std::vector<std::int64_t>> OfferedValues::list() const
{
    if (form == 2)
        return std::vector<std::int64_t>(values.begin(), values.end());
    // No form is an empty list and not a refusal, so capValues answers 0 with a count of zero.
    if (form != 1)
        return std::vector<std::int64_t>{};
    if (maximum < minimum)
        return std::nullopt;
    // A range of 0 to 10 by 3 has 10 / 3 + 1 = 4 values: 0, 3, 6 and 9, the maximum being left out
    // when no step lands on it. Without a positive step only the ends are listed, once if they are
    // equal.
    const std::int64_t span = step > 0 ? (std::int64_t{maximum} - minimum) / step + 1 : (maximum == minimum ? 1 : 2);
    if (span > kMaxValues)
        return std::nullopt;
    const std::int64_t by = step > 0 ? step : std::int64_t{maximum} - minimum;
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < span; ++i)
        out.push_back(minimum + by * i);
    return out;
}

std::optional<OfferedValues> offeredValues(RSDK_HANDLE camera, std::uint16_t property)
{
    const SdkPropertyFunctions* sdk = SdkPropertyExports::instance().functions();
    if (camera == nullptr || sdk == nullptr || !CameraRegistry::instance().contains(camera))
        return std::nullopt;
    // Read into an area of the module's own, so that only a caller's capacity is ever written.
    std::vector<long> values(kMaxValues, 0);
    // n is the room of the area on entry; on return it is the number of values for an enumeration,
    // but the step for a range.
    long type = 0, form = 0, n = kMaxValues;
    if (sdk->getPropertyCaps(camera, property, &type, &form, &n, values.data()) != 0 || type == kTextDataType)
        return std::nullopt;
    CameraRegistry::instance().setDataType(camera, property, type);
    OfferedValues out;
    out.form = form;
    if (form == 2) {
        // The clamp keeps the list within the area whatever count comes back.
        values.resize(static_cast<std::size_t>(std::clamp(n, 0L, kMaxValues)));
        out.values = std::move(values);
    } else if (form == 1) {
        out.minimum = values[0];
        out.maximum = values[1];
        out.step = n;
    }
    return out;
}

void giveList(long* count, long* list, const std::vector<std::int64_t>& values)
{
    const long total = static_cast<long>(values.size());
    if (list == nullptr) {
        *count = total;
        return;
    }
    // With room for 3 of 5 values, 3 are written and no error is given; a caller learns the total
    // only by asking without a list first.
    const long written = std::min(*count, total);
    for (long i = 0; i < written; ++i)
        list[i] = static_cast<long>(values[static_cast<std::size_t>(i)]);
    *count = written;
}

long getValue(long apiCode, RSDK_HANDLE camera, long valueOut)
{
    long* out = pointerArgument<long>(valueOut);
    const auto target = targetOf(apiCode, camera);
    if (out == nullptr || !target)
        return -1;
    const auto type = integerDataType(*target, camera);
    if (!type)
        return -1;
    // Read into a local, so that a failed read leaves the caller's value as it was.
    long value = 0;
    if (target->sdk->getPropertyValue(camera, target->property, *type, &value) != 0)
        return -1;
    *out = value;
    return 0;
}

// Only the data type is looked up: the value is not compared with what the camera offers.
long setValue(long apiCode, RSDK_HANDLE camera, long value)
{
    const auto target = targetOf(apiCode, camera);
    if (!target)
        return -1;
    const auto type = integerDataType(*target, camera);
    if (!type)
        return -1;
    return target->sdk->setPropertyValue(camera, target->property, *type, &value) == 0 ? 0 : -1;
}

long capValues(long apiCode, RSDK_HANDLE camera, long countInOut, long listOut)
{
    long* count = pointerArgument<long>(countInOut);
    long* list = pointerArgument<long>(listOut);
    const auto target = targetOf(apiCode, camera);
    // A negative count matters only with a list; without one, count is purely an output.
    if (count == nullptr || (list != nullptr && *count < 0) || !target)
        return -1;
    const auto offered = offeredValues(camera, target->property);
    const auto values = offered ? offered->list() : std::nullopt;
    if (!values)
        return -1;
    giveList(count, list, *values);
    return 0;
}

long getText(long apiCode, RSDK_HANDLE camera, long bufferOut)
{
    char* out = pointerArgument<char>(bufferOut);
    const auto target = targetOf(apiCode, camera);
    if (out == nullptr || !target)
        return -1;
    char text[kTextSize] = {};
    if (target->sdk->getPropertyValue(camera, target->property, kTextDataType, text) != 0)
        return -1;
    // Guarantees that strlen stops inside the area even when all 256 bytes were filled.
    text[kTextSize - 1] = '\0';
    std::memcpy(out, text, std::strlen(text) + 1);
    return 0;
}

long setText(long apiCode, RSDK_HANDLE camera, long textIn)
{
    const char* in = pointerArgument<const char>(textIn);
    const auto target = targetOf(apiCode, camera);
    if (in == nullptr || !target)
        return -1;
    // A text the camera's 256-byte fields or a PTP text cannot hold with its terminator is refused, not cut.
    const std::size_t length = strnlen(in, kTextSize);
    // A length of kTextSize means no terminator within 256 bytes. 255 ASCII characters pass that
    // test but are refused by carriedWhole, whose limit is 254 units.
    if (length == kTextSize || !carriedWhole(std::string(in, length)))
        return -1;
    char text[kTextSize] = {};
    std::memcpy(text, in, length);
    return target->sdk->setPropertyValue(camera, target->property, kTextDataType, text) == 0 ? 0 : -1;
}

}  // namespace ombrix::module
