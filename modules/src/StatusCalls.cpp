#include "StatusCalls.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "PropertyCalls.h"
#include "PropertyValue.h"
#include "ptp/Codes.h"

namespace ombrix::module {

namespace {

// The ratios text beside the battery levels.
constexpr std::uint16_t kBatteryRatios = 0xD36B;
constexpr std::size_t kRatioFields = 4;
constexpr long kCardSlots = 3;
constexpr std::size_t kCapacityValues = 4;

// Field i of a comma-separated text; empty when the text has no such field.
std::string field(const std::string& text, std::size_t i)
{
    std::size_t start = 0;
    for (std::size_t k = 0; k < i; ++k) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return {};
        start = comma + 1;
    }
    return text.substr(start, text.find(',', start) - start);
}

// The four ratios: the first three fields must hold something, the fourth is 0 when missing. A field is read as
// an unsigned decimal number, as far as it is one.
std::optional<std::array<long, kRatioFields>> ratiosOf(std::string text)
{
    if (text.size() >= kTextSize)
        text.resize(kTextSize - 1);
    std::array<long, kRatioFields> ratios{};
    for (std::size_t i = 0; i < kRatioFields; ++i) {
        const std::string f = field(text, i);
        if (f.empty() && i + 1 < kRatioFields)
            return std::nullopt;
        ratios[i] = f.empty() ? 0 : static_cast<long>(static_cast<unsigned int>(std::strtoul(f.c_str(), nullptr, 10)));
    }
    return ratios;
}

// Every output the call names, or false when one is missing.
template <std::size_t N>
bool outputs(CallArgs args, long first, std::array<long*, N>& out)
{
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = args.pointer<long>(first + static_cast<long>(i));
        if (out[i] == nullptr)
            return false;
    }
    return true;
}

// The card a call names: the only card (index 0) without a slot argument, else slot 1 to 3.
std::optional<std::uint32_t> cardIndex(CallArgs args, long withoutSlot)
{
    if (args.count == withoutSlot)
        return 0u;
    const long slot = args.value(0);
    if (slot < 1 || slot > kCardSlots)
        return std::nullopt;
    return static_cast<std::uint32_t>(slot);
}

}  // namespace

long getBattery(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    if (args.count != 2 && args.count != 6 && args.count != 8)
        return -1;
    std::array<long*, 8> out{};
    for (long i = 0; i < args.count; ++i) {
        out[static_cast<std::size_t>(i)] = args.pointer<long>(i);
        if (out[static_cast<std::size_t>(i)] == nullptr)
            return -1;
    }
    const auto property = propertyOfCall(apiCode, camera);
    if (!property)
        return -1;
    const auto levels = readInteger(camera, *property, ptp::dt::UInt32);
    if (!levels)
        return -1;
    const auto level = [&](int byte) { return static_cast<long>((*levels >> (8 * byte)) & 0xFF); };
    if (args.count == 2) {
        *out[0] = level(0);
        *out[1] = level(1);
        return 0;
    }
    const auto text = readText(camera, kBatteryRatios);
    const auto ratios = text ? ratiosOf(*text) : std::nullopt;
    if (!ratios)
        return -1;
    const long values[8] = {level(0),     level(1),     level(2), (*ratios)[0],
                            (*ratios)[1], (*ratios)[2], level(3), (*ratios)[3]};
    for (long i = 0; i < args.count; ++i)
        *out[static_cast<std::size_t>(i)] = values[i];
    return 0;
}

long getMediaCapacity(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto index = cardIndex(args, 4);
    std::array<long*, kCapacityValues> out{};
    if (!index || !outputs(args, args.count - 4, out))
        return -1;
    const auto property = propertyOfCall(apiCode, camera);
    if (!property)
        return -1;
    const auto values = readArray(camera, *property, ptp::dt::Array | ptp::dt::UInt32, *index);
    if (!values || values->size() != kCapacityValues)
        return -1;
    for (std::size_t i = 0; i < kCapacityValues; ++i)
        *out[i] = static_cast<long>((*values)[i]);
    return 0;
}

long getMediaStatus(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto index = cardIndex(args, 1);
    long* out = args.pointer<long>(args.count - 1);
    const auto property = propertyOfCall(apiCode, camera);
    if (!index || out == nullptr || !property)
        return -1;
    const auto status = readInteger(camera, *property, ptp::dt::UInt16, *index);
    if (!status)
        return -1;
    *out = static_cast<long>(*status);
    return 0;
}

}  // namespace ombrix::module
