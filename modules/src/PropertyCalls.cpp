#include "PropertyCalls.h"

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

} // namespace

std::optional<std::uint16_t> propertyOfCall(long apiCode, RSDK_HANDLE camera)
{
    const auto target = targetOf(apiCode, camera);
    return target ? std::optional<std::uint16_t>(target->property) : std::nullopt;
}

std::optional<long> describedIntegerType(RSDK_HANDLE camera, std::uint16_t property)
{
    const SdkPropertyFunctions* sdk = SdkPropertyExports::instance().functions();
    if (camera == nullptr || sdk == nullptr || !CameraRegistry::instance().contains(camera))
        return std::nullopt;
    return integerDataType(Target{property, sdk}, camera);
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
    long value = 0;
    if (target->sdk->getPropertyValue(camera, target->property, *type, &value) != 0)
        return -1;
    *out = value;
    return 0;
}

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
    if (count == nullptr || (list != nullptr && *count < 0) || !target)
        return -1;

    // Read into an area of the module's own, so that only the caller's capacity is ever written.
    std::vector<long> values(kMaxValues, 0);
    long type = 0, form = 0, n = kMaxValues;
    if (target->sdk->getPropertyCaps(camera, target->property, &type, &form, &n, values.data()) != 0 ||
        type == kTextDataType)
        return -1;
    CameraRegistry::instance().setDataType(camera, target->property, type);

    // The list: an enumeration as the camera gives it, a range spelled out from its minimum by its step.
    long total = 0;
    std::int64_t minimum = 0, step = 0;
    switch (form) {
    case 2: total = n < 0 ? 0 : (n > kMaxValues ? kMaxValues : n); break;
    case 1: {
        minimum = values[0];
        const std::int64_t maximum = values[1];
        step = n;
        if (maximum < minimum)
            return -1;
        const std::int64_t span = step > 0 ? (maximum - minimum) / step + 1 : (maximum == minimum ? 1 : 2);
        if (span > kMaxValues)
            return -1;
        if (step <= 0)
            step = maximum - minimum;
        total = static_cast<long>(span);
        break;
    }
    default: total = 0; break;
    }
    if (list == nullptr) {
        *count = total;
        return 0;
    }
    const long written = *count < total ? *count : total;
    for (long i = 0; i < written; ++i)
        list[i] = form == 1 ? static_cast<long>(minimum + step * i) : values[i];
    *count = written;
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
    if (length == kTextSize || !carriedWhole(std::string(in, length)))
        return -1;
    char text[kTextSize] = {};
    std::memcpy(text, in, length);
    return target->sdk->setPropertyValue(camera, target->property, kTextDataType, text) == 0 ? 0 : -1;
}

} // namespace ombrix::module
